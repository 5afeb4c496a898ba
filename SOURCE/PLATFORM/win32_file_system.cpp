#include "win32_file_system.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "dos_name.h"
#include "win32_errors.h"

namespace platform::win32 {
namespace {

// One call moves at most this much: ReadFile and WriteFile count in DWORDs.
constexpr size_t kMaxTransfer = size_t{1} << 30;
constexpr int64_t kTicksFrom1601To1970 = 116444736000000000LL;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// From this length on a path goes to the system in its "\\?\" form, which
// has no MAX_PATH limit (a folder path must leave room for an 8.3 name).
constexpr size_t kLongPath = 248;
// The Windows 10 class; older headers leave it out of the enumeration.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr const char* kIsFolder = "a folder, not a file";
constexpr const char* kNoUnnamed = "no unnamed files here";
constexpr const char* kNotAName = "not a name of one file";

// A handle that closes itself.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  HANDLE Release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
  void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (valid()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_;
};

// A lock of ours for the few tables below, which any thread may reach.
class Guard {
 public:
  explicit Guard(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~Guard() { ReleaseSRWLockExclusive(&lock_); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  SRWLOCK& lock_;
};

struct Identity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const BY_HANDLE_FILE_INFORMATION& f) {
  return Identity{f.dwVolumeSerialNumber, (static_cast<uint64_t>(f.nFileIndexHigh) << 32) | f.nFileIndexLow};
}

FileInfo InfoOf(const BY_HANDLE_FILE_INFORMATION& f) {
  // From 100 ns steps since 1601 to nanoseconds since 1970, which fit 64 bits.
  const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(f.ftLastWriteTime.dwHighDateTime) << 32) |
                                             f.ftLastWriteTime.dwLowDateTime);
  FileInfo info;
  info.type = (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? NodeType::Folder : NodeType::File;
  const Identity id = IdentityOf(f);
  info.device = id.volume;
  info.inode = id.index;
  info.size = (static_cast<uint64_t>(f.nFileSizeHigh) << 32) | f.nFileSizeLow;
  info.mtimeNs = (ticks - kTicksFrom1601To1970) * 100;
  return info;
}

DWORD ShareOf(Share share) {
  switch (share) {
    case Share::DenyReadWrite:
      return 0;
    case Share::DenyWrite:
      return FILE_SHARE_READ;
    case Share::DenyNone:
      break;
  }
  return FILE_SHARE_READ | FILE_SHARE_WRITE;
}

// --- paths -------------------------------------------------------------------

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  if (IsSeparator(folder.back())) return folder + name;
  return folder + L"\\" + name;
}

std::string JoinShown(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (!out.empty() && out.back() != '\\') out += '\\';
  out.append(name);
  return out;
}

size_t SkipNames(const std::wstring& p, size_t i, int n) {
  for (int k = 0; k < n && i < p.size(); ++k) {
    while (i < p.size() && !IsSeparator(p[i])) ++i;
    if (i < p.size()) ++i;
  }
  return i;
}

// The root of a full path: "C:\", "\\server\share\", and their "\\?\" forms.
size_t RootLength(const std::wstring& p) {
  size_t i = 0;
  const bool device = p.size() >= 4 && IsSeparator(p[0]) && IsSeparator(p[1]) && (p[2] == L'?' || p[2] == L'.') &&
                      IsSeparator(p[3]);
  if (device) {
    i = 4;
    if (p.size() >= i + 4 && (p[i] == L'U' || p[i] == L'u') && (p[i + 1] == L'N' || p[i + 1] == L'n') &&
        (p[i + 2] == L'C' || p[i + 2] == L'c') && IsSeparator(p[i + 3]))
      return SkipNames(p, i + 4, 2);
  }
  if (p.size() >= i + 2 && p[i + 1] == L':') {
    i += 2;
    if (i < p.size() && IsSeparator(p[i])) ++i;
    return i;
  }
  if (device) return SkipNames(p, i, 1);
  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) return SkipNames(p, 2, 2);
  return !p.empty() && IsSeparator(p[0]) ? 1 : 0;
}

