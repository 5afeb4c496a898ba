/*
 * Turns errno values into the Failure kinds and Status objects of the POSIX file system. A failed
 * host call goes through FromErrno, which keeps the number and the system's text and asks
 * FailureOf for the kind unless the caller names one; Own makes a failure with code 0 and a reason
 * of the caller's.
 */
#include "posix_errors.h"

#include <cerrno>
#include <cstring>

namespace platform::posix {
namespace {

// Both forms of strerror_r: the XSI one returns an int, the GNU one the text.
[[maybe_unused]] const char* TextOf(int result, const char* buffer) { return result == 0 ? buffer : "unknown error"; }
[[maybe_unused]] const char* TextOf(const char* result, const char*) { return result; }

}  // namespace

Failure FailureOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return Failure::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return Failure::Denied;
    case EEXIST:
      return Failure::Exists;
    case EISDIR:
    case ENXIO:
    case ENODEV:
      return Failure::NotAFile;
    case ELOOP:
      return Failure::IsLink;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return Failure::NoSpace;
    case ENOMEM:
      return Failure::NoMemory;
    case EMFILE:
    case ENFILE:
      return Failure::NoHandles;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY:
      return Failure::Busy;
    case ENOSYS:
    case EOPNOTSUPP:
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
    // Compiled only where the two numbers differ: equal case labels in one switch are an error.
    case ENOTSUP:
#endif
      return Failure::Unsupported;
    default:
      return Failure::Other;
  }
}

std::string SystemText(int error) {
  char buffer[256] = {};
  // The return type picks the overload. The GNU form may leave `buffer` untouched and return a
  // text of its own.
  return TextOf(strerror_r(error, buffer, sizeof buffer), buffer);
}

Status FromErrno(int error, const std::string& path) { return FromErrno(error, path, FailureOf(error)); }

Status FromErrno(int error, const std::string& path, Failure failure) {
  return Status(failure, error, path, SystemText(error));
}

Status Own(Failure failure, const std::string& path, const std::string& reason) {
  return Status(failure, 0, path, reason);
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  // No doubled or stray slash: "/" and "A" give "/A", an empty folder gives "A".
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace platform::posix
