// The texts that the programs share: the banner, the version, and the
// messages that read the same in each of them. "\xFE" is the square bullet
// of code page 437.
#pragma once

#include <string>
#include <string_view>

#include "config_bounds.h"
#include "version.h"

namespace common::text {

inline constexpr const char* kVersion = BBS_VERSION;
inline constexpr const char* kContact = "Bug Reports And Questions: See The README That Came With This Program";

enum class BannerStyle {
  LeadingBlank,   // TIDYLIST's: an empty line before it
  TrailingBlank,  // the others': an empty line after it
};

// "NAME Version 1.10 -=- credit" and the contact line.
inline std::string Banner(std::string_view name, std::string_view credit, BannerStyle style) {
  std::string out = style == BannerStyle::LeadingBlank ? "\n" : "";
  out.append(name).append(" Version ").append(kVersion).append(" -=- ").append(credit).append("\n");
  out.append(kContact).append("\n");
  if (style == BannerStyle::TrailingBlank) out.append("\n");
  return out;
}

// Where the license stands once installed: the package's copyright file, or
// beside the programs in the Windows zip.
#ifdef _WIN32
inline constexpr const char* kLicense = "License MIT: see LICENSE.txt";
#else
inline constexpr const char* kLicense = "License MIT: see /usr/share/doc/tidylist/copyright";
#endif

// What --version prints: the program's own name and the version, then the license.
inline std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + kVersion + "\n" + kLicense + "\n";
}

inline constexpr const char* kCommandLineError = "* NOTE: Command Line ERROR!!  Program Halting!";
inline constexpr const char* kErrorOpening = "* NOTE: Error Opening %s!!  Program Halting!\n";
inline constexpr const char* kErrorReadingConfig = "* NOTE: Error Reading Config File %s!!  Program Halting!\n";
inline constexpr const char* kNoBackupMode = "[Running In NO BackUp Mode]";
inline constexpr const char* kAreaBusy = "* NOTE: Area %s Is Being Processed By Another Program!!";
inline constexpr const char* kHaltingSuffix = "  Program Halting!";

inline std::string DirectoryTooLong() {
  return "* NOTE: Area %s Skipped: Its Directory Is Longer Than " + std::to_string(kMaxAreaDirectory) +
         " Characters!!\n";
}
inline std::string LineTooLong() {
  return "* NOTE: Area %s... Skipped: Its Line Is Longer Than " + std::to_string(kMaxAreaLine) + " Characters!!\n";
}

}  // namespace common::text
