#include "win32_errors.h"

#include <climits>

namespace platform::win32 {
namespace {

constexpr UINT kCodePage = 437;
// Not in every version of the headers.
constexpr DWORD kStoppedOnSymlink = 681;
constexpr DWORD kDiskQuotaExceeded = 1295;

std::string Utf8(std::wstring_view wide) {
  // The system call takes its length as an int and treats a length of 0 as an error, so both cases
  // end here.
  if (wide.empty() || wide.size() > static_cast<size_t>(INT_MAX)) return std::string();
  const int n = static_cast<int>(wide.size());
  const int need = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (need <= 0) return std::string();
  std::string out(static_cast<size_t>(need), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), need, nullptr, nullptr);
  return out;
}

}  // namespace

// Callers act on the kind, not just report it: Rename and Link choose which path to name by it. A
// code can be too coarse for one call, as when "access denied" stands for a folder opened as a
// file; the folder methods test for that themselves before they come here.
Failure FailureOf(DWORD error) {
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
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
      return Failure::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
      return Failure::Denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_BUSY:
      return Failure::Busy;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Failure::Exists;
    case kStoppedOnSymlink:
    case ERROR_CANT_RESOLVE_FILENAME:
      return Failure::IsLink;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      return Failure::NoSpace;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return Failure::NoMemory;
    case ERROR_TOO_MANY_OPEN_FILES:
      return Failure::NoHandles;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return Failure::Unsupported;
    default:
      return Failure::Other;
  }
}

std::string SystemText(DWORD error) {
  // No arguments are passed, so placeholders such as %1 must stay in the text as they are; without
  // the ignore flag the call would look for values to insert.
  constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  wchar_t buffer[512];
  DWORD n = FormatMessageW(kFlags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buffer,
                           sizeof buffer / sizeof buffer[0], nullptr);
  // A system without the English texts has its own language's.
  if (n == 0) n = FormatMessageW(kFlags, nullptr, error, 0, buffer, sizeof buffer / sizeof buffer[0], nullptr);
  // One line without its full stop, as the reasons of the other hosts read.
  while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ')) --n;
  // The line end has to go first, or the full stop would not be last: "Access is denied." with CR
  // and LF has 19 characters, then 17, then 16.
  if (n > 0 && buffer[n - 1] == L'.') --n;
  std::string text = Utf8(std::wstring_view(buffer, n));
  // Also covers a message too long for the buffer, where the call fails and n is 0. Code 5 would
  // then read "error 5".
  if (text.empty()) text = "error " + std::to_string(error);
  return text;
}

Status FromError(DWORD error, const std::string& path) { return FromError(error, path, FailureOf(error)); }

// For callers that know the kind better than the code tells; code and text still come from
// `error`.
Status FromError(DWORD error, const std::string& path, Failure failure) {
  // Our own words where the system's would not say who holds the file.
  const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  return Status(failure, static_cast<int>(error), path, held ? std::string(reason::kHeldOpen) : SystemText(error));
}

Status Own(Failure failure, const std::string& path, const std::string& reason) {
  return Status(failure, 0, path, reason);
}

bool Wide(std::string_view bytes, std::wstring& wide) {
  wide.clear();
  // A NUL would end the path early once it is passed as a C string, and the call would reach
  // another file.
  if (bytes.find('\0') != std::string_view::npos || bytes.size() > static_cast<size_t>(INT_MAX)) return false;
  // Empty input succeeds, and HostPath relies on that to read an empty path as the current folder.
  if (bytes.empty()) return true;
  const int n = static_cast<int>(bytes.size());
  const int need = MultiByteToWideChar(kCodePage, 0, bytes.data(), n, nullptr, 0);
  if (need <= 0) return false;
  wide.resize(static_cast<size_t>(need));
  // On failure here `wide` already has its full size, so only the result tells whether it may be
  // used.
  return MultiByteToWideChar(kCodePage, 0, bytes.data(), n, wide.data(), need) == need;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty() || wide.size() > static_cast<size_t>(INT_MAX)) return std::string();
  const int n = static_cast<int>(wide.size());
  // Without the no-best-fit flag a missing character could turn into a similar one and the name
  // could match a different file. A "?" cannot: IsPlainName refuses it, so such a name opens
  // nothing.
  const int need = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, "?", nullptr);
  if (need <= 0) return std::string();
  std::string out(static_cast<size_t>(need), '\0');
  WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), n, out.data(), need, "?", nullptr);
  return out;
}

}  // namespace platform::win32
