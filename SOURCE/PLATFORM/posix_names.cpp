/*
 * Resolves DOS-style paths to names on disk, one name at a time, against open folder descriptors.
 * The exact spelling is tried first; when it is missing, the lookup asks a table of case-folded
 * names, kept per folder under its device and inode. A remembered folder is used only while its
 * modification time equals the stored one, otherwise it is read again. Code that creates or
 * deletes a name reports it afterwards, so that the stored time includes that change. One mutex
 * guards the table and is not held while a folder is being listed.
 */
#include "posix_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dos_name.h"
#include "posix_errors.h"
#include "posix_stat.h"

namespace platform::posix {
namespace {

std::string Fold(std::string_view name) { return UpperCasedAZ(name); }

bool HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
         path[1] == ':';
}

std::string Ambiguity(std::string_view name, const std::vector<std::string>& matches) {
  std::string out = std::string(reason::kAmbiguous) + ": ";
  // Sorted, so that the message does not depend on the order in which the folder lists its
  // entries.
  std::vector<std::string> sorted = matches;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) out += (i ? ", " : "") + sorted[i];
  (void)name;
  return out;
}

// The buffer doubles from 4096 bytes while getcwd finds it too small. At 1 MiB it still doubles
// once more, so 2 MiB is the last size tried before "." is returned.
std::string CurrentFolder() {
  std::string buffer(4096, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return std::string(buffer.c_str());
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

// Entries are visited as they are read, so `visit` may already have run for some of them when a
// failure is returned.
Status ForEachInFolder(int dirFd, const std::string& folderPath, const std::function<void(const dirent&)>& visit) {
  // A second descriptor, so that the walk leaves the caller's where it was.
  const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno, folderPath);
  DIR* dir = fdopendir(fd);
  if (!dir) {
    // Saved first, because close() may change errno.
    const int error = errno;
    close(fd);
    return FromErrno(error, folderPath);
  }
  Status status;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, and
    // `visit` may have left a value in it.
    errno = 0;
    const dirent* e = readdir(dir);
    if (!e) {
      if (errno != 0) status = FromErrno(errno, folderPath);
      break;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    visit(*e);
  }
  // Closes `fd` too, which the stream has owned since fdopendir succeeded.
  closedir(dir);
  return status;
}

bool FolderNames::KeyOf(int dirFd, Key& key, int64_t& mtimeNs) {
  struct stat st;
  if (fstat(dirFd, &st) != 0) return false;
  key = Key(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
  mtimeNs = ModificationNs(st);
  return true;
}

// A spelling is kept once: a second copy would make FindName take a single file for an ambiguous
// name.
void FolderNames::Insert(Names& names, const std::string& name) {
  std::vector<std::string>& same = names.byFolded[Fold(name)];
  if (std::find(same.begin(), same.end(), name) == same.end()) same.push_back(name);
}

std::vector<std::string> FolderNames::Matches(int dirFd, const std::string& folderPath, std::string_view name) {
  Key key;
  int64_t mtimeNs = 0;
  if (!KeyOf(dirFd, key, mtimeNs)) return {};
  const std::string folded = Fold(name);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = folders_.find(key);
    // Only while the folder is as we left it: a name that someone else has
    // removed, or spelt a second way, must not be taken from what we knew.
    if (it != folders_.end() && it->second.mtimeNs == mtimeNs) {
      auto found = it->second.byFolded.find(folded);
      if (found != it->second.byFolded.end()) return found->second;
      return {};
    }
  }
  // Not read yet, or changed since by someone else: read it now. A folder
  // that cannot be listed counts as holding no other spelling.
  Names names;
  // This time was taken before the listing. If a change during the listing moves the folder's
  // time, the stored one no longer matches and the next lookup reads again.
  names.mtimeNs = mtimeNs;
  ForEachInFolder(dirFd, folderPath, [&](const dirent& e) { Insert(names, e.d_name); });
  std::vector<std::string> out;
  auto found = names.byFolded.find(folded);
  if (found != names.byFolded.end()) out = found->second;
  std::lock_guard<std::mutex> hold(mutex_);
  folders_[key] = std::move(names);
  return out;
}

// Call it after the name is created. A folder not yet known stays unknown, since an entry holding
// just this name would pass for a complete listing.
void FolderNames::Added(int dirFd, const std::string& name) {
  Key key;
  int64_t mtimeNs = 0;
  if (!KeyOf(dirFd, key, mtimeNs)) return;
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = folders_.find(key);
  if (it == folders_.end()) return;
  Insert(it->second, name);
  it->second.mtimeNs = mtimeNs;
}

void FolderNames::Removed(int dirFd, const std::string& name) {
  Key key;
  int64_t mtimeNs = 0;
  if (!KeyOf(dirFd, key, mtimeNs)) return;
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = folders_.find(key);
  if (it == folders_.end()) return;
  it->second.mtimeNs = mtimeNs;
  auto same = it->second.byFolded.find(Fold(name));
  if (same == it->second.byFolded.end()) return;
  std::vector<std::string>& v = same->second;
  // Only this exact spelling goes: with "A.TXT" and "a.txt" known, removing "a.txt" leaves
  // "A.TXT", which is then no longer ambiguous.
  v.erase(std::remove(v.begin(), v.end(), name), v.end());
  if (v.empty()) it->second.byFolded.erase(same);
}

// Replaces whatever was known of the folder and, unlike Added, also starts an entry for a new one.
// A name left out of `listed` counts as absent until the folder is read again.
void FolderNames::Offer(int dirFd, const std::vector<std::string>& listed) {
  Key key;
  int64_t mtimeNs = 0;
  if (!KeyOf(dirFd, key, mtimeNs)) return;
  Names names;
  names.mtimeNs = mtimeNs;
  for (const std::string& n : listed) Insert(names, n);
  std::lock_guard<std::mutex> hold(mutex_);
  folders_[key] = std::move(names);
}

void FolderNames::Reset() {
  std::lock_guard<std::mutex> hold(mutex_);
  folders_.clear();
}

// Only the host's separator is refused; a backslash passes as an ordinary character.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\0') return false;
  return true;
}

