// Standard output, written with write(2) so that no library converts a byte:
// the texts are code page 437 and go out exactly as they stand.
#include <unistd.h>

#include <cerrno>

#include "console.h"
#include "console_output.h"

namespace dos {

void WriteStandardOutput(const char* data, size_t n) {
  while (n > 0) {
    const ssize_t put = write(STDOUT_FILENO, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (put == 0) return;
    data += put;
    n -= static_cast<size_t>(put);
  }
}

bool ConsoleIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace dos
