// Console texts of LISTCHK. "\xFE" is the square bullet of code page 437.
#pragma once

#include "say.h"

#include <string>
#include <string_view>

namespace listchk::text {

inline constexpr const char* kName = "LISTCHK";
inline constexpr const char* kProgram = "listchk";  // on standard error
inline constexpr const char* kCredit = "File Area List Checker For Bulletin Board Systems";

inline constexpr const char* kUsage = " USAGE: LISTCHK [Config File] [--format=gnu]";  // after the bullet
inline constexpr const char* kFolderUnreadable = "* NOTE: Area %s Skipped: Its Folder Cannot Be Read!!\n";
inline constexpr const char* kOutOfMemory = "* NOTE: Out Of Memory!!  File Area Too Large!  Program Halting!\n";

// Only on a terminal: one console line per area, finished when the area is.
inline constexpr const char* kChecking = "Checking File Area %d - Path: %s . . . . . ";
inline constexpr const char* kDone = "DONE!\n";

inline constexpr const char* kHelp =
    "listchk - check the list SFFILES.BBS of every file area against its folder\n"
    "\n"
    "Usage: listchk CONFIG [--format=gnu]\n"
    "       listchk --help | -h | /?\n"
    "       listchk --version\n"
    "\n"
    "Reads CONFIG as clearsav does and, for every area, says what the list and\n"
    "the folder disagree on (MISSING, UNLISTED, DUPLICATE, ALSO-IN, NO-NAME,\n"
    "NO-LIST) and which lines tidylist would change in a way the sysop may not\n"
    "want. It never creates, renames or deletes a file. The option, after\n"
    "CONFIG:\n"
    "  --format=gnu  every finding as PATH:LINE: TAG: message (PATH: TAG: message\n"
    "                without a line), the form editors jump from; no banner,\n"
    "                no summary\n"
    "\n"
    "Exit status: 0 nothing found, 2 something found, 1 after a fatal error.\n"
    "See the manual: man listchk\n";

using common::Fill;

}  // namespace listchk::text
