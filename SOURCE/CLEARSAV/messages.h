// Console texts of CLEARSAV. "\xFE" is the square bullet of code page 437.
#pragma once

namespace clearsav::text {

// Holds the texts that a run says on the console, its help and the names it gives to its banner.
// Texts with %s are filled with a path before they are said. Those that end in a line feed go out
// through Say, while the usage and closing lines have none and go through SayLine.
inline constexpr const char* kName = "CLEARSAV";
inline constexpr const char* kProgram = "clearsav";  // on standard error
inline constexpr const char* kCredit = "Backup List Cleaner For Bulletin Board Systems";

inline constexpr const char* kUsage = "\xFE" " USAGE: CLEARSAV [Config File]";
// Said even when the folder or the backup does not exist, but not when the backup is kept for want
// of a list.
inline constexpr const char* kRemoving = "Removing %s\n";
// Takes the place of kRemoving: the list is looked for before any removal is announced.
inline constexpr const char* kBackupKept = "* NOTE: %s Kept: SFFILES.BBS Is Missing!!\n";
// Follows kRemoving for the same path, also when late bytes could not be added to the list.
inline constexpr const char* kErrorRemoving = "* NOTE: Error Removing %s!!\n";
inline constexpr const char* kLateNotAdded = "* NOTE: %s Kept: Run TIDYLIST To Add What Was Written To It After The Last Run!!\n";
inline constexpr const char* kOutOfMemory = "* NOTE: Out Of Memory!!  Program Halting!\n";
// Said after the last area even if some failed; only the exit status tells.
inline constexpr const char* kAllDone = "\xFE" " All Done!  Thank You For Using TIDYLIST!!";

inline constexpr const char* kHelp =
    "clearsav - delete the backup list SFFILES.TDL of every file area\n"
    "\n"
    "Usage: clearsav CONFIG\n"
    "       clearsav --help | -h | /?\n"
    "       clearsav --version\n"
    "\n"
    "Reads CONFIG as tidylist does (its three header lines are skipped, then\n"
    "one area folder per line; relative folders are taken from the current\n"
    "folder) and deletes each area's SFFILES.TDL. A backup is kept whenever\n"
    "its area has no SFFILES.BBS that is a regular file: it may be the only\n"
    "copy of the list. There are no options.\n"
    "\n"
    "Exit status: 0 every backup removed or not there; 1 after a fatal error, or\n"
    "when a backup was kept as the only copy of a list, could not be removed,\n"
    "or its folder could not be looked into, or an area was busy (the reason\n"
    "is also on standard error).\n"
    "See the manual: man clearsav\n";

}  // namespace clearsav::text
