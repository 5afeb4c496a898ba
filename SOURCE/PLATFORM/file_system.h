// The one file-system interface of the programs. Their logic makes no call
// of its own to the host: `main` hands them a FileSystem (the host's, from
// FileSystem::Default(), or a test's), and everything below reaches files
// through it. Modelled on the small, replaceable interfaces that storage
// engines and build tools use so that tests can fail any call.
//
// Names and paths are DOS names as the programs build them ("\" and "/"
// separate names; dos_name.h). Every implementation owns the DOS name rules
// for the names it is given, on a host that matches names by case or not:
// the exact spelling first, else the one name that is equal without regard
// to the case of a to z (Failure::Ambiguous when there are several), and a
// new name never doubles a name that exists in another letter case. A name
// found on disk keeps its spelling there.
//
// Every call reports failure with the host's error code, the path as it
// stands on the host and a reason (status.h). Calls of one FileSystem may
// come from several threads; a File or a Folder is used by one at a time.
//
// What survives a power cut, the promise that every implementation keeps and
// that the tests' memory file system models:
// - A file's bytes are durable once its Sync has returned; bytes written
//   since may be lost, in any part. Nothing else syncs a file's bytes: no
//   rename, link, exchange or close.
// - The names of a folder (made by CreateNew, GiveName, Rename, Replace,
//   Exchange and Link, removed by Delete) and the marks of a file are
//   metadata: each change is durable once the Sync of its folder (for a
//   mark, the Sync of its file) has returned. Changes not yet synced are
//   lost or kept in the order they were made: after a cut the metadata holds
//   every synced change and some first part of the others, never a later
//   change without an earlier one.
// - Another program's bytes count as written once that program's sync
//   returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace platform {

// The sharing modes of DOS: what other opens of the same file are refused.
enum class Share { DenyReadWrite, DenyWrite, DenyNone };

enum class NodeType : uint8_t { Missing, File, Folder, Link, Other };

struct FileInfo {
  NodeType type = NodeType::Missing;
  uint64_t device = 0;  // with `inode`, the file's identity (volume serial and file ID on Windows)
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtimeNs = 0;  // modification time, nanoseconds since 1970
  uint32_t mode = 0;    // permission bits (POSIX)
  uint32_t uid = 0;
  uint32_t gid = 0;

  bool SameFile(const FileInfo& other) const { return device == other.device && inode == other.inode; }
};

struct DirEntry {
  std::string name;                      // as spelt on disk
  NodeType type = NodeType::Other;       // of the name itself; a link is a Link
  NodeType target = NodeType::Missing;   // for a link: what it leads to (Missing when dangling)
};

// An open file: raw bytes; DOS text mode is done above it (text_mode.h).
class File {
 public:
  virtual ~File() = default;  // closes; a failure of that close goes unreported

  // Up to n bytes from the current position; `got` is 0 at the end of the file.
  virtual Status Read(uint8_t* data, size_t n, size_t& got) = 0;
  // Up to n bytes at `offset`, leaving the current position alone.
  virtual Status ReadAt(uint64_t offset, uint8_t* data, size_t n, size_t& got) = 0;
  // All n bytes at the current position.
  virtual Status Write(const uint8_t* data, size_t n) = 0;
  // All n bytes at the end of the file, behind whatever another program
  // appended meanwhile.
  virtual Status Append(const uint8_t* data, size_t n) = 0;
  // What was written made durable.
  virtual Status Sync() = 0;
  // Starts making what was written so far durable, without waiting for it,
  // so that a Sync later has less left to do. Where the host cannot, nothing.
  virtual void StartSync() {}
  // Once; a second call gives the first one's result.
  virtual Status Close() = 0;
  // Identity, size and time through the handle, wherever the name went.
  virtual Status Info(FileInfo& info) = 0;
  // The permission bits, and where allowed the owner and group, of another
  // file; never the set-user-ID or set-group-ID bit.
  virtual Status TakeOwnerAndMode(const FileInfo& from) = 0;
  // A number kept with the file itself under `key` (an extended attribute),
  // whatever its names: NotFound when none is kept, Unsupported where the
  // file system keeps none or this user may not set one (not the owner).
  virtual Status GetMark(std::string_view key, uint64_t& value);
  virtual Status SetMark(std::string_view key, uint64_t value);
  // The host path it was opened by, for messages.
  virtual const std::string& path() const = 0;
};

