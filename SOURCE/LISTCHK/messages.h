// Console texts of LISTCHK. "\xFE" is the square bullet of code page 437.
#pragma once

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

// Replaces the one "%s" or "%d" of a message; paths may hold any byte.
inline std::string Fill(std::string_view format, std::string_view value, std::string_view mark = "%s") {
  const size_t at = format.find(mark);
  if (at == std::string_view::npos) return std::string(format);
  std::string out(format.substr(0, at));
  out.append(value);
  out.append(format.substr(at + mark.size()));
  return out;
}
inline std::string Fill(std::string_view format, long value) { return Fill(format, std::to_string(value), "%d"); }

}  // namespace listchk::text
