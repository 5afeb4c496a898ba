// Console texts of TIDYLIST. "\xFE" is the square bullet of code page 437.
#pragma once

namespace tidylist::text {

inline constexpr const char* kVersion = "1.10";
inline constexpr const char* kCredit = "File Area List Tidier For Bulletin Board Systems";
inline constexpr const char* kContact = "Bug Reports And Questions: See The README That Came With This Program";

inline constexpr const char* kCommandLineError = "\n* NOTE: Command Line ERROR!!  Program Halting!\n";
inline constexpr const char* kUsage = "\xFE" " USAGE: TIDYLIST [Config File] [Command Line Options]";
inline constexpr const char* kTryAgain = "  -=- Please Try Again -=-";
inline constexpr const char* kErrorOpening = "* NOTE: Error Opening %s!!  Program Halting!\n";
inline constexpr const char* kAmbiguous = "* NOTE: More Than One File Matches %s In Letter Case!!  Program Halting!\n";
inline constexpr const char* kConfigEndsEarly = "* NOTE: Config File Ends Before Line %d!!  Program Halting!\n";
inline constexpr const char* kConfigReadError = "* NOTE: Error Reading Config File %s!!  Program Halting!\n";
inline constexpr const char* kSortModeError = "* NOTE: Error Reading Your Sort Mode From Config File!";
inline constexpr const char* kCheckConfig = "  -=- Please Check Config File And Try Again! -=-";
inline constexpr const char* kNoBackupMode = "[Running In NO BackUp Mode]";
inline constexpr const char* kProcessing = "\xFE" " Processing File Areas:\n\n";
inline constexpr const char* kAllDone = "\n\xFE" " All Done!  Thank You For Using TIDYLIST.";

inline constexpr const char* kLoadingArea = "Loading File Area %d - Path: %s\n";
inline constexpr const char* kAreaTooLong =
    "* NOTE: File Area %d Directory Is Longer Than 139 Characters!!  Program Halting!\n";
inline constexpr const char* kErrorOpeningTemp = "* NOTE: Error Opening Temporary File %s!!\n";
inline constexpr const char* kProgramHalting = "         Program Halting!";
inline constexpr const char* kErrorCreatingBackup = "* NOTE: Error Creating BackUp File!!";
inline constexpr const char* kReversing = "\xFE" " Reversing What Was Done.  Program Halting!";
inline constexpr const char* kErrorCreatingList = "* NOTE: Error Creating SFFILES.BBS!!";
inline constexpr const char* kResetting = "\xFE" " Program Halting!  Resetting To Old SFFILES.BBS!!";
inline constexpr const char* kNewListKept = "\xFE" " Program Halting!  New List Kept As %s!!";
inline constexpr const char* kOldListKept = "* NOTE: The Old List Could Not Be Put Back!!  It Is Kept As %s!!\n";
inline constexpr const char* kErrorReadingList = "* NOTE: Error Reading %s!!  Program Halting!\n";
inline constexpr const char* kErrorWritingTemp = "* NOTE: Error Writing Temporary File %s!!  Program Halting!\n";
inline constexpr const char* kListChanged =
    "* NOTE: %s Was Changed By Another Program While Being Processed!!  Program Halting!\n";

inline constexpr const char* kCapitalizingLoading = "Capitalizing & Loading. . . . .";
inline constexpr const char* kLoadingFile = "Loading File. . . . .";
inline constexpr const char* kDone = "DONE!\n";
inline constexpr const char* kOutOfMemory = "\n* NOTE: Out Of Memory!!  File Area Too Large!  Program Halting!";

}  // namespace tidylist::text
