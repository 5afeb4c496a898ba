/*
 * Implements the file-system interface on POSIX descriptors. PosixFileSystem walks a path to its
 * last folder and opens what stands there; a PosixFolder then turns each given name into its
 * spelling on disk and acts on that name relative to its open descriptor, so the folder's own path
 * is not walked again. Files opened by name pass a type check and a share lock before a PosixFile
 * takes their descriptor. Folders share the options and the name records of the PosixFileSystem,
 * and tell those records of each name they add or remove. Folders and files keep references into
 * it, so it has to outlive them.
 */
#include "posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include "posix_errors.h"
#include "posix_stat.h"

namespace platform::posix {
namespace {

// Without lock support on the file system the sharing modes do not take
// effect, as under DOS without file sharing loaded.
Status TakeShareLock(int fd, Share share, const std::string& path) {
  // DenyReadWrite takes the lock alone, the other modes share it: two DenyWrite opens both
  // succeed, and a DenyReadWrite open beside them is refused. LOCK_NB turns the wait into
  // EWOULDBLOCK, reported as Busy. The lock is advisory and binds only programs that use flock
  // too.
  const int op = (share == Share::DenyReadWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (flock(fd, op) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Own(Failure::Busy, path, reason::kHeldOpen);
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return Status();
    return FromErrno(errno, path);
  }
  return Status();
}

// A mark is a "user." extended attribute holding the number in decimal.
std::string MarkName(std::string_view key) { return "user." + std::string(key); }

// A mark that cannot be kept: the file system has no extended attributes,
// or this user may not set them on another's file.
bool NoMarksHere(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EACCES || error == ENOSYS;
}

// A lease that is broken sends its holder SIGIO, which ends a process by
// default; ours are held for one unlink only, so the signal has nothing to say.
void IgnoreLeaseBreaks() {
  static std::once_flag once;
  // Once per process, as calls may come from several threads and the signal's disposition is
  // shared by all of them.
  std::call_once(once, [] {
    struct sigaction now {};
    // Changed only while the default action stands, so that a handler the program has set for
    // SIGIO stays in force.
    if (sigaction(SIGIO, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) signal(SIGIO, SIG_IGN);
  });
}

// Owns one descriptor. After Close `fd_` is -1: reading, writing and the other calls that return a
// Status then fail with EBADF instead of touching a descriptor number that may belong to someone
// else by now, and StartSync does nothing.
class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path, const PosixOptions& options) : fd_(fd), path_(std::move(path)), options_(options) {}
  ~PosixFile() override { Close(); }

  int fd() const { return fd_; }

  Status Read(uint8_t* data, size_t n, size_t& got) override {
    got = 0;
    if (fd_ < 0) return Closed();
    // POSIX leaves a request above SSIZE_MAX to the implementation, as the result could not hold
    // the count. A shorter read is within the contract: `got` tells how much came.
    n = n > SSIZE_MAX ? SSIZE_MAX : n;
    for (;;) {
      const ssize_t r = read(fd_, data, n);
      if (r >= 0) {
        got = static_cast<size_t>(r);
        return Status();
      }
      // EINTR means that a signal came before any byte was read, so asking again loses nothing.
      if (errno != EINTR) return FromErrno(errno, path_);
    }
  }

  Status ReadAt(uint64_t offset, uint8_t* data, size_t n, size_t& got) override {
    got = 0;
    if (fd_ < 0) return Closed();
    n = n > SSIZE_MAX ? SSIZE_MAX : n;
    for (;;) {
      const ssize_t r = pread(fd_, data, n, static_cast<off_t>(offset));
      if (r >= 0) {
        got = static_cast<size_t>(r);
        return Status();
      }
      if (errno != EINTR) return FromErrno(errno, path_);
    }
  }

  Status Write(const uint8_t* data, size_t n) override {
    if (fd_ < 0) return Closed();
    // write may take less than it was given: of 10000 bytes it takes 4096, then `data` moves on by
    // 4096 and 5904 remain. On an error the pieces already written stay in the file. With n of 0
    // nothing is called and the result is success.
    while (n > 0) {
      const ssize_t put = write(fd_, data, n > SSIZE_MAX ? SSIZE_MAX : n);
      if (put < 0) {
        if (errno == EINTR) continue;
        return FromErrno(errno, path_);
      }
      // Nothing taken and no error set: going round again could loop for ever, so it counts as a
      // full disk.
      if (put == 0) return FromErrno(ENOSPC, path_);
      data += put;
      n -= static_cast<size_t>(put);
    }
    return Status();
  }

  Status Append(const uint8_t* data, size_t n) override {
    if (fd_ < 0) return Closed();
    const int flags = fcntl(fd_, F_GETFL);
    // With O_APPEND the host moves to the current end of the file as part of each write, which a
    // seek followed by a write could not promise. The flag stays set, so a later Write on this
    // file goes to the end as well. If Write needs several pieces, another program's bytes may
    // land between them.
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_APPEND) != 0) return FromErrno(errno, path_);
    return Write(data, n);
  }