// The absolute path, "." and ".." resolved, with "\" throughout and no
// separator at the end but the root's.
bool FullPath(const std::wstring& given, std::wstring& full) {
  full.clear();
  if (given.empty()) return false;
  DWORD need = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  for (int tries = 0; tries < 3 && need > 0; ++tries) {
    full.assign(need, L'\0');
    const DWORD got = GetFullPathNameW(given.c_str(), need, full.data(), nullptr);
    if (got == 0) break;
    if (got < need) {
      full.resize(got);
      const size_t root = RootLength(full);
      while (full.size() > root && IsSeparator(full.back())) full.pop_back();
      return true;
    }
    need = got;  // the current folder changed in between
  }
  full.clear();
  return false;
}

// The "\\?\" form of any full path: no name in it is changed, not even one
// that ends in a blank or a dot.
std::wstring Verbatim(const std::wstring& full) {
  if (full.size() >= 4 && IsSeparator(full[0]) && IsSeparator(full[1]) && (full[2] == L'?' || full[2] == L'.'))
    return full;
  if (full.size() >= 2 && full[1] == L':') return L"\\\\?\\" + full;
  if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) return L"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

// A full path as the system takes it: long ones in the "\\?\" form.
std::wstring ForSystem(const std::wstring& full) { return full.size() < kLongPath ? full : Verbatim(full); }

// A path as the programs built it, as the system takes it.
std::wstring SystemPathOf(const std::wstring& given) {
  std::wstring full;
  if (!FullPath(given, full) || full.size() < kLongPath) return given;
  return ForSystem(full);
}

// The names of a full path that exist as spelt on disk, the rest as given.
std::wstring SpeltOnDisk(const std::wstring& full) {
  const size_t root = RootLength(full);
  std::wstring out = full.substr(0, root);
  if (out.size() >= 2 && out[1] == L':' && out[0] >= L'a' && out[0] <= L'z') out[0] = static_cast<wchar_t>(out[0] - 0x20);
  bool there = true;
  size_t i = root;
  while (i < full.size()) {
    size_t j = i;
    while (j < full.size() && !IsSeparator(full[j])) ++j;
    std::wstring name = full.substr(i, j - i);
    i = j < full.size() ? j + 1 : j;
    if (name.empty()) continue;
    if (there && name.find_first_of(L"*?") == std::wstring::npos) {
      WIN32_FIND_DATAW found;
      const HANDLE h = FindFirstFileExW(Verbatim(Join(out, name)).c_str(), FindExInfoBasic, &found,
                                        FindExSearchNameMatch, nullptr, 0);
      if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        name = found.cFileName;
      } else {
        there = false;
      }
    }
    out = Join(out, name);
  }
  return out;
}

// A name that may stand in a folder: one name, no stream, no wildcard.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '\0' || std::strchr("\\/:*?\"<>|", c) != nullptr) return false;
  return true;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// --- what a handle is ----------------------------------------------------------

bool IsLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// A symbolic link or a mount point, opened as itself. Other reparse points
// (deduplicated files, cloud files) are files like any other.
bool IsLinkOpen(HANDLE h, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return true;  // cannot tell: refused
  return IsLinkTag(tag.ReparseTag);
}

// A regular file on a disk: not a folder, not a device such as NUL or CON.
Status CheckRegular(HANDLE h, const std::string& shown, BY_HANDLE_FILE_INFORMATION& f) {
  if (GetFileType(h) != FILE_TYPE_DISK) return Own(Failure::NotAFile, shown, reason::kNotAFile);
  if (!GetFileInformationByHandle(h, &f)) return FromError(GetLastError(), shown);
  if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Own(Failure::NotAFile, shown, kIsFolder);
  return Status();
}

Status StatPath(const std::wstring& path, const std::string& shown, bool follow, FileInfo& info) {
  info = FileInfo();
  // Attributes only: this open conflicts with no sharing mode.
  Handle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
  if (!h.valid()) return FromError(GetLastError(), shown);
  if (GetFileType(h.get()) != FILE_TYPE_DISK) {
    info.type = NodeType::Other;
    return Status();
  }
  BY_HANDLE_FILE_INFORMATION f;
  if (!GetFileInformationByHandle(h.get(), &f)) return FromError(GetLastError(), shown);
  info = InfoOf(f);
  if (!follow && IsLinkOpen(h.get(), f.dwFileAttributes)) info.type = NodeType::Link;
  return Status();
}

