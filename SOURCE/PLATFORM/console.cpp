// The console's buffering, the same on every system; the bytes go out
// through WriteStandardOutput exactly as they stand.
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "console_output.h"
#include "dos_file.h"

namespace dos {
namespace {

constexpr size_t kConsoleBlock = 1 << 16;
char pending[kConsoleBlock];  // plain storage: usable until the very end of the program
size_t pendingBytes = 0;

}  // namespace

void ConsoleWrite(std::string_view text) {
  if (text.size() > kConsoleBlock - pendingBytes) {
    ConsoleFlush();
    if (text.size() >= kConsoleBlock) {
      WriteStandardOutput(text.data(), text.size());
      return;
    }
  }
  std::memcpy(pending + pendingBytes, text.data(), text.size());
  pendingBytes += text.size();
}

void ConsoleFlush() {
  const size_t n = pendingBytes;
  pendingBytes = 0;
  WriteStandardOutput(pending, n);
}

void Exit(int status) {
  CloseAll();
  ConsoleFlush();
  std::exit(status);
}

}  // namespace dos