  Status Sync() override {
    if (fd_ < 0) return Closed();
    if (fsync(fd_) != 0) return FromErrno(errno, path_);
    return Status();
  }

  void StartSync() override {
#if defined(__linux__)
    // Writeback of what is in the page cache begins now; the fsync to come
    // waits only for what is still on its way.
    if (fd_ >= 0) sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }

  Status Close() override {
    // A second call, such as the destructor's after an explicit Close, gets the stored result and
    // closes nothing.
    if (fd_ < 0) return closed_;
    // On Linux the descriptor is gone even when close reports EINTR. Closing again could hit a
    // descriptor that another thread has just been given the same number for, so `fd_` is given up
    // whatever the result.
    if (close(fd_) != 0 && errno != EINTR) closed_ = FromErrno(errno, path_);
    fd_ = -1;
    return closed_;
  }

  Status Info(FileInfo& info) override {
    if (fd_ < 0) return Closed();
    struct stat st;
    if (fstat(fd_, &st) != 0) return FromErrno(errno, path_);
    info = InfoOf(st);
    return Status();
  }

  Status TakeOwnerAndMode(const FileInfo& from) override {
    if (fd_ < 0) return Closed();
    struct stat st;
    if (fstat(fd_, &st) != 0) return FromErrno(errno, path_);
    // The owner first: a change of owner clears set-id bits. Only a
    // privileged user may give a file away; elsewhere it stays ours.
    if (st.st_uid != from.uid || st.st_gid != from.gid) {
      if (fchown(fd_, from.uid, from.gid) != 0) {
        // not permitted: the file keeps our owner
      }
    }
    // Never the set-user-ID or set-group-ID bit: a list is no program.
    if (fchmod(fd_, static_cast<mode_t>(from.mode & 0777)) != 0) return FromErrno(errno, path_);
    return Status();
  }

  Status GetMark(std::string_view key, uint64_t& value) override {
    value = 0;
    if (fd_ < 0) return Closed();
#if defined(__linux__)
    if (options_.noMarks) return Own(Failure::Unsupported, path_, reason::kNoMarks);
    // Room for 31 characters and the closing zero that fgetxattr does not add; the largest 64-bit
    // number has 20 digits. A longer value fails with ERANGE.
    char text[32] = {};
    const ssize_t n = fgetxattr(fd_, MarkName(key).c_str(), text, sizeof text - 1);
    if (n < 0) {
      // Saved first, because the calls that build the Status may change errno.
      const int error = errno;
      if (error == ENODATA) return Status(Failure::NotFound, error, path_, "no mark kept");
      if (NoMarksHere(error)) return Status(Failure::Unsupported, error, path_, SystemText(error));
      return FromErrno(error, path_);
    }
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    // The whole value has to be digits that strtoull used up: for "12a" it stops after 2 of 3
    // characters. An empty value needs its own test, since there `end` equals `text + n`. `value`
    // counts only when the result is ok.
    if (n == 0 || end != text + n) return Own(Failure::Other, path_, "a mark that is no number");
    return Status();
#else
    (void)key;
    return Own(Failure::Unsupported, path_, reason::kNoMarks);
#endif
  }