// What a link leads to; Missing when it leads nowhere.
NodeType TypeThrough(const std::wstring& path) {
  FileInfo info;
  return StatPath(path, std::string(), true, info).ok() ? info.type : NodeType::Missing;
}

// --- files ---------------------------------------------------------------------

class Win32File;

// The files of areas that this process holds open. A rename that replaces a
// file is refused while the file is open, even where every open of it shares
// deleting (the old list that we hold, for one): Replace closes ours for the
// moment of the rename and opens them again by their identity.
class OpenFiles {
 public:
  void Add(Win32File* file) {
    Guard hold(lock_);
    files_.push_back(file);
  }
  void Remove(Win32File* file) {
    Guard hold(lock_);
    for (size_t i = 0; i < files_.size(); ++i)
      if (files_[i] == file) {
        files_[i] = files_.back();
        files_.pop_back();
        return;
      }
  }
  // `visit` with the open files of `id`, which stay registered meanwhile.
  template <typename Visit>
  void With(const Identity& id, Visit visit);

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<Win32File*> files_;
};

OpenFiles& Registered() {
  static OpenFiles files;
  return files;
}

class Win32File final : public File {
 public:
  // `inArea`: a file of an area folder, which a Replace may close for a moment.
  Win32File(HANDLE h, std::string path, DWORD access, DWORD share, const Identity& id, bool inArea)
      : h_(h), path_(std::move(path)), access_(access), share_(share), id_(id), inArea_(inArea) {
    if (inArea_) Registered().Add(this);
  }
  ~Win32File() override { Close(); }

  const Identity& identity() const { return id_; }

  Status Read(uint8_t* data, size_t n, size_t& got) override {
    got = 0;
    Status s = Usable();
    if (!s.ok()) return s;
    DWORD read = 0;
    if (!ReadFile(h_, data, static_cast<DWORD>(n < kMaxTransfer ? n : kMaxTransfer), &read, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) return Status();
      return FromError(error, path_);
    }
    got = read;
    return Status();
  }

  Status ReadAt(uint64_t offset, uint8_t* data, size_t n, size_t& got) override {
    got = 0;
    Status s = Usable();
    if (!s.ok()) return s;
    // A read at an offset moves the position of a synchronous handle: it is put back.
    LARGE_INTEGER zero{}, at{};
    if (!SetFilePointerEx(h_, zero, &at, FILE_CURRENT)) return FromError(GetLastError(), path_);
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    const bool ok = ReadFile(h_, data, static_cast<DWORD>(n < kMaxTransfer ? n : kMaxTransfer), &read, &where) != 0;
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    SetFilePointerEx(h_, at, nullptr, FILE_BEGIN);
    if (!ok && error != ERROR_HANDLE_EOF) return FromError(error, path_);
    got = ok ? read : 0;
    return Status();
  }

  Status Write(const uint8_t* data, size_t n) override {
    Status s = Usable();
    if (!s.ok()) return s;
    while (n > 0) {
      DWORD put = 0;
      if (!WriteFile(h_, data, static_cast<DWORD>(n < kMaxTransfer ? n : kMaxTransfer), &put, nullptr))
        return FromError(GetLastError(), path_);
      if (put == 0) return FromError(ERROR_DISK_FULL, path_);
      data += put;
      n -= put;
    }
    return Status();
  }

  // Offsets of all ones ask the system for the end of the file, wherever
  // another program's appends have put it.
  Status Append(const uint8_t* data, size_t n) override {
    Status s = Usable();
    if (!s.ok()) return s;
    while (n > 0) {
      OVERLAPPED end{};
      end.Offset = 0xFFFFFFFF;
      end.OffsetHigh = 0xFFFFFFFF;
      DWORD put = 0;
      if (!WriteFile(h_, data, static_cast<DWORD>(n < kMaxTransfer ? n : kMaxTransfer), &put, &end))
        return FromError(GetLastError(), path_);
      if (put == 0) return FromError(ERROR_DISK_FULL, path_);
      data += put;
      n -= put;
    }
    return Status();
  }

