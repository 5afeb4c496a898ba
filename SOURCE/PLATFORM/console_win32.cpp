// Standard output and error on Windows, written with WriteFile so that no
// library converts a byte: the texts are code page 437 and go out exactly
// as they stand.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "console.h"

namespace dos {
namespace {

void WriteAll(DWORD which, const char* data, size_t n) {
  const HANDLE out = GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  while (n > 0) {
    DWORD put = 0;
    const DWORD chunk = static_cast<DWORD>(n < (1u << 20) ? n : (1u << 20));
    if (!WriteFile(out, data, chunk, &put, nullptr) || put == 0) return;
    data += put;
    n -= put;
  }
}

class Win32Console final : public BufferedConsole {
 public:
  // Only a console window has a console mode; a file, a pipe or NUL has none.
  bool IsTerminal() override {
    DWORD mode = 0;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    return out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) != 0;
  }

 protected:
  void WriteOut(const char* data, size_t n) override { WriteAll(STD_OUTPUT_HANDLE, data, n); }
  void WriteErr(const char* data, size_t n) override { WriteAll(STD_ERROR_HANDLE, data, n); }
};

}  // namespace

Console& Console::Default() {
  static Win32Console host;
  return host;
}

}  // namespace dos
