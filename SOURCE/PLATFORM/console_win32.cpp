// Standard output, written with WriteFile so that no library converts a byte:
// the texts are code page 437 and go out exactly as they stand (a console
// shows them in its own code page, 437 on a DOS-minded system).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "console.h"
#include "console_output.h"

namespace dos {

void WriteStandardOutput(const char* data, size_t n) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  while (n > 0) {
    DWORD put = 0;
    const DWORD chunk = static_cast<DWORD>(n < (1u << 20) ? n : (1u << 20));
    if (!WriteFile(out, data, chunk, &put, nullptr) || put == 0) return;
    data += put;
    n -= put;
  }
}

// Only a console window has a console mode; a file, a pipe or NUL has none.
bool ConsoleIsTerminal() {
  DWORD mode = 0;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) != 0;
}

}  // namespace dos