  Status Sync() override {
    Status s = Usable();
    if (!s.ok()) return s;
    if (!FlushFileBuffers(h_)) return FromError(GetLastError(), path_);
    return Status();
  }

  Status Close() override {
    if (closed_) return closeStatus_;
    closed_ = true;
    if (inArea_) Registered().Remove(this);
    if (h_ != INVALID_HANDLE_VALUE && !CloseHandle(h_)) closeStatus_ = FromError(GetLastError(), path_);
    h_ = INVALID_HANDLE_VALUE;
    return closeStatus_;
  }

  Status Info(FileInfo& info) override {
    Status s = Usable();
    if (!s.ok()) return s;
    BY_HANDLE_FILE_INFORMATION f;
    if (!GetFileInformationByHandle(h_, &f)) return FromError(GetLastError(), path_);
    info = InfoOf(f);
    return Status();
  }

  // A new file takes the access rules (ACLs) of its folder, as the old list
  // did; there are no permission bits or owner to carry over.
  Status TakeOwnerAndMode(const FileInfo&) override { return Usable(); }

  // No handle can cross a replacement here (the list is opened without
  // write sharing), so nothing is recorded with the old file.
  Status GetMark(std::string_view, uint64_t&) override { return Own(Failure::Unsupported, path_, reason::kNoMarks); }
  Status SetMark(std::string_view, uint64_t) override { return Own(Failure::Unsupported, path_, reason::kNoMarks); }

  const std::string& path() const override { return path_; }

  // For a Replace over this file: closed, where it stood kept.
  void Suspend() {
    if (h_ == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h_, zero, &at_, FILE_CURRENT)) at_.QuadPart = 0;
    CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    lost_ = Own(Failure::Other, path_, "closed while a rename replaced it");
  }

  // ... and opened again by its identity, with the same access and sharing.
  // Should another program have taken it meanwhile, the file is lost to us
  // and every call says why.
  void Resume(HANDLE volumeHint) {
    if (h_ != INVALID_HANDLE_VALUE || closed_) return;
    FILE_ID_DESCRIPTOR id{};
    id.dwSize = sizeof id;
    id.Type = FileIdType;
    id.FileId.QuadPart = static_cast<LONGLONG>(id_.index);
    Handle h(OpenFileById(volumeHint, &id, access_, share_, nullptr, 0));
    if (!h.valid()) {
      lost_ = FromError(GetLastError(), path_);
      return;
    }
    BY_HANDLE_FILE_INFORMATION f;
    if (!GetFileInformationByHandle(h.get(), &f) || !(IdentityOf(f) == id_)) {
      lost_ = Own(Failure::Other, path_, reason::kChanged);
      return;
    }
    SetFilePointerEx(h.get(), at_, nullptr, FILE_BEGIN);
    h_ = h.Release();
    lost_ = Status();
  }

 private:
  Status Usable() const {
    if (closed_) return FromError(ERROR_INVALID_HANDLE, path_);
    if (h_ == INVALID_HANDLE_VALUE) return lost_;
    return Status();
  }

  HANDLE h_;
  std::string path_;
  DWORD access_;
  DWORD share_;
  Identity id_;
  bool inArea_;
  bool closed_ = false;
  Status closeStatus_;
  Status lost_;
  LARGE_INTEGER at_{};
};

template <typename Visit>
void OpenFiles::With(const Identity& id, Visit visit) {
  Guard hold(lock_);
  std::vector<Win32File*> ours;
  for (Win32File* file : files_)
    if (file->identity() == id) ours.push_back(file);
  visit(ours);
}

// --- folder locks --------------------------------------------------------------

// The folder locks this process holds. A mutex is recursive for the thread
// that owns it, so without this a second lock of ours would pass.
class HeldLocks {
 public:
  bool Take(const std::wstring& key) {
    Guard hold(lock_);
    for (const std::wstring& k : keys_)
      if (k == key) return false;
    keys_.push_back(key);
    return true;
  }
  void Drop(const std::wstring& key) {
    Guard hold(lock_);
    for (size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] == key) {
        keys_[i] = keys_.back();
        keys_.pop_back();
        return;
      }
  }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<std::wstring> keys_;
};

HeldLocks& Held() {
  static HeldLocks locks;
  return locks;
}

