// Standard output, written with write(2) so that no library converts a byte:
// the texts are code page 437 and go out exactly as they stand.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "dos_file.h"

namespace dos {
namespace {

constexpr size_t kConsoleBlock = 1 << 16;
char pending[kConsoleBlock];  // plain storage: usable until the very end of the program
size_t pendingBytes = 0;

// All of it, across interruptions and partial writes; a closed or full
// output loses the text, as there is nowhere else to report it.
void WriteAll(const char* data, size_t n) {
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

}  // namespace

void ConsoleWrite(std::string_view text) {
  if (text.size() > kConsoleBlock - pendingBytes) {
    ConsoleFlush();
    if (text.size() >= kConsoleBlock) {
      WriteAll(text.data(), text.size());
      return;
    }
  }
  std::memcpy(pending + pendingBytes, text.data(), text.size());
  pendingBytes += text.size();
}

void ConsoleFlush() {
  const size_t n = pendingBytes;
  pendingBytes = 0;
  WriteAll(pending, n);
}

bool ConsoleIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void Exit(int status) {
  CloseAll();
  ConsoleFlush();
  std::exit(status);
}

}  // namespace dos
