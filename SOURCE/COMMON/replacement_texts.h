// The messages of the list replacement, the same in every program that
// rewrites a list. "\xFE" is the square bullet of code page 437.
#pragma once

namespace common::text {

// A text that ends in a line feed is printed with Speaker::Out, one without with OutLine, which
// adds it. Changing an ending here means changing the call in SayEvents too.
inline constexpr const char* kAmbiguous = "* NOTE: More Than One File Matches %s In Letter Case!!  Program Halting!\n";
inline constexpr const char* kIsALink = "* NOTE: %s Is A Link, Not A List!!  Program Halting!\n";
// Says nothing of halting itself; kProgramHalting follows as a line of its own.
inline constexpr const char* kErrorOpeningTemp = "* NOTE: Error Opening Temporary File %s!!\n";
inline constexpr const char* kProgramHalting = "         Program Halting!";
inline constexpr const char* kErrorCreatingBackup = "* NOTE: Error Creating BackUp File!!";
// A hex escape takes in every hex digit that follows it. Ending the literal after "\xFE" keeps the
// bullet one byte whatever the next words begin with.
inline constexpr const char* kReversing = "\xFE" " Reversing What Was Done.  Program Halting!";
// Shared by two events: kResetting follows when there was an old list, nothing when it was the
// area's first.
inline constexpr const char* kErrorCreatingList = "* NOTE: Error Creating SFFILES.BBS!!";
inline constexpr const char* kResetting = "\xFE" " Program Halting!  Resetting To Old SFFILES.BBS!!";
inline constexpr const char* kOldListNotPutBack = "* NOTE: The Old List Could Not Be Put Back!!  It Is Kept As %s!!\n";
inline constexpr const char* kOldListKept = "* NOTE: The Old List Is Kept As %s!!\n";
inline constexpr const char* kNewListKept = "* NOTE: The New List Is Kept As %s!!\n";
inline constexpr const char* kErrorReadingList = "* NOTE: Error Reading %s!!  Program Halting!\n";
inline constexpr const char* kErrorWritingTemp = "* NOTE: Error Writing Temporary File %s!!  Program Halting!\n";
inline constexpr const char* kListChanged =
    "* NOTE: %s Was Changed By Another Program While Being Processed!!  Program Halting!\n";
inline constexpr const char* kErrorChecking = "* NOTE: Error Checking %s!!  Program Halting!\n";
// "%d" is only a mark that Fill searches for, not a printf conversion, so a long long count needs
// no length modifier: 120 gives "Kept 120 Bytes".
inline constexpr const char* kAppendKept = "* NOTE: Kept %d Bytes That Another Program Added To %s Meanwhile!!\n";

}  // namespace common::text

namespace common::text {
inline constexpr const char* kAppendNotKept =
    "* NOTE: What Another Program Added To %s Meanwhile Could Not Be Kept!!  Program Halting!\n";
// Both paths use the same mark and are told apart by order alone: the backup first, then the list.
// A rewording must keep that order.
inline constexpr const char* kLateAdded = "* NOTE: %d Bytes Written To %s After The Last Run Were Added To %s!!\n";
inline constexpr const char* kOldListHeldOpen = "* NOTE: The Old List Is Kept As %s: Another Program Holds It Open!!\n";
inline constexpr const char* kOtherListKept = "* NOTE: Another Program's List Is Kept As %s!!\n";
// The name filled in is the temporary file's, not the list's.
inline constexpr const char* kFirstListRedone = "* NOTE: %s Was A First List That A Run Did Not Finish: Made Anew!!\n";
// Standard error only: the folder's sync failed after its area was done.
inline constexpr const char* kFolderNotDurable =
    ": the folder's names were not made durable, so its new list may not survive a power cut";
}  // namespace common::text