std::wstring Hex(uint64_t value, int digits) {
  std::wstring out(static_cast<size_t>(digits), L'0');
  for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 4)
    out[static_cast<size_t>(i)] = L"0123456789abcdef"[value & 0xF];
  return out;
}

// --- folders -------------------------------------------------------------------

// Windows has no calls relative to an open folder: a name in it is the
// folder's path and the name. The open handle keeps the folder from being
// removed while we work in it, and gives the identity that the lock is keyed by.
class Win32Folder final : public Folder {
 public:
  Win32Folder(HANDLE h, std::wstring system, std::string shown)
      : h_(h), system_(std::move(system)), shown_(std::move(shown)) {}
  ~Win32Folder() override {
    if (mutex_) {
      Held().Drop(lockKey_);
      ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
    CloseHandle(h_);
  }

  const std::string& path() const override { return shown_; }

  Status Info(FileInfo& info) override {
    BY_HANDLE_FILE_INFORMATION f;
    if (!GetFileInformationByHandle(h_, &f)) return FromError(GetLastError(), shown_);
    info = InfoOf(f);
    return Status();
  }

  Status Lock() override {
    if (mutex_) return Status();
    FileInfo self;
    const Status known = Info(self);
    if (!known.ok()) return Status(Failure::Unsupported, known.code(), shown_, reason::kNoLocks);
    const std::wstring key = L"tidylist-area-" + Hex(self.device, 8) + L"-" + Hex(self.inode, 16);
    // Global, so that the runs of every session see each other; a process
    // that may not make global objects keeps to its own session.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Global\\" + key).c_str());
    if (!mutex) mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + key).c_str());
    if (!mutex) return Status(Failure::Unsupported, static_cast<int>(GetLastError()), shown_, reason::kNoLocks);
    switch (WaitForSingleObject(mutex, 0)) {
      case WAIT_OBJECT_0:
      case WAIT_ABANDONED:  // a run that died held it: ours now
        break;
      case WAIT_TIMEOUT:
        CloseHandle(mutex);
        return Own(Failure::Busy, shown_, reason::kLocked);
      default: {
        const DWORD error = GetLastError();
        CloseHandle(mutex);
        return Status(Failure::Unsupported, static_cast<int>(error), shown_, reason::kNoLocks);
      }
    }
    if (!Held().Take(key)) {
      ReleaseMutex(mutex);
      CloseHandle(mutex);
      return Own(Failure::Busy, shown_, reason::kLocked);
    }
    mutex_ = mutex;
    lockKey_ = key;
    return Status();
  }

  Status Find(std::string_view name, std::string& onDisk) override {
    onDisk = std::string(name);
    const Name n = In(name);
    if (!n.status.ok()) return n.status;
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileExW(n.system.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return FromError(GetLastError(), n.shown);
    FindClose(h);
    // Found by its short name, the file keeps the name it was asked by.
    const std::string spelt = Narrow(found.cFileName);
    if (EqualIgnoringCaseAZ(spelt, name)) onDisk = spelt;
    return Status();
  }

  Status Stat(std::string_view name, bool follow, FileInfo& info) override {
    info = FileInfo();
    const Name n = In(name);
    if (!n.status.ok()) return n.status;
    return StatPath(n.system, n.shown, follow, info);
  }

  Status List(std::vector<DirEntry>& entries) override {
    entries.clear();
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileExW(Join(system_, L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                      nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
      // An empty drive root holds no names at all, not even "." and "..".
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND ? Status() : FromError(error, shown_);
    }
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      DirEntry entry;
      entry.name = Narrow(name);
      const DWORD a = found.dwFileAttributes;
      if ((a & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkTag(found.dwReserved0)) {
        entry.type = NodeType::Link;
        entry.target = TypeThrough(Join(system_, name));
      } else if (a & FILE_ATTRIBUTE_DEVICE) {
        entry.type = NodeType::Other;
      } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
        entry.type = NodeType::Folder;
      } else {
        entry.type = NodeType::File;
      }
      entries.push_back(std::move(entry));
    } while (FindNextFileW(h, &found));
    const DWORD error = GetLastError();
    FindClose(h);
    if (error != ERROR_NO_MORE_FILES) return FromError(error, shown_);
    return Status();
  }

  Status OpenRead(std::string_view name, Share share, std::unique_ptr<File>& file) override {
    file.reset();
    const Name n = In(name);
    if (!n.status.ok()) return n.status;
    const DWORD shareFlags = ShareOf(share) | FILE_SHARE_DELETE;
    // The name itself, never what a link leads to.
    Handle h(CreateFileW(n.system.c_str(), GENERIC_READ, shareFlags, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid()) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED) {
        // A folder, or a link to one, cannot be opened as a file at all.
        FileInfo info;
        if (StatPath(n.system, n.shown, false, info).ok()) {
          if (info.type == NodeType::Link) return Status(Failure::IsLink, static_cast<int>(error), n.shown, reason::kIsLink);
          if (info.type == NodeType::Folder) return Status(Failure::NotAFile, static_cast<int>(error), n.shown, kIsFolder);
        }
      }
      return FromError(error, n.shown);
    }
    BY_HANDLE_FILE_INFORMATION f;
    Status s = CheckRegular(h.get(), n.shown, f);
    if (!s.ok()) return s;
    if (f.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (IsLinkOpen(h.get(), f.dwFileAttributes)) return Own(Failure::IsLink, n.shown, reason::kIsLink);
      // Another kind of reparse point: its driver gives the bytes only to an
      // ordinary open, which must find the same file.
      const Identity first = IdentityOf(f);
      h.Reset();
      h.Reset(CreateFileW(n.system.c_str(), GENERIC_READ, shareFlags, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                          nullptr));
      if (!h.valid()) return FromError(GetLastError(), n.shown);
      s = CheckRegular(h.get(), n.shown, f);
      if (!s.ok()) return s;
      if (!(IdentityOf(f) == first)) return Own(Failure::Other, n.shown, reason::kChanged);
    }
    file = std::make_unique<Win32File>(h.Release(), n.shown, GENERIC_READ, shareFlags, IdentityOf(f), true);
    return Status();
  }

  Status OpenAppend(std::string_view name, Share share, std::unique_ptr<File>& file) override {
    file.reset();
    const Name n = In(name);
    if (!n.status.ok()) return n.status;
    const DWORD access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    const DWORD shareFlags = ShareOf(share) | FILE_SHARE_DELETE;
    // The name itself, never what a link leads to.
    Handle h(CreateFileW(n.system.c_str(), access, shareFlags, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr));
    if (!h.valid()) return FromError(GetLastError(), n.shown);
    BY_HANDLE_FILE_INFORMATION f;
    const Status s = CheckRegular(h.get(), n.shown, f);
    if (!s.ok()) return s;
    if (IsLinkOpen(h.get(), f.dwFileAttributes)) return Own(Failure::IsLink, n.shown, reason::kIsLink);
    file = std::make_unique<Win32File>(h.Release(), n.shown, access, shareFlags, IdentityOf(f), true);
    return Status();
  }

  Status CreateNew(std::string_view name, Share share, std::unique_ptr<File>& file) override {
    file.reset();
    const Name n = In(name);
    if (!n.status.ok()) return n.status;
    const DWORD access = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    const DWORD shareFlags = ShareOf(share) | FILE_SHARE_DELETE;
    // CREATE_NEW never opens what is there, a link included.
    Handle h(CreateFileW(n.system.c_str(), access, shareFlags, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
      const DWORD error = GetLastError();
      // A folder under the name, or a file on its way out, is "denied".
      if (error == ERROR_ACCESS_DENIED && Exists(n.system))
        return Status(Failure::Exists, static_cast<int>(error), n.shown, SystemText(ERROR_FILE_EXISTS));
      return FromError(error, n.shown);
    }
    BY_HANDLE_FILE_INFORMATION f;
    const Status s = CheckRegular(h.get(), n.shown, f);  // a device name such as NUL opens the device
    if (!s.ok()) return s;
    file = std::make_unique<Win32File>(h.Release(), n.shown, access, shareFlags, IdentityOf(f), true);
    return Status();
  }

  Status CreateUnnamed(std::unique_ptr<File>& file) override {
    file.reset();
    return Own(Failure::Unsupported, shown_ + " (unnamed file)", kNoUnnamed);
  }

  Status GiveName(File&, std::string_view name) override {
    return Own(Failure::Unsupported, JoinShown(shown_, name), kNoUnnamed);
  }

  Status Rename(std::string_view from, std::string_view to) override {
    const Name a = In(from);
    if (!a.status.ok()) return a.status;
    const Name b = In(to);
    if (!b.status.ok()) return b.status;
    // Without MOVEFILE_REPLACE_EXISTING a name that is there is never
    // replaced, and without MOVEFILE_COPY_ALLOWED nothing is copied.
    if (MoveFileExW(a.system.c_str(), b.system.c_str(), 0)) return Status();
    const DWORD error = GetLastError();
    return FromError(error, FailureOf(error) == Failure::Exists ? b.shown : a.shown);
  }

  Status Replace(std::string_view from, std::string_view to) override {
    const Name a = In(from);
    if (!a.status.ok()) return a.status;
    const Name b = In(to);
    if (!b.status.ok()) return b.status;
    // Not ReplaceFileW: it moves the replaced file away first, and for a
    // moment neither stands under the name.
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(a.system.c_str(), b.system.c_str(), kFlags)) return Status();
    DWORD error = GetLastError();
    // Refused while `to` is open anywhere, sharing deleting or not: with
    // POSIX semantics (Windows 10 on NTFS) the name is replaced all the same;
    // elsewhere our own opens of it step aside for the moment of the rename.
    if (error == ERROR_ACCESS_DENIED) {
      if (RenameOverOpen(a.system, to)) return Status();
      if (MoveClosingOurs(a.system, b.system, kFlags, error)) return Status();
    }
    return FromError(error, a.shown);
  }

  Status Exchange(std::string_view a, std::string_view) override {
    return Own(Failure::Unsupported, In(a).shown, reason::kNoExchange);
  }

  Status Link(std::string_view existing, std::string_view name) override {
    const Name a = In(existing);
    if (!a.status.ok()) return a.status;
    const Name b = In(name);
    if (!b.status.ok()) return b.status;
    if (CreateHardLinkW(b.system.c_str(), a.system.c_str(), nullptr)) return Status();
    const DWORD error = GetLastError();
    // FAT and most network shares have no hard links.
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED)
      return Status(Failure::Unsupported, static_cast<int>(error), b.shown, SystemText(error));
    if (error == ERROR_ACCESS_DENIED && Exists(b.system))
      return Status(Failure::Exists, static_cast<int>(error), b.shown, SystemText(ERROR_ALREADY_EXISTS));
    return FromError(error, FailureOf(error) == Failure::NotFound ? a.shown : b.shown);
  }

  Status Delete(std::string_view name) override {
    const Name n = In(name);
    if (!n.status.ok()) return n.status;
    // DeleteFileW never removes a folder.
    if (DeleteFileW(n.system.c_str())) return Status();
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      FileInfo info;
      if (StatPath(n.system, n.shown, false, info).ok() && info.type == NodeType::Folder)
        return Status(Failure::NotAFile, static_cast<int>(error), n.shown, kIsFolder);
    }
    return FromError(error, n.shown);
  }

  // A file that another program holds open for writing cannot be deleted
  // here at all: its sharing refuses it.
  Status DeleteUnlessWritten(std::string_view name) override { return Delete(name); }

  // Windows keeps its folders consistent itself: a rename is durable with it.
  Status Sync() override { return Status(); }

 private:
  struct Name {
    std::wstring system;  // for the system
    std::string shown;    // for messages
    Status status;
  };

  Name In(std::string_view name) const {
    Name n;
    n.shown = JoinShown(shown_, name);
    std::wstring wide;
    if (!IsPlainName(name) || !Wide(name, wide)) {
      n.status = Own(Failure::NotFound, n.shown, kNotAName);
      return n;
    }
    n.system = Join(system_, wide);
    return n;
  }

  // The rename of an open handle that replaces open files too; false where
  // the system has no POSIX semantics for it.
  static bool RenameOverOpen(const std::wstring& from, std::string_view toName) {
    std::wstring name;
    if (!Wide(toName, name)) return false;
    Handle h(CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) return false;
    const size_t nameBytes = name.size() * sizeof(wchar_t);
    const size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
    std::vector<uint64_t> buffer((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // Flags share their place with the older headers' ReplaceIfExists.
    const DWORD flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    std::memcpy(info, &flags, sizeof flags);
    info->RootDirectory = nullptr;  // a bare name: the same folder
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, name.data(), nameBytes);
    return SetFileInformationByHandle(h.get(), kFileRenameInfoEx, info, static_cast<DWORD>(bytes)) != 0;
  }

  bool MoveClosingOurs(const std::wstring& from, const std::wstring& to, DWORD flags, DWORD& error) {
    FileInfo target;
    if (!StatPath(to, std::string(), false, target).ok() || target.type != NodeType::File) return false;
    bool moved = false;
    Registered().With(Identity{target.device, target.inode}, [&](const std::vector<Win32File*>& ours) {
      if (ours.empty()) return;
      for (Win32File* file : ours) file->Suspend();
      moved = MoveFileExW(from.c_str(), to.c_str(), flags) != 0;
      if (!moved) error = GetLastError();
      for (Win32File* file : ours) file->Resume(h_);
    });
    return moved;
  }

  HANDLE h_;
  std::wstring system_;  // the full path, as the system takes it
  std::string shown_;    // as spelt on disk, for messages
  HANDLE mutex_ = nullptr;
  std::wstring lockKey_;
};

}  // namespace

