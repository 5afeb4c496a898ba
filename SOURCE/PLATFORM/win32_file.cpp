#include "win32_file.h"

#include <utility>

#include "win32_errors.h"
#include "win32_handle.h"
#include "win32_open_files.h"

namespace platform::win32 {
namespace {

// One call moves at most this much: ReadFile and WriteFile count in DWORDs.
constexpr size_t kMaxTransfer = size_t{1} << 30;

}  // namespace

Win32File::Win32File(HANDLE h, std::string path, DWORD access, DWORD share, const Identity& id, bool inArea)
    : h_(h), path_(std::move(path)), access_(access), share_(share), id_(id), inArea_(inArea) {
  if (inArea_) Registered().Add(this);
}

Win32File::~Win32File() { Close(); }

Status Win32File::Read(uint8_t* data, size_t n, size_t& got) {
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

Status Win32File::ReadAt(uint64_t offset, uint8_t* data, size_t n, size_t& got) {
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

Status Win32File::Write(const uint8_t* data, size_t n) {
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

Status Win32File::Append(const uint8_t* data, size_t n) {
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

Status Win32File::Sync() {
  Status s = Usable();
  if (!s.ok()) return s;
  if (!FlushFileBuffers(h_)) return FromError(GetLastError(), path_);
  return Status();
}

Status Win32File::Close() {
  if (closed_) return closeStatus_;
  closed_ = true;
  if (inArea_) Registered().Remove(this);
  if (h_ != INVALID_HANDLE_VALUE && !CloseHandle(h_)) closeStatus_ = FromError(GetLastError(), path_);
  h_ = INVALID_HANDLE_VALUE;
  return closeStatus_;
}

Status Win32File::Info(FileInfo& info) {
  Status s = Usable();
  if (!s.ok()) return s;
  BY_HANDLE_FILE_INFORMATION f;
  if (!GetFileInformationByHandle(h_, &f)) return FromError(GetLastError(), path_);
  info = InfoOf(f);
  return Status();
}

Status Win32File::TakeOwnerAndMode(const FileInfo&) { return Usable(); }

void Win32File::Suspend() {
  if (h_ == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(h_, zero, &at_, FILE_CURRENT)) at_.QuadPart = 0;
  CloseHandle(h_);
  h_ = INVALID_HANDLE_VALUE;
  lost_ = Own(Failure::Other, path_, "closed while a rename replaced it");
}

void Win32File::Resume(HANDLE volumeHint) {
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

Status Win32File::Usable() const {
  if (closed_) return FromError(ERROR_INVALID_HANDLE, path_);
  if (h_ == INVALID_HANDLE_VALUE) return lost_;
  return Status();
}

}  // namespace platform::win32