  Status SetMark(std::string_view key, uint64_t value) override {
    if (fd_ < 0) return Closed();
#if defined(__linux__)
    if (options_.noMarks) return Own(Failure::Unsupported, path_, reason::kNoMarks);
    const std::string text = std::to_string(value);
    // Flags of 0 create the attribute or replace the one there. The text is stored without a
    // closing zero, so 42 takes 2 bytes.
    if (fsetxattr(fd_, MarkName(key).c_str(), text.data(), text.size(), 0) != 0) {
      const int error = errno;
      if (NoMarksHere(error)) return Status(Failure::Unsupported, error, path_, SystemText(error));
      return FromErrno(error, path_);
    }
    return Status();
#else
    (void)key;
    (void)value;
    return Own(Failure::Unsupported, path_, reason::kNoMarks);
#endif
  }

  const std::string& path() const override { return path_; }

 private:
  Status Closed() const { return FromErrno(EBADF, path_); }
  int fd_;
  std::string path_;
  const PosixOptions& options_;
  Status closed_;
};

// Most methods look the name up first and then make one host call with the spelling found. Another
// program may act between the two, so where a name must be new the host call itself has to refuse
// an existing one, as O_EXCL and linkat do. The folder owns its descriptor and closes it at the
// end.
class PosixFolder final : public Folder {
 public:
  PosixFolder(PosixFileSystem& fs, int fd, std::string path) : fs_(fs), fd_(fd), path_(std::move(path)) {}
  ~PosixFolder() override { close(fd_); }  // the lock goes with the descriptor

  const std::string& path() const override { return path_; }

