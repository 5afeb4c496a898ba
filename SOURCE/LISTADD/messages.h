// Console texts of LISTADD. "\xFE" is the square bullet of code page 437.
#pragma once

namespace listadd::text {

// Holds the wording of what the program tells its user, kept apart from the code that decides when
// to say it. Many texts are patterns whose %d and %s are filled in before printing, so a change of
// wording must keep their number, kind and order. Several repeat limits that are constants
// elsewhere and have to change along with them.
inline constexpr const char* kName = "LISTADD";
inline constexpr const char* kProgram = "listadd";  // on standard error
inline constexpr const char* kCredit = "File Area List Adder For Bulletin Board Systems";

// A hex escape takes in every hex digit that follows it, so the bullet stands in a literal of its
// own, apart from the text behind it.
inline constexpr const char* kUsage = "\xFE" " USAGE: LISTADD [Config File] [/NB] [/NW] [/NC]";
inline constexpr const char* kUsageError = "usage: listadd CONFIG [/NB] [/NW] [/NC] (see listadd --help)";
inline constexpr const char* kNoWriteMode = "[Running In NO Write Mode: Nothing Is Changed]";

// Has no line end, so that the count from kAdded or kToAdd can finish the same console line.
inline constexpr const char* kAdding = "Adding To File Area %d - Path: %s . . . . . ";
inline constexpr const char* kAdded = "%d Added\n";
inline constexpr const char* kToAdd = "%d To Add\n";

inline constexpr const char* kNotDosName = "* NOTE: %s Skipped: Not A DOS File Name!!\n";
inline constexpr const char* kCaseTwin = "* NOTE: %s Skipped: Another File Differs From It Only In Letter Case!!\n";
// The bound is kLargestSize: 100,000,000 would need nine digits in a field of eight.
inline constexpr const char* kTooLarge = "* NOTE: %s Skipped: Larger Than 99,999,999 Bytes!!\n";
// Such a file is still listed; FitDate turns a date in 1979 into 01/01/80.
inline constexpr const char* kBefore1980 = "* NOTE: %s Dated 01/01/80: Its Date Is Before 1980!!\n";
// Here 79 stands for 2079: a date in 2080 is written as 12/31/79.
inline constexpr const char* kAfter2079 = "* NOTE: %s Dated 12/31/79: Its Date Is After 2079!!\n";
// Serves both a file in no recognised archive format and an archive that fails while being read,
// if the name has an archive's extension.
inline constexpr const char* kNotReadableArchive =
    "* NOTE: %s Is Not A Readable Archive: Entry Added Without Description!!\n";
inline constexpr const char* kCannotUnpack =
    "* NOTE: %s Cannot Be Unpacked By This Build: Entry Added Without Description!!\n";
// The 30 is kMaxEntryLines: the entry line and up to 29 continuation lines.
inline constexpr const char* kTextLeftOut =
    "* NOTE: %s Has A Description Longer Than 30 Lines: The Rest Was Left Out!!\n";
// The limit is kMaxDescriptionFileBytes; what is used ends at the last whole line within it.
inline constexpr const char* kDescriptionFileTooLarge =
    "* NOTE: %s Is Larger Than 1 MiB: Only Its First MiB Was Read!!\n";
inline constexpr const char* kDescriptionFileUnreadable = "* NOTE: Error Reading %s: Nothing Added!!\n";
// With /NW, under each entry that would be added with a description.
inline constexpr const char* kDescriptionFrom = "  (description from %s)\n";
// Filled in two steps, the count first and then the folder, so %d has to stay in front of %s.
inline constexpr const char* kRecent = "* NOTE: %d Files Changed In The Last 10 Minutes Were Left For Later In %s!!\n";
inline constexpr const char* kRootFolder = "* NOTE: Area %d Skipped: It Names The Root Folder!!\n";
inline constexpr const char* kCopyInstead = "* NOTE: Area %s Has No SFFILES.BBS But Has %s: Nothing Added!!\n";
inline constexpr const char* kFolderUnreadable = "* NOTE: Error Reading Folder %s!!  Program Halting!\n";

inline constexpr const char* kAllDone = "\xFE" " All Done!  %d Entries Added.";
inline constexpr const char* kAllDoneNoWrite = "\xFE" " All Done!  %d Entries To Add, Nothing Changed.";
inline constexpr const char* kOutOfMemory = "* NOTE: Out Of Memory!!  File Area Too Large!  Program Halting!\n";

// The 99,999,999 bytes, 79 bytes and 30 lines named here restate limits that the entry formatting
// applies.
inline constexpr const char* kHelp =
    "listadd - add an entry to SFFILES.BBS for every file that no entry names\n"
    "\n"
    "Usage: listadd CONFIG [/NB] [/NW] [/NC]\n"
    "       listadd --help | -h | /?\n"
    "       listadd --version\n"
    "\n"
    "Reads CONFIG as clearsav does (relative area folders are taken from the\n"
    "current folder) and, in every area, appends an entry for each file in the\n"
    "folder that the list does not name, with its size, its date and its\n"
    "description: its line in the folder's DESCRIPT.ION, else in the folder's\n"
    "FILES.BBS, else the FILE_ID.DIZ (or DESC.SDI) inside the archive. Of the\n"
    "description, up to 10 lines with text are taken, UTF-8 in code page 437\n"
    "where every character has its place there, ANSI sequences removed; long\n"
    "lines go on in continuation lines of at most 79 bytes (30 lines at most).\n"
    "Files whose names are no DOS names, larger than 99,999,999 bytes, or\n"
    "changed in the last 10 minutes are left out. The old list is kept as\n"
    "SFFILES.TDL. The options, in any letter case:\n"
    "  /NB  keep no backup SFFILES.TDL\n"
    "  /NW  only show what would be added and where each description is from;\n"
    "       change nothing\n"
    "  /NC  do not capitalize the new entries (for lists kept with tidylist /NC)\n"
    "\n"
    "The Windows build reads zip, lzh, tar, tar.gz and cab archives; 7z (LZMA),\n"
    "bzip2 and xz it cannot unpack.\n"
    "\n"
    "Exit status: 0 every area done (files left out are notes), 1 after a\n"
    "fatal error or an area that could not be done (the reason is also on\n"
    "standard error).\n"
    "See the manual: man listadd\n";

}  // namespace listadd::text
