// The DOS file services on Windows.
//
// Windows keeps the DOS rules itself: the sharing modes are real, names are
// matched without regard to case by the file system, and drive letters mean
// what they meant under DOS. Paths go to the system as the programs build
// them, their bytes read as code page 437 so that every name round-trips.
// Text mode is ours (text_mode.h), never the C runtime's.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>
#include <string_view>

#include "buffered_file.h"
#include "dos_file.h"
#include "fault.h"

namespace dos {
namespace {

constexpr UINT kCodePage = 437;
// One call moves at most this much: ReadFile and WriteFile count in DWORDs.
constexpr size_t kMaxTransfer = 1u << 30;

// The path as the system takes it. False for a path that can name nothing.
bool WidePath(const std::string& path, std::wstring& wide) {
  wide.clear();
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  if (path.size() > static_cast<size_t>(INT_MAX)) return false;
  const int n = static_cast<int>(path.size());
  const int need = MultiByteToWideChar(kCodePage, 0, path.data(), n, nullptr, 0);
  if (need <= 0) return false;
  wide.resize(static_cast<size_t>(need));
  return MultiByteToWideChar(kCodePage, 0, path.data(), n, wide.data(), need) == need;
}

// A name from the system in code page 437; what it cannot show becomes "?".
std::string NarrowName(const wchar_t* name) {
  const int need = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, name, -1, nullptr, 0, nullptr, nullptr);
  if (need <= 1) return std::string();
  std::string out(static_cast<size_t>(need), '\0');
  WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, name, -1, out.data(), need, nullptr, nullptr);
  out.resize(static_cast<size_t>(need - 1));
  return out;
}

DWORD ShareFlags(Share share) {
  // Never FILE_SHARE_DELETE: under DOS a file that another program holds open
  // can be neither deleted nor renamed.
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

OpenError OpenErrorOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NOT_READY:
    case ERROR_DIRECTORY:
      return OpenError::NotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return OpenError::Denied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return OpenError::Exists;
    default:
      return OpenError::Other;
  }
}

FileInfo InfoOf(const BY_HANDLE_FILE_INFORMATION& f) {
  // From 100 ns steps since 1601 to nanoseconds since 1970, which fit 64 bits.
  constexpr int64_t kTicksFrom1601To1970 = 116444736000000000LL;
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(f.ftLastWriteTime.dwHighDateTime) << 32) | f.ftLastWriteTime.dwLowDateTime);
  FileInfo info;
  info.device = f.dwVolumeSerialNumber;
  info.inode = (static_cast<uint64_t>(f.nFileIndexHigh) << 32) | f.nFileIndexLow;
  info.size = (static_cast<uint64_t>(f.nFileSizeHigh) << 32) | f.nFileSizeLow;
  info.mtimeNs = (ticks - kTicksFrom1601To1970) * 100;
  return info;
}

class Win32File final : public BufferedFile {
 public:
  Win32File(HANDLE handle, bool writing) : BufferedFile(writing), handle_(handle) {}
  ~Win32File() override { Close(); }

  bool Info(FileInfo& info) override {
    BY_HANDLE_FILE_INFORMATION f;
    if (!IsOpen() || !GetFileInformationByHandle(handle_, &f)) return false;
    info = InfoOf(f);
    return true;
  }

  // A new file takes the access rules (ACLs) of its folder, as the old list
  // did; there are no permission bits or owner to carry over.
  bool TakeOwnerAndMode(const FileInfo&) override { return IsOpen(); }

 private:
  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

  long ReadRaw(uint8_t* data, size_t n) override {
    DWORD got = 0;
    if (!ReadFile(handle_, data, static_cast<DWORD>(n < kMaxTransfer ? n : kMaxTransfer), &got, nullptr)) return -1;
    return static_cast<long>(got);
  }

  bool WriteRaw(const uint8_t* data, size_t n) override {
    while (n > 0) {
      DWORD put = 0;
      if (!WriteFile(handle_, data, static_cast<DWORD>(n < kMaxTransfer ? n : kMaxTransfer), &put, nullptr)) return false;
      if (put == 0) return false;
      data += put;
      n -= put;
    }
    return true;
  }

  bool SyncRaw() override { return FlushFileBuffers(handle_) != 0; }

