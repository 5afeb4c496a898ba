// The DOS file services on Linux.
//
// Sharing modes are emulated with flock() locks, which the kernel drops with
// the process however it ends (SIGKILL included): deny-read-and-write takes an
// exclusive lock, deny-write and deny-none take a shared one, and a conflict
// is a sharing violation. That models every combination our programs meet:
// while one run holds the configuration file (deny-read-and-write), a second
// run or the backup cleaner (deny-none) cannot open it, and readers that deny
// writing coexist. Deleting or renaming tries an exclusive lock first, so a
// file that another process holds open cannot be removed, as under DOS.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "buffered_file.h"
#include "dos_file.h"
#include "dos_path_posix.h"
#include "fault.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace dos {
namespace {

using posix::FolderNames;
using posix::HostPath;
using posix::Resolve;

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.device = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  info.size = static_cast<uint64_t>(st.st_size);
  info.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info.mode = static_cast<uint32_t>(st.st_mode & 07777);
  info.uid = static_cast<uint32_t>(st.st_uid);
  info.gid = static_cast<uint32_t>(st.st_gid);
  return info;
}

class PosixFile final : public BufferedFile {
 public:
  PosixFile(int fd, bool writing) : BufferedFile(writing), fd_(fd) {}
  ~PosixFile() override { Close(); }

  bool Info(FileInfo& info) override {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
    info = InfoOf(st);
    return true;
  }

  bool TakeOwnerAndMode(const FileInfo& from) override {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
    // The owner first: a change of owner clears the set-id bits that follow.
    // Only a privileged user may give a file away; elsewhere it stays ours.
    if (st.st_uid != from.uid || st.st_gid != from.gid) {
      if (fchown(fd_, from.uid, from.gid) != 0) {
        // not permitted: the file keeps our owner
      }
    }
    return fchmod(fd_, static_cast<mode_t>(from.mode & 07777)) == 0;
  }

 private:
  bool IsOpen() const override { return fd_ >= 0; }

  long ReadRaw(uint8_t* data, size_t n) override {
    for (;;) {
      const ssize_t got = read(fd_, data, n);
      if (got >= 0) return static_cast<long>(got);
      if (errno != EINTR) return -1;
    }
  }

  bool WriteRaw(const uint8_t* data, size_t n) override {
    while (n > 0) {
      const ssize_t put = write(fd_, data, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (put == 0) return false;
      data += put;
      n -= static_cast<size_t>(put);
    }
    return true;
  }

  bool SyncRaw() override { return fsync(fd_) == 0; }

  bool CloseRaw() override {
    const bool ok = close(fd_) == 0;
    fd_ = -1;
    return ok;
  }

  size_t BytesLeft() override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return 0;
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    return at >= 0 && st.st_size > at ? static_cast<size_t>(st.st_size - at) : 0;
  }

  int fd_;
};

// Without lock support on the file system the sharing modes do not take
// effect, as under DOS without file sharing loaded.
OpenError TakeShareLock(int fd, Share share) {
  const int op = (share == Share::DenyReadWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (flock(fd, op) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return OpenError::Denied;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return OpenError::None;
    return OpenError::Other;
  }
  return OpenError::None;
}

OpenError OpenErrorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return OpenError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return OpenError::Denied;
    case EEXIST:
      return OpenError::Exists;
    case EISDIR:
    case ENXIO:
      return OpenError::NotAFile;
    default:
      return OpenError::Other;
  }
}

std::unique_ptr<File> Failed(OpenError* error, OpenError why) {
  if (error) *error = why;
  return nullptr;
}

// Holds an exclusive lock on a file about to be deleted or renamed. False when
// another open holds it, or when it is missing. A file we may not read (or a
// symbolic link) cannot be checked and is let through.
class RemovalLock {
 public:
  explicit RemovalLock(const std::string& path) {
    fd_ = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      ok_ = errno != ENOENT && errno != ENOTDIR;
      return;
    }
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      ok_ = errno != EWOULDBLOCK;
      break;
    }
  }
  ~RemovalLock() {
    if (fd_ >= 0) close(fd_);
  }
  RemovalLock(const RemovalLock&) = delete;
  RemovalLock& operator=(const RemovalLock&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = true;
};