  Status Info(FileInfo& info) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return FromErrno(errno, path_);
    info = InfoOf(st);
    return Status();
  }

  Status Lock() override {
    if (fs_.options().noLocks) return Own(Failure::Unsupported, path_, reason::kNoLocks);
    // flock belongs to the open descriptor, not to the process: the same folder opened a second
    // time in this program gets Busy too.
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return Own(Failure::Busy, path_, reason::kLocked);
      // NFS carries flock out as a byte-range lock, which needs a descriptor open for writing to
      // lock exclusively. A folder cannot be opened so, and EBADF then means that there is no
      // locking here.
      if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF)
        return Status(Failure::Unsupported, errno, path_, reason::kNoLocks);
      return FromErrno(errno, path_);
    }
    return Status();
  }

  Status Find(std::string_view name, std::string& onDisk) override {
    FoundName found = Lookup(name);
    onDisk = found.onDisk;
    return found.status;
  }

  Status Stat(std::string_view name, bool follow, FileInfo& info) override {
    const FoundName found = Lookup(name);
    if (!found.exists) return found.status;
    struct stat st;
    // With `follow` a dangling link gives ENOENT and so NotFound; without it the link itself is
    // described.
    if (fstatat(fd_, found.onDisk.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
      return FromErrno(errno, Shown(found.onDisk));
    info = InfoOf(st);
    return Status();
  }

  Status List(std::vector<DirEntry>& entries) override {
    entries.clear();
    std::vector<std::string> names;
    Status s = ForEachInFolder(fd_, path_, [&](const dirent& e) {
      DirEntry entry;
      entry.name = e.d_name;
      struct stat st;
      // The type that comes with the name saves a stat per entry. Some file systems do not fill it
      // in and say DT_UNKNOWN; only then is the name itself looked at.
      switch (e.d_type) {
        case DT_REG:
          entry.type = NodeType::File;
          break;
        case DT_DIR:
          entry.type = NodeType::Folder;
          break;
        case DT_LNK:
          entry.type = NodeType::Link;
          break;
        case DT_UNKNOWN:
          entry.type = fstatat(fd_, e.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? TypeOf(st.st_mode) : NodeType::Other;
          break;
        default:
          entry.type = NodeType::Other;
      }
      // A target that cannot be reached for whatever reason, a loop of links included, counts as
      // Missing and does not fail the listing.
      if (entry.type == NodeType::Link)
        entry.target = fstatat(fd_, e.d_name, &st, 0) == 0 ? TypeOf(st.st_mode) : NodeType::Missing;
      names.push_back(entry.name);
      entries.push_back(std::move(entry));
    });
    // Only a listing that ran to its end is handed on: one that broke off lacks names that do
    // exist. After a failure `entries` holds what was read until then.
    if (s.ok()) fs_.names().Offer(fd_, names);
    return s;
  }

  Status OpenRead(std::string_view name, Share share, std::unique_ptr<File>& file) override {
    file.reset();
    const FoundName found = Lookup(name);
    if (!found.exists) return found.status;
    const std::string shown = Shown(found.onDisk);
    // Not blocking, so that a named pipe is refused instead of waited for.
    const int fd = openat(fd_, found.onDisk.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      struct stat st;
      // O_NOFOLLOW makes Linux say ELOOP for a link; other systems use other numbers, so the name
      // is looked at as well. `error` was saved before because fstatat overwrites errno.
      if (error == ELOOP || (fstatat(fd_, found.onDisk.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)))
        return Status(Failure::IsLink, error, shown, reason::kIsLink);
      return FromErrno(error, shown, error == ELOOP ? Failure::IsLink : FailureOf(error));
    }
    return Adopt(fd, shown, share, file);
  }

  Status OpenAppend(std::string_view name, Share share, std::unique_ptr<File>& file) override {
    file.reset();
    const FoundName found = Lookup(name);
    if (!found.exists) return found.status;
    const std::string shown = Shown(found.onDisk);
    // O_NONBLOCK again keeps the open from waiting: a pipe that nobody reads gives ENXIO, which
    // FailureOf turns into NotAFile, as it does EISDIR for a folder.
    const int fd = openat(fd_, found.onDisk.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      if (error == ELOOP) return Status(Failure::IsLink, error, shown, reason::kIsLink);
      return FromErrno(error, shown);
    }
    return Adopt(fd, shown, share, file);
  }

  Status CreateNew(std::string_view name, Share share, std::unique_ptr<File>& file) override {
    file.reset();
    const FoundName found = Lookup(name);
    const std::string shown = Shown(found.onDisk);
    if (found.exists) return FromErrno(EEXIST, shown);  // also in another letter case
    // Only NotFound says that the name is free. An ambiguous name or a failed search ends here,
    // before anything is created.
    if (found.status.failure() != Failure::NotFound) return found.status;
    // O_EXCL refuses a file of this spelling that appeared after the lookup, so an existing one is
    // never opened or cut short. The host takes the umask off 0666.
    const int fd = openat(fd_, found.onDisk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return FromErrno(errno, shown);
    Status locked = TakeShareLock(fd, share, shown);
    if (!locked.ok()) {
      // Someone opened our new file before we could lock it: it is ours to take back.
      unlinkat(fd_, found.onDisk.c_str(), 0);
      close(fd);
      return locked;
    }
    fs_.names().Added(fd_, found.onDisk);
    file = std::make_unique<PosixFile>(fd, shown, fs_.options());
    return Status();
  }

  Status CreateUnnamed(std::unique_ptr<File>& file) override {
    file.reset();
    const std::string shown = path_ + " (unnamed file)";
#if defined(__linux__) && defined(O_TMPFILE)
    if (fs_.options().noUnnamedFiles) return Own(Failure::Unsupported, shown, "no unnamed files here");
    // O_EXCL is left out on purpose here: together with O_TMPFILE it would forbid the linkat by
    // which GiveName names the file.
    const int fd = openat(fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      // O_TMPFILE contains the bit of O_DIRECTORY, so a kernel that does not know it sees a folder
      // opened for writing and answers EISDIR.
      if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT)
        return Status(Failure::Unsupported, error, shown, SystemText(error));
      return FromErrno(error, shown);
    }
    file = std::make_unique<PosixFile>(fd, shown, fs_.options());
    return Status();
#else
    return Own(Failure::Unsupported, shown, "no unnamed files here");
#endif
  }

  // `unnamed` must be an open PosixFile: the cast below is unchecked, and the file is reached
  // through its descriptor number. The descriptor has to stay open until the name is given, since
  // a file without a name goes with its last descriptor.
  Status GiveName(File& unnamed, std::string_view name) override {
    const FoundName found = Lookup(name);
    const std::string shown = Shown(found.onDisk);
    if (found.exists) return FromErrno(EEXIST, shown);
    if (found.status.failure() != Failure::NotFound) return found.status;
#if defined(__linux__)
    // Through /proc: naming a descriptor directly needs a capability that
    // the runs of sysops do not have.
    const std::string self = "/proc/self/fd/" + std::to_string(static_cast<PosixFile&>(unnamed).fd());
    // The entry under /proc is itself a link; AT_SYMLINK_FOLLOW makes linkat name the file behind
    // it. An existing name is refused, not replaced.
    if (linkat(AT_FDCWD, self.c_str(), fd_, found.onDisk.c_str(), AT_SYMLINK_FOLLOW) != 0)
      return FromErrno(errno, shown);
    fs_.names().Added(fd_, found.onDisk);
    return Status();
#else
    (void)unnamed;
    return Own(Failure::Unsupported, shown, "no unnamed files here");
#endif
  }

  Status Rename(std::string_view from, std::string_view to) override {
    const FoundName source = Lookup(from);
    if (!source.exists) return source.status;
    const FoundName target = Lookup(to);
    const std::string shownTarget = Shown(target.onDisk);
    // A change of letter case alone is refused too: with FILE.TXT on disk, `to` as file.txt finds
    // that same file.
    if (target.exists) return FromErrno(EEXIST, shownTarget);
    if (target.status.failure() != Failure::NotFound) return target.status;
    Status s = RenameNoReplace(source.onDisk, target.onDisk);
    if (!s.ok()) return s;
    fs_.names().Removed(fd_, source.onDisk);
    fs_.names().Added(fd_, target.onDisk);
    return Status();
  }

  Status Replace(std::string_view from, std::string_view to) override {
    const FoundName source = Lookup(from);
    if (!source.exists) return source.status;
    const FoundName target = Lookup(to);
    if (!target.exists && target.status.failure() != Failure::NotFound) return target.status;
    // The spelling on disk is the target, so no twin arises: replacing users.dat where USERS.DAT
    // stands puts the new file under USERS.DAT. A missing target is fine, and the source simply
    // takes the name.
    if (renameat(fd_, source.onDisk.c_str(), fd_, target.onDisk.c_str()) != 0)
      return FromErrno(errno, Shown(source.onDisk));
    // Removed before Added: if both names lead to the same entry, the rename changes nothing and
    // the name must still be on record afterwards.
    fs_.names().Removed(fd_, source.onDisk);
    fs_.names().Added(fd_, target.onDisk);
    return Status();
  }

  Status Exchange(std::string_view a, std::string_view b) override {
    const FoundName first = Lookup(a);
    if (!first.exists) return first.status;
    const FoundName second = Lookup(b);
    if (!second.exists) return second.status;
    const std::string shown = Shown(first.onDisk);
#if defined(__linux__) && defined(SYS_renameat2)
    if (fs_.options().noExchange) return Own(Failure::Unsupported, shown, reason::kNoExchange);
    constexpr unsigned kExchange = 2;  // RENAME_EXCHANGE
    // Both names go on existing and only what they refer to changes, so the name records need no
    // word of it.
    if (syscall(SYS_renameat2, fd_, first.onDisk.c_str(), fd_, second.onDisk.c_str(), kExchange) == 0) return Status();
    const int error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
      return Status(Failure::Unsupported, error, shown, reason::kNoExchange);
    return FromErrno(error, shown);
#else
    return Own(Failure::Unsupported, shown, reason::kNoExchange);
#endif
  }

  Status Link(std::string_view existing, std::string_view name) override {
    const FoundName source = Lookup(existing);
    if (!source.exists) return source.status;
    const FoundName target = Lookup(name);
    const std::string shown = Shown(target.onDisk);
    if (target.exists) return FromErrno(EEXIST, shown);
    if (target.status.failure() != Failure::NotFound) return target.status;
    // Asked after the lookups, so an existing name is reported as Exists even where links are
    // unsupported.
    if (fs_.options().noHardLinks) return Own(Failure::Unsupported, shown, reason::kNoLinks);
    if (linkat(fd_, source.onDisk.c_str(), fd_, target.onDisk.c_str(), 0) != 0) {
      const int error = errno;
      if (NoLinksHere(error)) return Status(Failure::Unsupported, error, shown, SystemText(error));
      return FromErrno(error, shown);
    }
    fs_.names().Added(fd_, target.onDisk);
    return Status();
  }

  Status Delete(std::string_view name) override {
    const FoundName found = Lookup(name);
    if (!found.exists) return found.status;
    const std::string shown = Shown(found.onDisk);
    // unlinkat without AT_REMOVEDIR never removes a folder.
    if (unlinkat(fd_, found.onDisk.c_str(), 0) != 0) {
      const int error = errno;
      return FromErrno(error, shown, error == EISDIR || error == EPERM ? IsFolderFailure(found.onDisk, error) : FailureOf(error));
    }
    fs_.names().Removed(fd_, found.onDisk);
    return Status();
  }

  Status WrittenByAnother(std::string_view name, bool& written) override {
    written = false;
    const FoundName found = Lookup(name);
    if (!found.exists) return found.status;
    const std::string shown = Shown(found.onDisk);
#if defined(__linux__) && defined(F_SETLEASE)
    if (fs_.options().noLeases) return Own(Failure::Unsupported, shown, reason::kNoLeases);
    const int fd = openat(fd_, found.onDisk.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno, shown);
    IgnoreLeaseBreaks();
    Status s;
    // A read lease is granted only while nobody has the file open for writing, so asking for one
    // and giving it back at once is the test. A writer in this same process counts as well. The
    // answer holds for that moment only; DeleteUnlessWritten keeps the lease over the deletion.
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
      fcntl(fd, F_SETLEASE, F_UNLCK);
    else if (errno == EAGAIN || errno == EWOULDBLOCK)
      written = true;
    else
      s = Status(Failure::Unsupported, errno, shown, SystemText(errno));
    close(fd);
    return s;
#else
    return Own(Failure::Unsupported, shown, reason::kNoLeases);
#endif
  }

  Status DeleteUnlessWritten(std::string_view name) override {
#if defined(__linux__) && defined(F_SETLEASE)
    const FoundName found = Lookup(name);
    if (!found.exists) return found.status;
    // Without leases, or when the file cannot be opened for reading, the descriptor is -1 and the
    // plain Delete at the end decides and reports any error of its own.
    const int fd = fs_.options().noLeases
                       ? -1
                       : openat(fd_, found.onDisk.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      IgnoreLeaseBreaks();
      // A read lease is refused while anyone holds the file open for writing;
      // held, it keeps new writers waiting until the name is gone.
      if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        // The lease is given back only after the name is gone; released earlier, a waiting writer
        // could open the file just before its deletion.
        const Status removed = Delete(name);
        fcntl(fd, F_SETLEASE, F_UNLCK);
        close(fd);
        return removed;
      }
      // Kept before close, which may set errno itself.
      const int error = errno;
      close(fd);
      if (error == EAGAIN || error == EWOULDBLOCK)
        return Status(Failure::Busy, error, Shown(found.onDisk), reason::kHeldForWriting);
      // EPERM (another's file), EINVAL (no leases here): as a plain delete.
    }
#endif
    return Delete(name);
  }

  Status Sync() override {
    if (fsync(fd_) != 0) return FromErrno(errno, path_);
    return Status();
  }

 private:
  // When nothing matches, `exists` is false, `status` says why, and for NotFound `onDisk` is the
  // name that the creating calls use for the new entry.
  FoundName Lookup(std::string_view name) { return FindName(fs_.names(), fd_, path_, name); }
  std::string Shown(const std::string& name) const { return JoinHost(path_, name); }

  // Linux says EPERM for unlinking a folder; so do some for a denied unlink.
  Failure IsFolderFailure(const std::string& name, int error) {
    struct stat st;
    if (fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) return Failure::NotAFile;
    return FailureOf(error);
  }

  // The errors of a file system that has no hard links, or forbids them here.
  static bool NoLinksHere(int error) {
    return error == EPERM || error == EXDEV || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
  }

  // A rename that never replaces, atomically where the file system allows it.
  Status RenameNoReplace(const std::string& from, const std::string& to) {
    // Three ways, tried in turn: a rename that the kernel refuses when the target exists, a second
    // link followed by removing the old name, and last a look followed by a plain rename.
    const std::string shown = Shown(to);
#if defined(__linux__) && defined(SYS_renameat2)
    if (!fs_.options().noRenameNoReplace) {
      constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
      if (syscall(SYS_renameat2, fd_, from.c_str(), fd_, to.c_str(), kNoReplace) == 0) return Status();
      // Only an unknown flag or call leads on to the next way. Any other error is the answer,
      // above all EEXIST for a target that is there.
      if (errno != EINVAL && errno != ENOSYS) return FromErrno(errno, shown);
    }
#endif
    // A second name fails when the new one exists; then the old name goes.
    if (!fs_.options().noHardLinks && linkat(fd_, from.c_str(), fd_, to.c_str(), 0) == 0) {
      // For a moment both names stand. If the old one cannot be removed, the new one is taken
      // back, so that a failure leaves the file under its old name.
      if (unlinkat(fd_, from.c_str(), 0) == 0) return Status();
      const int error = errno;
      unlinkat(fd_, to.c_str(), 0);
      return FromErrno(error, Shown(from));
    }
    // errno is still that of linkat here; with links switched off linkat was not called, and the
    // first test keeps errno from being read.
    if (!fs_.options().noHardLinks && !NoLinksHere(errno)) return FromErrno(errno, shown);
    // No links here (some foreign file systems): look, then rename.
    struct stat st;
    // The name itself is looked at, so a dangling link also counts as an existing target.
    if (fstatat(fd_, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return FromErrno(EEXIST, shown);
    if (errno != ENOENT) return FromErrno(errno, shown);
    if (renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) return FromErrno(errno, Shown(from));
    return Status();
  }

public:
  // A descriptor just opened for reading: a regular file, with its share lock.
  Status Adopt(int fd, const std::string& shown, Share share, std::unique_ptr<File>& file) {
    // Takes `fd` over: each failure closes it, and on success the PosixFile owns it. The type is
    // read from the descriptor, not from the name, so it is that of the very file opened.
    struct stat st;
    if (fstat(fd, &st) != 0) {
      const int error = errno;
      close(fd);
      return FromErrno(error, shown);
    }
    if (!S_ISREG(st.st_mode)) {
      close(fd);
      return Own(Failure::NotAFile, shown, S_ISDIR(st.st_mode) ? "a folder, not a file" : reason::kNotAFile);
    }
    // O_NONBLOCK served the open alone. If clearing it fails the file is used as it is, as the
    // flag hardly matters for a regular file.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    Status locked = TakeShareLock(fd, share, shown);
    if (!locked.ok()) {
      close(fd);
      return locked;
    }
    file = std::make_unique<PosixFile>(fd, shown, fs_.options());
    return Status();
  }

private:
  PosixFileSystem& fs_;
  int fd_;
  std::string path_;
};

}  // namespace

Status PosixFileSystem::OpenRead(const std::string& path, Share share, std::unique_ptr<File>& file) {
  file.reset();
  WalkedPath w = WalkToLast(names_, path);
  if (!w.status.ok()) return w.status;
  // Owns `w.folderFd` from here on, so that every return below closes it; that is why it comes
  // before the test of the last name.
  PosixFolder folder(*this, w.folderFd, w.folderPath);
  if (!w.last.exists) return w.last.status;
  const std::string shown = JoinHost(w.folderPath, w.last.onDisk);
  // A configuration file may well be a link: it is followed.
  const int fd = openat(w.folderFd, w.last.onDisk.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno, shown);
  return folder.Adopt(fd, shown, share, file);
}

Status PosixFileSystem::OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  WalkedPath w = WalkToLast(names_, path);
  if (!w.status.ok()) return w.status;
  // Not used by name: it closes the walked folder's descriptor on every way out.
  PosixFolder parent(*this, w.folderFd, w.folderPath);
  // A last name of "." is the walked folder itself: /data is shown as /data, not as /data/.
  const std::string shown = w.last.onDisk == "." ? w.folderPath : JoinHost(w.folderPath, w.last.onDisk);
  if (!w.last.exists) {
    if (w.last.status.failure() == Failure::NotFound) return Own(Failure::NotFound, shown, reason::kNoFolder);
    return w.last.status;
  }
  // O_DIRECTORY refuses everything but a folder; without O_NOFOLLOW a link to a folder is
  // followed.
  const int fd = openat(w.folderFd, w.last.onDisk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // FailureOf would say NotFound as well; the branch is there for the reason, which names a
    // missing folder instead of the system's text.
    if (error == ENOTDIR) return Status(Failure::NotFound, error, shown, reason::kNoFolder);
    return FromErrno(error, shown);
  }
  folder = std::make_unique<PosixFolder>(*this, fd, shown);
  return Status();
}

std::string PosixFileSystem::HostPath(const std::string& path) { return HostPathOf(names_, path); }

}  // namespace platform::posix