  bool CloseRaw() override {
    const bool ok = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

  size_t BytesLeft() override {
    LARGE_INTEGER size, at, zero;
    zero.QuadPart = 0;
    if (GetFileSizeEx(handle_, &size) && SetFilePointerEx(handle_, zero, &at, FILE_CURRENT) &&
        size.QuadPart > at.QuadPart)
      return static_cast<size_t>(size.QuadPart - at.QuadPart);
    return 0;
  }

  HANDLE handle_;
};

std::unique_ptr<File> Failed(OpenError* error, OpenError why) {
  if (error) *error = why;
  return nullptr;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One CreateFileW with the real sharing mode. A folder under the name cannot
// be opened as a file and counts as `folderError` rather than "denied"; only
// files on a disk are files (a device name such as NUL or CON is no list).
std::unique_ptr<File> OpenHandle(const std::string& path, DWORD access, Share share, DWORD disposition,
                                 DWORD flags, OpenError folderError, bool writing, OpenError* error) {
  if (InjectFault(FaultOp::Open)) return Failed(error, OpenError::Other);
  std::wstring wide;
  if (!WidePath(path, wide)) return Failed(error, OpenError::NotFound);
  const HANDLE h = CreateFileW(wide.c_str(), access, ShareFlags(share), nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    if (why == ERROR_ACCESS_DENIED && IsFolder(wide)) return Failed(error, folderError);
    return Failed(error, OpenErrorOf(why));
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return Failed(error, OpenError::NotAFile);
  }
  if (error) *error = OpenError::None;
  return std::make_unique<Win32File>(h, writing);
}

}  // namespace

std::unique_ptr<File> OpenRead(const std::string& path, Share share, OpenError* error) {
  return OpenHandle(path, GENERIC_READ, share, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                    OpenError::NotAFile, false, error);
}

std::unique_ptr<File> CreateNew(const std::string& path, Share share, OpenError* error) {
  // CREATE_NEW never opens what is there, a link included.
  return OpenHandle(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, share, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                    OpenError::Exists, true, error);
}

bool Delete(const std::string& path) {
  if (InjectFault(FaultOp::Delete)) return false;
  std::wstring wide;
  if (!WidePath(path, wide)) return false;
  // Fails for a folder, and for a file held open by anyone (we never share deleting).
  return DeleteFileW(wide.c_str()) != 0;
}

bool Rename(const std::string& from, const std::string& to) {
  if (InjectFault(FaultOp::Rename)) return false;
  std::wstring source, target;
  if (!WidePath(from, source) || !WidePath(to, target)) return false;
  // Without MOVEFILE_REPLACE_EXISTING an existing new name is never replaced,
  // and without MOVEFILE_COPY_ALLOWED nothing is copied between volumes.
  return MoveFileExW(source.c_str(), target.c_str(), 0) != 0;
}

bool Exists(const std::string& path) {
  std::wstring wide;
  return WidePath(path, wide) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool StatPath(const std::string& path, FileInfo& info) {
  std::wstring wide;
  if (!WidePath(path, wide)) return false;
  // No access asked for: this open conflicts with no other and is never refused for sharing.
  const HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION f;
  const bool ok = GetFileInformationByHandle(h, &f) != 0;
  CloseHandle(h);
  if (ok) info = InfoOf(f);
  return ok;
}

bool SyncDirectoryOf(const std::string&) {
  // The file system keeps its folders consistent itself; a rename is durable
  // with it. Nothing to flush by hand.
  return !InjectFault(FaultOp::Sync);
}

// The file system matches names without regard to case and keeps a renamed
// file under the name it is given: the paths serve as they are.
std::string SpellLike(const std::string& path, const std::string&) { return path; }

bool ListDirectory(const std::string& path, std::vector<DirEntry>& entries) {
  entries.clear();
  std::wstring pattern;
  if (!WidePath(path, pattern)) return false;
  if (pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':') pattern.push_back(L'\\');
  pattern.push_back(L'*');
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    // An empty drive root holds no names at all, not even "." and "..".
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  bool ok = true;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    DirEntry entry;
    entry.name = NarrowName(found.cFileName);
    const DWORD a = found.dwFileAttributes;
    const bool link = (a & FILE_ATTRIBUTE_REPARSE_POINT) &&
                      (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
    entry.isFile = !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) && !link;
    entries.push_back(std::move(entry));
  } while (FindNextFileW(h, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) ok = false;
  FindClose(h);
  return ok;
}

}  // namespace dos
