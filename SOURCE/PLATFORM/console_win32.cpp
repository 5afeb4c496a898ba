// Standard output, written with WriteFile so that no library converts a byte:
// the texts are code page 437 and go out exactly as they stand (a console
// shows them in its own code page, 437 on a DOS-minded system).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "console.h"
#include "dos_file.h"

namespace dos {
namespace {

constexpr size_t kConsoleBlock = 1 << 16;
char pending[kConsoleBlock];  // plain storage: usable until the very end of the program
size_t pendingBytes = 0;

// All of it, across partial writes; a closed or full output loses the text,
// as there is nowhere else to report it.
void WriteAll(const char* data, size_t n) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  while (n > 0) {
    DWORD put = 0;
    const DWORD chunk = static_cast<DWORD>(n < kConsoleBlock ? n : kConsoleBlock);
    if (!WriteFile(out, data, chunk, &put, nullptr) || put == 0) return;
    data += put;
    n -= put;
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

// Only a console window has a console mode; a file, a pipe or NUL has none.
bool ConsoleIsTerminal() {
  DWORD mode = 0;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) != 0;
}

void Exit(int status) {
  CloseAll();
  ConsoleFlush();
  std::exit(status);
}

}  // namespace dos
