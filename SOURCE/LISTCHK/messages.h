// Console texts of LISTCHK. "\xFE" is the square bullet of code page 437.
#pragma once

#include "say.h"

#include <string>
#include <string_view>

namespace listchk::text {

inline constexpr const char* kVersion = "1.10";
inline constexpr const char* kCredit = "File Area List Checker For Bulletin Board Systems";
inline constexpr const char* kContact = "Bug Reports And Questions: See The README That Came With This Program\n";

inline constexpr const char* kCommandLineError = "* NOTE: Command Line ERROR!!  Program Halting!";
inline constexpr const char* kUsage = "\xFE" " USAGE: LISTCHK [Config File]";
inline constexpr const char* kErrorOpening = "* NOTE: Error Opening %s!!  Program Halting!\n";
inline constexpr const char* kErrorReading = "* NOTE: Error Reading Config File %s!!  Program Halting!\n";
inline constexpr const char* kFolderUnreadable = "* NOTE: Area %s Skipped: Its Folder Cannot Be Read!!\n";
inline constexpr const char* kOutOfMemory = "* NOTE: Out Of Memory!!  File Area Too Large!  Program Halting!\n";

// Only on a terminal: one console line per area, finished when the area is.
inline constexpr const char* kChecking = "Checking File Area %d - Path: %s . . . . . ";
inline constexpr const char* kDone = "DONE!\n";

using bbs::Fill;

}  // namespace listchk::text