// A rename that never replaces, atomically where the file system allows it.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A second name fails when the new one exists; then the old name goes.
  if (link(from.c_str(), to.c_str()) == 0) {
    if (unlink(from.c_str()) == 0) return true;
    unlink(to.c_str());
    return false;
  }
  if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) return false;
  // No links here (some foreign file systems): look, then rename.
  struct stat st;
  if (lstat(to.c_str(), &st) == 0 || errno != ENOENT) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::unique_ptr<File> OpenRead(const std::string& path, Share share, OpenError* error) {
  if (InjectFault(FaultOp::Open)) return Failed(error, OpenError::Other);
  const HostPath host = Resolve(path);
  if (host.error != OpenError::None) return Failed(error, host.error);
  if (!host.exists) return Failed(error, OpenError::NotFound);
  // Not blocking, so that a named pipe is refused instead of waited for.
  const int fd = open(host.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failed(error, OpenErrorOf(errno));
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Failed(error, OpenError::NotAFile);
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const OpenError locked = TakeShareLock(fd, share);
  if (locked != OpenError::None) {
    close(fd);
    return Failed(error, locked);
  }
  if (error) *error = OpenError::None;
  return std::make_unique<PosixFile>(fd, false);
}

std::unique_ptr<File> CreateNew(const std::string& path, Share share, OpenError* error) {
  if (InjectFault(FaultOp::Open)) return Failed(error, OpenError::Other);
  const HostPath host = Resolve(path);
  if (host.error != OpenError::None) return Failed(error, host.error);
  if (host.exists) return Failed(error, OpenError::Exists);  // also in another letter case
  const int fd = open(host.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Failed(error, OpenErrorOf(errno));
  const OpenError locked = TakeShareLock(fd, share);
  if (locked != OpenError::None) {
    // Someone opened our new file before we could lock it: it is ours to take back.
    unlink(host.path.c_str());
    close(fd);
    return Failed(error, locked);
  }
  FolderNames::Instance().Added(host.folder, host.name);
  if (error) *error = OpenError::None;
  return std::make_unique<PosixFile>(fd, true);
}

bool Delete(const std::string& path) {
  if (InjectFault(FaultOp::Delete)) return false;
  const HostPath host = Resolve(path);
  if (host.error != OpenError::None || !host.exists) return false;
  RemovalLock lock(host.path);
  if (!lock.ok()) return false;
  if (unlink(host.path.c_str()) != 0) return false;  // never rmdir: a folder is no file
  FolderNames::Instance().Removed(host.folder, host.name);
  return true;
}

bool Rename(const std::string& from, const std::string& to) {
  if (InjectFault(FaultOp::Rename)) return false;
  const HostPath source = Resolve(from);
  if (source.error != OpenError::None || !source.exists) return false;
  const HostPath target = Resolve(to);
  if (target.error != OpenError::None || target.exists) return false;
  RemovalLock lock(source.path);
  if (!lock.ok()) return false;
  if (!RenameNoReplace(source.path, target.path)) return false;
  FolderNames::Instance().Removed(source.folder, source.name);
  FolderNames::Instance().Added(target.folder, target.name);
  return true;
}

bool Exists(const std::string& path) {
  const HostPath host = Resolve(path);
  return host.error == OpenError::None && host.exists;
}

bool StatPath(const std::string& path, FileInfo& info) {
  const HostPath host = Resolve(path);
  if (host.error != OpenError::None || !host.exists) return false;
  struct stat st;
  if (stat(host.path.c_str(), &st) != 0) return false;
  info = InfoOf(st);
  return true;
}

bool SyncDirectoryOf(const std::string& path) {
  if (InjectFault(FaultOp::Sync)) return false;
  const HostPath host = Resolve(path);
  if (host.error != OpenError::None) return false;
  const int fd = open(host.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

std::string SpellLike(const std::string& path, const std::string& model) {
  const HostPath host = Resolve(model);
  if (host.error != OpenError::None || !host.exists) return path;
  const auto [mb, me] = posix::LastName(model);
  const std::string own = model.substr(mb, me - mb);
  std::string lower = own;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  if (lower == own || host.name != lower) return path;
  std::string out = path;
  const auto [pb, pe] = posix::LastName(path);
  for (size_t i = pb; i < pe; ++i)
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 0x20);
  return out;
}

bool ListDirectory(const std::string& path, std::vector<DirEntry>& entries) {
  entries.clear();
  const HostPath host = Resolve(path);
  if (host.error != OpenError::None || !host.exists) return false;
  std::vector<std::string> names;
  const bool ok = posix::ForEachInFolder(host.path, [&](int dirFd, const dirent& e) {
    DirEntry entry;
    entry.name = e.d_name;
    if (e.d_type == DT_UNKNOWN) {
      struct stat st;
      entry.isFile = fstatat(dirFd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    } else {
      entry.isFile = e.d_type == DT_REG;
    }
    names.push_back(entry.name);
    entries.push_back(std::move(entry));
  });
  if (ok) FolderNames::Instance().Offer(host.path, names);
  return ok;
}

}  // namespace dos