Status Win32FileSystem::OpenRead(const std::string& path, Share share, std::unique_ptr<File>& file) {
  file.reset();
  std::wstring wide;
  if (path.empty() || !Wide(path, wide)) return Own(Failure::NotFound, path, "no such file or folder");
  const std::string shown = HostPath(path);
  const std::wstring system = SystemPathOf(wide);
  // The configuration file keeps the DOS rules: it cannot be deleted or
  // renamed while it is open; and a link to it is followed.
  const DWORD shareFlags = ShareOf(share);
  Handle h(CreateFileW(system.c_str(), GENERIC_READ, shareFlags, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr));
  if (!h.valid()) {
    const DWORD error = GetLastError();
    FileInfo info;
    if (error == ERROR_ACCESS_DENIED && StatPath(system, shown, true, info).ok() && info.type == NodeType::Folder)
      return Status(Failure::NotAFile, static_cast<int>(error), shown, kIsFolder);
    return FromError(error, shown);
  }
  BY_HANDLE_FILE_INFORMATION f;
  const Status s = CheckRegular(h.get(), shown, f);
  if (!s.ok()) return s;
  file = std::make_unique<Win32File>(h.Release(), shown, GENERIC_READ, shareFlags, IdentityOf(f), false);
  return Status();
}

Status Win32FileSystem::OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  std::wstring wide, full;
  if (path.empty() || !Wide(path, wide) || !FullPath(wide, full)) return Own(Failure::NotFound, path, reason::kNoFolder);
  const std::string shown = Narrow(SpeltOnDisk(full));
  // With its separator at the end, the folder's last name is a name on the
  // way and keeps a blank or a dot at its end, as DOS kept it.
  std::wstring system = ForSystem(full);
  if (!IsSeparator(system.back())) system += L'\\';
  // Shared every way: the BBS and its upload processor go on using the folder.
  Handle h(CreateFileW(system.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) {
    const DWORD error = GetLastError();
    if (FailureOf(error) == Failure::NotFound) return Status(Failure::NotFound, static_cast<int>(error), shown, reason::kNoFolder);
    return FromError(error, shown);
  }
  BY_HANDLE_FILE_INFORMATION f;
  if (!GetFileInformationByHandle(h.get(), &f)) return FromError(GetLastError(), shown);
  if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return Status(Failure::NotFound, ERROR_DIRECTORY, shown, reason::kNoFolder);
  folder = std::make_unique<Win32Folder>(h.Release(), system, shown);
  return Status();
}

std::string Win32FileSystem::HostPath(const std::string& path) {
  std::wstring wide, full;
  if (!Wide(path, wide) || !FullPath(wide.empty() ? std::wstring(L".") : wide, full)) return path;
  return Narrow(SpeltOnDisk(full));
}

}  // namespace platform::win32
