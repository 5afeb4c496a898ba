// Standard output and error on a POSIX system, written with write(2) so
// that no library converts a byte.
#include <unistd.h>

#include <cerrno>

#include "console.h"

namespace dos {
namespace {

void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t put = write(fd, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (put == 0) return;
    data += put;
    n -= static_cast<size_t>(put);
  }
}

class PosixConsole final : public BufferedConsole {
 public:
  bool IsTerminal() override { return isatty(STDOUT_FILENO) == 1; }

 protected:
  void WriteOut(const char* data, size_t n) override { WriteAll(STDOUT_FILENO, data, n); }
  void WriteErr(const char* data, size_t n) override { WriteAll(STDERR_FILENO, data, n); }
};

}  // namespace

Console& Console::Default() {
  static PosixConsole host;
  return host;
}

}  // namespace dos
