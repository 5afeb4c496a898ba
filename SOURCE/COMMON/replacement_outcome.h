// How the replacement of one area's list ended, and what it has to say:
// the steps record what happened, and replacement_messages renders it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "status.h"

namespace common {

// The messages of the replacement, each with its place in the console text.
enum class Said {
  ErrorOpening,           // the list (or its folder) cannot be opened
  AreaBusy,               // another program holds the area
  Ambiguous,              // more than one file matches the list's name in letter case
  IsALink,                // the list is a symbolic link
  ErrorReading,           // the list cannot be read
  ErrorOpeningTemp,       // the temporary file cannot be made
  ErrorWritingTemp,       // ... or written, or made durable
  ListChanged,            // another program changed the list otherwise than by appending
  ErrorChecking,          // whether it did could not be found out
  ErrorCreatingBackup,    // the backup name could not be given
  ErrorCreatingList,      // the new list could not be put in place
  ErrorCreatingFirstList, // ... when the area had no list
  OldListNotPutBack,      // the old list stays under the backup name
  OldListKept,            // the old list is under the backup name (or `path`), or kept beside the new one
  OldListHeldOpen,        // an old list that another program writes to is kept (under the backup name or `path`)
  NewListKept,            // the new list is under the temporary name
  OtherListKept,          // another program's list turned up under the temporary name, and stays there
  FirstListRedone,        // a first list that a run did not finish is made anew
  AppendKept,             // `count` bytes appended meanwhile went into the new list
  AppendNotKept,          // ... could not
  LateAdded,              // `count` bytes written to the backup after the last run were added
  ReasonOnly,             // nothing on standard output: a line on standard error only
};

struct Event {
  Said said = Said::ReasonOnly;
  long long count = 0;
  std::string path;    // the one a message names where it is not one of the area's own
  bool hasReason = false;
  std::string reasonPath, reason;  // the line on standard error
};

// Where the sequence ended.
enum class Result {
  Done,       // the new list is in place
  Unchanged,  // nothing to write: the area is as it was
  Held,       // the caller's judgement held the area back before anything changed
  Stopped,    // a stop: the events say where every copy is
  Retry,      // a preparation ahead of its turn gave up: the area is to be done at its turn
};

struct Outcome {
  Result result = Result::Done;
  std::vector<Event> events;
  platform::Failure failure = platform::Failure::None;  // of the last failure said
  bool nameFailed = false;  // it stopped where the temporary file was to get its name
  std::string copyInstead;  // no list, but this backup or temporary file: nothing was done
  // How many of the events came before the producer said its first text.
  size_t saidBeforeRead = SIZE_MAX;
  uint64_t held = 0;        // Held: what the judgement counted
  bool ok() const { return result == Result::Done || result == Result::Unchanged; }
};

}  // namespace common
