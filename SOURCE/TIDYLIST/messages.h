// Console texts of TIDYLIST. "\xFE" is the square bullet of code page 437.
#pragma once

#include <string>

#include "config_bounds.h"

namespace tidylist::text {

inline constexpr const char* kName = "TIDYLIST";
inline constexpr const char* kProgram = "tidylist";  // on standard error
inline constexpr const char* kCredit = "File Area List Tidier For Bulletin Board Systems";

// Printed with Say, so it brings its own line feeds; the two usage lines below go through SayLine
// and must not end in one.
inline constexpr const char* kCommandLineError = "\n* NOTE: Command Line ERROR!!  Program Halting!\n";
// Closing the literal after FE ends the hex escape there; otherwise a following digit or letter A
// to F would be read into it.
inline constexpr const char* kUsage = "\xFE" " USAGE: TIDYLIST [Config File] [Command Line Options]";
inline constexpr const char* kTryAgain = "  -=- Please Try Again -=-";
inline constexpr const char* kConfigEndsEarly = "* NOTE: Config File Ends Before Line %d!!  Program Halting!\n";
inline constexpr const char* kSortModeError = "* NOTE: Error Reading Your Sort Mode From Config File!";
inline constexpr const char* kCheckConfig = "  -=- Please Check Config File And Try Again! -=-";
inline constexpr const char* kProcessing = "\xFE" " Processing File Areas:\n\n";
inline constexpr const char* kAllDone = "\n\xFE" " All Done!  Thank You For Using TIDYLIST.";

// The number is filled in first and the path last, so a percent sign in a path is never searched
// for a placeholder.
inline constexpr const char* kLoadingArea = "Loading File Area %d - Path: %s\n";
// Joins in the limit when called and leaves %d as the one placeholder, which ProcessArea fills
// with the area number.
inline std::string AreaTooLong() {
  return "* NOTE: File Area %d Directory Is Longer Than " + std::to_string(common::kMaxAreaDirectory) +
         " Characters!!  Program Halting!\n";
}

inline constexpr const char* kCapitalizingLoading = "Capitalizing & Loading. . . . .";
inline constexpr const char* kLoadingFile = "Loading File. . . . .";
inline constexpr const char* kDone = "DONE!\n";
// Both placeholders are %d, so their order here must match the nested Fill calls: area number
// first, then findings.
inline constexpr const char* kHeldBack = "* NOTE: Area %d Left As It Was: %d Findings Would Damage It (See LISTCHK)!!\n";
inline constexpr const char* kNotProcessedOne = "* NOTE: 1 Area Was Not Processed: %s!!\n";
// With areas 2 and 5 left out, the count 2 goes in first and then the list "2, 5".
inline constexpr const char* kNotProcessedMany = "* NOTE: %d Areas Were Not Processed: %s!!\n";
// The leading line feed moves it off a progress text that has not ended its line.
inline constexpr const char* kOutOfMemory = "\n* NOTE: Out Of Memory!!  File Area Too Large!  Program Halting!";

// ReadOptions does the actual parsing, so a switch added or changed there must be changed here
// too.
inline constexpr const char* kHelp =
    "tidylist - tidy and sort the file list SFFILES.BBS of every file area\n"
    "\n"
    "Usage: tidylist CONFIG [/NS] [/NT] [/NC] [/NB] [--keep-going] [--careful]\n"
    "       tidylist --help | -h | /?\n"
    "       tidylist --version\n"
    "\n"
    "Reads CONFIG (three header lines, the third DATE-D, DATE-A or anything else\n"
    "for sorting by name, then one area folder per line; relative folders are\n"
    "taken from the current folder) and rewrites each area's SFFILES.BBS: entry\n"
    "lines reformatted, descriptions capitalized, entries sorted, the old list\n"
    "kept as SFFILES.TDL. The options, the / ones in any letter case:\n"
    "  /NS  do not sort      /NT  do not reformat\n"
    "  /NC  do not capitalize  /NB  keep no backup SFFILES.TDL\n"
    "  --keep-going  an area that stops is left as it stands, the run goes on\n"
    "  --careful     as --keep-going, and an area that the tidy would damage\n"
    "                (what listchk reports as such) is left as it was\n"
    "Any other argument is ignored, with a line on standard error.\n"
    "\n"
    "Exit status: 0 every area done, 1 after a fatal error or, with --keep-going,\n"
    "an area not done (the message says which; the reason is also on standard\n"
    "error).\n"
    "See the manual: man tidylist, man 5 sffiles.bbs\n";

}  // namespace tidylist::text