// An open folder. Every name below is one name in it, never a path: the
// folder cannot be swapped for another (or for a link) while it is open.
class Folder {
 public:
  virtual ~Folder() = default;  // also releases its lock

  virtual const std::string& path() const = 0;  // the host path, as spelt on disk
  virtual Status Info(FileInfo& info) = 0;      // the folder's own identity

  // Exclusive, never waits: Busy when another program holds it, Unsupported
  // where the file system cannot lock (the caller goes on without). It
  // blocks nobody's use of the folder and dies with the process.
  virtual Status Lock() = 0;

  // The name as it stands on disk; NotFound or Ambiguous.
  virtual Status Find(std::string_view name, std::string& onDisk) = 0;
  // The name itself (a link is a Link), or with `follow` what it leads to.
  virtual Status Stat(std::string_view name, bool follow, FileInfo& info) = 0;
  virtual Status List(std::vector<DirEntry>& entries) = 0;  // "." and ".." left out

  // An existing regular file, for reading; never through a symbolic link
  // (IsLink), never a folder, pipe or device (NotAFile).
  virtual Status OpenRead(std::string_view name, Share share, std::unique_ptr<File>& file) = 0;
  // An existing regular file, for appending to; as OpenRead, never through
  // a symbolic link.
  virtual Status OpenAppend(std::string_view name, Share share, std::unique_ptr<File>& file) = 0;
  // A new file for writing; Exists when the name is there in any letter case.
  virtual Status CreateNew(std::string_view name, Share share, std::unique_ptr<File>& file) = 0;
  // A new file without a name, which vanishes unless it is given one;
  // Unsupported where the file system has none.
  virtual Status CreateUnnamed(std::unique_ptr<File>& file) = 0;
  // Gives a file of CreateUnnamed its name; Exists when it is there.
  virtual Status GiveName(File& unnamed, std::string_view name) = 0;

  // Never replaces: Exists when `to` is there in any letter case.
  virtual Status Rename(std::string_view from, std::string_view to) = 0;
  // `to` (in whatever letter case it stands) replaced at once if it is there.
  virtual Status Replace(std::string_view from, std::string_view to) = 0;
  // Two names that exist swap what they refer to, at once. Unsupported
  // where the file system cannot (NFS, SMB, many FUSE systems, Windows).
  virtual Status Exchange(std::string_view a, std::string_view b) = 0;
  // A second name for a file; Exists when it is there, Unsupported where the
  // file system has no hard links.
  virtual Status Link(std::string_view existing, std::string_view name) = 0;
  // Files only, never a folder.
  virtual Status Delete(std::string_view name) = 0;
  // Whether another program holds the file open for writing; Unsupported
  // where that cannot be told (as for DeleteUnlessWritten).
  virtual Status WrittenByAnother(std::string_view name, bool& written) = 0;
  // As Delete, unless another program holds the file open for writing: then
  // Busy, and the name stays. Where that cannot be told (no leases here, or
  // not this user's file) it is deleted as by Delete.
  virtual Status DeleteUnlessWritten(std::string_view name) = 0;
  // The names in it made durable.
  virtual Status Sync() = 0;
};

inline Status File::GetMark(std::string_view, uint64_t& value) {
  value = 0;
  return Status(Failure::Unsupported, 0, path(), reason::kNoMarks);
}
inline Status File::SetMark(std::string_view, uint64_t) {
  return Status(Failure::Unsupported, 0, path(), reason::kNoMarks);
}

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The host's file system, for `main`.
  static FileSystem& Default();

  // An existing regular file by path (a link is followed), for reading.
  virtual Status OpenRead(const std::string& path, Share share, std::unique_ptr<File>& file) = 0;
  // A folder by path (links on the way are followed); NotFound when it is not there.
  virtual Status OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) = 0;
  // The path as it stands on the host, absolute: the names that exist as
  // spelt on disk, the rest as given, with the host's separator.
  virtual std::string HostPath(const std::string& path) = 0;
  // What stands between a folder and a name in the host's paths.
  virtual char Separator() const { return '/'; }
};

}  // namespace platform
