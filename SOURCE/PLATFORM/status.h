// The result of a file-system call: what failed, the system's own error
// code, the path it concerned, and a short reason a person can read. The
// console messages of the programs stay as they are; the reason is for the
// line on standard error and for the tests.
#pragma once

#include <string>
#include <utility>

namespace platform {

// What went wrong, in the terms the programs act on.
enum class Failure {
  None,
  NotFound,     // the name, or a folder on its way, does not exist
  Ambiguous,    // several names differ only in letter case and none is spelt exactly
  Busy,         // another open's sharing mode, or another program's lock, refuses it
  Denied,       // no permission
  Exists,       // a new name is already there (in any letter case)
  NotAFile,     // a folder, a pipe, a device where a file should be
  IsLink,       // a symbolic link where none is followed
  NoSpace,      // the disk, a quota or a file-size limit is full
  NoMemory,
  NoHandles,    // too many open files
  Unsupported,  // this file system cannot do it (links, locks, unnamed files)
  Other,
};

class Status {
 public:
  Status() = default;  // success
  Status(Failure failure, int code, std::string path, std::string reason)
      : failure_(failure), code_(code), path_(std::move(path)), reason_(std::move(reason)) {}

  bool ok() const { return failure_ == Failure::None; }
  Failure failure() const { return failure_; }
  int code() const { return code_; }                   // errno or GetLastError(); 0 for our own
  const std::string& path() const { return path_; }     // as it stands on the host
  const std::string& reason() const { return reason_; }  // the system's text, or our own

 private:
  Failure failure_ = Failure::None;
  int code_ = 0;
  std::string path_;
  std::string reason_;
};

// Our own reasons, for the conditions that the system has no word for.
namespace reason {
inline constexpr const char* kHeldOpen = "held open by another program";
inline constexpr const char* kLocked = "being processed by another program";
inline constexpr const char* kChanged = "changed by another program while being processed";
inline constexpr const char* kNoFolder = "no such folder";
inline constexpr const char* kNotAFile = "not a regular file";
inline constexpr const char* kIsLink = "a symbolic link, not a list";
inline constexpr const char* kAmbiguous = "more than one file matches in letter case";
inline constexpr const char* kNoMemory = "out of memory";
inline constexpr const char* kNoLinks = "the file system has no hard links";
inline constexpr const char* kNoLocks = "the file system cannot lock folders; going on without the lock";
inline constexpr const char* kNoExchange = "the file system cannot exchange two names";
inline constexpr const char* kNoMarks = "the file system keeps no marks with a file here";
inline constexpr const char* kHeldForWriting = "held open for writing by another program";
inline constexpr const char* kNoLeases = "the file system cannot tell who holds a file open here";
}  // namespace reason

}  // namespace platform
