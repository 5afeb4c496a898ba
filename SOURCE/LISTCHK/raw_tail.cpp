/*
 * Reads a file's bytes from an offset to its end in 64 KiB blocks, once for Windows and once for
 * POSIX. Both versions empty the result first, turn the path into the host's form, and refuse
 * whatever is not a disk file. On a read error they return false, but the bytes read before it
 * stay in the result.
 */
#include "raw_tail.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos_path_posix.h"
#endif

namespace listchk {

#ifdef _WIN32

bool ReadRawFrom(const std::string& path, uint64_t offset, std::string& out) {
  out.clear();
  // The bytes of a path are code page 437, as the file services take them.
  if (path.empty() || path.find('\0') != std::string::npos || path.size() > static_cast<size_t>(INT_MAX)) return false;
  const int n = static_cast<int>(path.size());
  // This call only measures. The length is passed explicitly, so no terminating NUL is counted;
  // c_str() supplies it later.
  const int need = MultiByteToWideChar(437, 0, path.data(), n, nullptr, 0);
  if (need <= 0) return false;
  std::wstring wide(static_cast<size_t>(need), L'\0');
  if (MultiByteToWideChar(437, 0, path.data(), n, wide.data(), need) != need) return false;
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  // An offset at or past the end is no error: the first read gets nothing, and the result is true
  // with an empty `out`.
  bool ok = GetFileType(h) == FILE_TYPE_DISK && SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
  char block[1 << 16];
  while (ok) {
    DWORD got = 0;
    ok = ReadFile(h, block, sizeof block, &got, nullptr) != 0;
    if (!ok || got == 0) break;
    out.append(block, got);
  }
  CloseHandle(h);
  return ok;
}

#else

bool ReadRawFrom(const std::string& path, uint64_t offset, std::string& out) {
  out.clear();
  const dos::posix::HostPath host = dos::posix::Resolve(path);
  if (host.error != dos::OpenError::None || !host.exists) return false;
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the S_ISREG test then
  // refuses it.
  const int fd = open(host.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char block[1 << 16];
  off_t at = static_cast<off_t>(offset);
  while (ok) {
    const ssize_t got = pread(fd, block, sizeof block, at);
    // A read cut short by a signal is repeated at the same offset, since `at` moves only after
    // bytes have arrived.
    if (got < 0 && errno == EINTR) continue;
    ok = got >= 0;
    if (got <= 0) break;
    out.append(block, static_cast<size_t>(got));
    at += got;
  }
  close(fd);
  return ok;
}

#endif

}  // namespace listchk
