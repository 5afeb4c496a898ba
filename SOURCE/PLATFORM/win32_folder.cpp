#include "win32_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "dos_name.h"
#include "win32_errors.h"
#include "win32_file.h"
#include "win32_handle.h"
#include "win32_open_files.h"
#include "win32_names.h"
#include "win32_stat.h"

namespace platform::win32 {
namespace {

// The Windows 10 class; older headers leave it out of the enumeration.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr const char* kNoUnnamed = "no unnamed files here";
constexpr const char* kNotAName = "not a name of one file";

// The rename of an open handle that replaces open files too; false where
// the system has no POSIX semantics for it.
bool RenameOverOpen(const std::wstring& from, std::string_view toName) {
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

}  // namespace

Win32Folder::Win32Folder(HANDLE h, std::wstring system, std::string shown)
    : h_(h), system_(std::move(system)), shown_(std::move(shown)) {}

Win32Folder::~Win32Folder() {
  lock_.Release();
  CloseHandle(h_);
}

Status Win32Folder::Info(FileInfo& info) {
  BY_HANDLE_FILE_INFORMATION f;
  if (!GetFileInformationByHandle(h_, &f)) return FromError(GetLastError(), shown_);
  info = InfoOf(f);
  return Status();
}

Status Win32Folder::Lock() {
  if (lock_.held()) return Status();
  FileInfo self;
  const Status known = Info(self);
  if (!known.ok()) return Status(Failure::Unsupported, known.code(), shown_, reason::kNoLocks);
  return lock_.Take(self, shown_);
}

Status Win32Folder::Find(std::string_view name, std::string& onDisk) {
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

Status Win32Folder::Stat(std::string_view name, bool follow, FileInfo& info) {
  info = FileInfo();
  const Name n = In(name);
  if (!n.status.ok()) return n.status;
  return StatPath(n.system, n.shown, follow, info);
}

Status Win32Folder::List(std::vector<DirEntry>& entries) {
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

Status Win32Folder::OpenRead(std::string_view name, Share share, std::unique_ptr<File>& file) {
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

Status Win32Folder::OpenAppend(std::string_view name, Share share, std::unique_ptr<File>& file) {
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

Status Win32Folder::CreateNew(std::string_view name, Share share, std::unique_ptr<File>& file) {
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

Status Win32Folder::CreateUnnamed(std::unique_ptr<File>& file) {
  file.reset();
  return Own(Failure::Unsupported, shown_ + " (unnamed file)", kNoUnnamed);
}

Status Win32Folder::GiveName(File&, std::string_view name) {
  return Own(Failure::Unsupported, JoinShown(shown_, name), kNoUnnamed);
}

Status Win32Folder::Rename(std::string_view from, std::string_view to) {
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

Status Win32Folder::Replace(std::string_view from, std::string_view to) {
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
    if (Registered().MoveClosingOurs(a.system, b.system, kFlags, h_, error)) return Status();
  }
  return FromError(error, a.shown);
}

Status Win32Folder::Exchange(std::string_view a, std::string_view) {
  return Own(Failure::Unsupported, In(a).shown, reason::kNoExchange);
}

Status Win32Folder::Link(std::string_view existing, std::string_view name) {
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

Status Win32Folder::Delete(std::string_view name) {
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

Status Win32Folder::DeleteUnlessWritten(std::string_view name) { return Delete(name); }

Status Win32Folder::Sync() { return Status(); }

Win32Folder::Name Win32Folder::In(std::string_view name) const {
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

}  // namespace platform::win32