FoundName FindName(FolderNames& names, int dirFd, const std::string& folderPath, std::string_view name) {
  FoundName r;
  r.onDisk = std::string(name);
  const std::string shown = JoinHost(folderPath, r.onDisk);
  if (!IsPlainName(name)) {
    r.status = Own(Failure::NotFound, shown, "not a name of one file");
    return r;
  }
  struct stat st;
  // An exact match wins over other spellings: with "README" and "readme" on disk, "readme" is
  // found but "ReadMe" is ambiguous. Links are not followed, so one that points nowhere still
  // exists as a name.
  if (fstatat(dirFd, r.onDisk.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {  // the exact spelling first
    r.exists = true;
    return r;
  }
  if (errno != ENOENT) {
    r.status = FromErrno(errno, shown);
    return r;
  }
  std::vector<std::string> matches = names.Matches(dirFd, folderPath, name);
  if (matches.size() > 1) {
    r.status = Own(Failure::Ambiguous, shown, Ambiguity(name, matches));
    return r;
  }
  if (matches.size() == 1) {
    r.onDisk = std::move(matches[0]);
    r.exists = true;
    return r;
  }
  r.status = FromErrno(ENOENT, shown);
  return r;
}

// One folder descriptor is held at a time: each step opens the next folder and closes the one
// before. Success hands the last one to the caller, and failure leaves none open. A missing last
// name is reported in `last`, not in the walk's own status, so a caller can still create it there.
WalkedPath WalkToLast(FolderNames& names, std::string_view dosPath) {
  WalkedPath w;
  // A NUL would cut the name short in the system calls and reach a different file.
  if (dosPath.empty() || dosPath.find('\0') != std::string_view::npos) {
    w.status = Own(Failure::NotFound, std::string(dosPath), "no such file or folder");
    return w;
  }
  if (HasDriveLetter(dosPath)) {
    w.status = Own(Failure::NotFound, std::string(dosPath), "a drive letter has no meaning on this system");
    return w;
  }
  const bool absolute = IsSeparator(dosPath[0]);
  std::string folderPath = absolute ? "/" : CurrentFolder();
  int fd = open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    w.status = FromErrno(errno, folderPath);
    return w;
  }
  std::vector<std::string_view> parts = SplitNames(dosPath);
  if (parts.empty()) parts.push_back(".");  // the root itself
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    FoundName found;
    // FindName refuses these two, so they bypass it and are left to openat.
    if (parts[i] == "." || parts[i] == "..") {
      found.onDisk = std::string(parts[i]);
      found.exists = true;
    } else {
      found = FindName(names, fd, folderPath, parts[i]);
    }
    if (last) {
      w.folderFd = fd;
      w.folderPath = folderPath;
      w.last = std::move(found);
      return w;
    }
    if (!found.exists) {
      close(fd);
      // Only a missing name is "no such folder"; a folder that may not be
      // searched, or an ambiguous name, says so.
      w.status = found.status.failure() == Failure::NotFound
                     ? Own(Failure::NotFound, JoinHost(folderPath, found.onDisk), reason::kNoFolder)
                     : found.status;
      return w;
    }
    const int next = openat(fd, found.onDisk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = errno;
    close(fd);
    const std::string nextPath = found.onDisk == "." ? folderPath : JoinHost(folderPath, found.onDisk);
    if (next < 0) {
      w.status = error == ENOENT || error == ENOTDIR ? Own(Failure::NotFound, nextPath, reason::kNoFolder)
                                                      : FromErrno(error, nextPath);
      return w;
    }
    fd = next;
    folderPath = nextPath;
  }
  return w;  // not reached
}

// Once a name is missing or is not a folder, `fd` is -1 and the remaining names are appended
// unchecked. From /home with only "sub" there, "SUB\NEW\X" becomes "/home/sub/NEW/X". A ".." stays
// in the text.
std::string HostPathOf(FolderNames& names, std::string_view dosPath) {
  if (HasDriveLetter(dosPath)) return std::string(dosPath);  // names nothing here: shown as given
  const bool absolute = !dosPath.empty() && IsSeparator(dosPath[0]);
  std::string out = absolute ? std::string() : CurrentFolder();
  // The root is held as an empty string, so that adding "/" and a name does not give "//"; the
  // return turns it back into "/".
  if (out == "/") out.clear();
  int fd = open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::string_view part : SplitNames(dosPath)) {
    std::string name(part);
    if (fd >= 0) {
      bool there = true;
      if (name != "." && name != "..") {
        const FoundName found = FindName(names, fd, out.empty() ? "/" : out, name);
        there = found.exists;
        if (there) name = found.onDisk;
      }
      const int next = there ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
      close(fd);
      fd = next;
    }
    if (name == ".") continue;
    out += "/" + name;
  }
  if (fd >= 0) close(fd);
  return out.empty() ? "/" : out;
}

}  // namespace platform::posix
