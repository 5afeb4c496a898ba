// Console texts of LISTALL. "\xFE" is the square bullet of code page 437.
#pragma once

namespace listall::text {

inline constexpr const char* kName = "LISTALL";
// Also the name given with each complaint that Run makes.
inline constexpr const char* kProgram = "listall";  // on standard error
inline constexpr const char* kCredit = "All-Files And New-Files Lists For Bulletin Board Systems";

// The literal is split because a hex escape takes in every hex digit behind it; the split ends it
// whatever the text goes on with.
inline constexpr const char* kUsage = "\xFE" " USAGE: LISTALL [Config File] [--new DAYS] [--text FILE] [--html FILE]";

// Left without a line feed: kFiles or kNoList ends the same line once the area has been read, as
// in "Path: X . . . . . 12 Files".
inline constexpr const char* kListing = "Listing File Area %d - Path: %s . . . . . ";
inline constexpr const char* kFiles = "%d Files\n";
inline constexpr const char* kNoList = "No List!\n";
// Ended by kDone, or by a bare line feed when the output is refused or fails.
inline constexpr const char* kWriting = "Writing %s . . . . . ";
inline constexpr const char* kDone = "DONE!\n";

// Run::Write fills in the area's number before the path, although %s stands first here.
inline constexpr const char* kInsideArea = "* NOTE: %s Is Inside File Area %d: Not Written!!\n";
// This note and the three below follow a line feed that ends kWriting, and the run goes on after
// them.
inline constexpr const char* kIsLink = "* NOTE: %s Is A Link: Not Written!!\n";
inline constexpr const char* kNotAFile = "* NOTE: %s Is Not A File: Not Written!!\n";
inline constexpr const char* kIsConfig = "* NOTE: %s Is The Config File: Not Written!!\n";
inline constexpr const char* kErrorWriting = "* NOTE: Error Writing %s!!\n";
// The texts that say "Program Halting" go with a return of 1 that skips whatever is left of the
// run.
inline constexpr const char* kNoOutputFolder = "* NOTE: Error Opening The Folder Of %s!!  Program Halting!\n";
inline constexpr const char* kNoDate = "* NOTE: Error Reading Today's Date!!  Program Halting!\n";
inline constexpr const char* kOutOfMemory = "* NOTE: Out Of Memory!!  Program Halting!\n";

// Has no line feed of its own; Listed puts one before and one after. The areas counted are those
// shown, not those named by the configuration.
inline constexpr const char* kAllDone = "\xFE" " All Done!  %d Files In %d Areas.";

// Nothing ties this text to the code: a change to an option in ParseOptions, to its rules or to
// the exit status has to be made here by hand, and in kUsage where it shows.
inline constexpr const char* kHelp =
    "listall - the board's all-files and new-files lists, as DOS text and as a web page\n"
    "\n"
    "Usage: listall CONFIG [--new DAYS] [--text FILE] [--html FILE]\n"
    "       listall --help | -h | /?\n"
    "       listall --version\n"
    "\n"
    "Reads CONFIG as clearsav does (relative area folders are taken from the\n"
    "current folder) and lists the SFFILES.BBS of every area in the order of\n"
    "the configuration: a header with the board's name (line 1 of CONFIG), the\n"
    "date and the totals, then each area's heading (number, folder, files,\n"
    "bytes, newest date) and its lines exactly as the list holds them. It\n"
    "changes no list.\n"
    "  --text FILE  the list as DOS text (code page 437, CR LF) into FILE\n"
    "  --html FILE  the list as one web page into FILE (UTF-8, no other file\n"
    "               needed), with an index of the areas and a filter box\n"
    "  --new DAYS   only the entries dated in the last DAYS days, today\n"
    "               included (MM/DD/YY; 80-99 are 19xx, 00-79 are 20xx), with\n"
    "               their continuation lines; areas without any left out\n"
    "Without --text and --html the text goes to standard output and nothing\n"
    "else does. Each FILE is replaced whole through a temporary file beside\n"
    "it; a symbolic link at its name, or a FILE in an area's folder, is refused.\n"
    "An area without a readable list shows as \"(no list)\".\n"
    "\n"
    "Every night, after tidylist:\n"
    "  listall BBS.CFG --text ALLFILES.TXT --html /srv/www/files.html\n"
    "  listall BBS.CFG --new 7 --text NEWFILES.TXT\n"
    "\n"
    "Exit status: 0 every area listed and every FILE written, 1 an area without\n"
    "a readable list, a FILE not written, or a fatal error (the reason is also\n"
    "on standard error).\n"
    "See the manual: man listall\n";

}  // namespace listall::text
