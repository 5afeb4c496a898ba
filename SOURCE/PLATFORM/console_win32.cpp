// Standard output and error on Windows, written with WriteFile so that no
// library converts a byte: the texts are code page 437 and go out exactly
// as they stand to a file, a pipe or NUL. A console window gets standard
// output as UTF-16 through WriteConsoleW, so it shows the same characters
// whatever code page it is set to.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "code_page_437.h"
#include "console.h"

namespace platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "WriteConsoleW takes UTF-16 units");

HANDLE StandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Only a console window has a console mode; a file, a pipe or NUL has none.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

void WriteAll(HANDLE out, const char* data, size_t n) {
  if (out == nullptr) return;
  while (n > 0) {
    DWORD put = 0;
    const DWORD chunk = static_cast<DWORD>(n < (1u << 20) ? n : (1u << 20));
    if (!WriteFile(out, data, chunk, &put, nullptr) || put == 0) return;
    data += put;
    n -= put;
  }
}

void WriteAllToConsole(HANDLE out, const char* data, size_t n) {
  // Small pieces: older consoles refuse one large write. A byte is one
  // UTF-16 unit, so any piece converts on its own.
  constexpr size_t kPiece = 4096;
  char16_t converted[kPiece];
  while (n > 0) {
    const size_t take = n < kPiece ? n : kPiece;
    CodePage437ToUtf16(data, take, converted);
    const wchar_t* units = reinterpret_cast<const wchar_t*>(converted);
    DWORD left = static_cast<DWORD>(take);
    while (left > 0) {
      DWORD put = 0;
      if (!WriteConsoleW(out, units, left, &put, nullptr) || put == 0) return;
      units += put;
      left -= put;
    }
    data += take;
    n -= take;
  }
}

class Win32Console final : public BufferedConsole {
 public:
  // Decided once: a run's output is all one or all the other.
  Win32Console() : console_(IsConsole(StandardHandle(STD_OUTPUT_HANDLE))) {}

  bool IsTerminal() override { return IsConsole(StandardHandle(STD_OUTPUT_HANDLE)); }

 protected:
  void WriteOut(const char* data, size_t n) override {
    const HANDLE out = StandardHandle(STD_OUTPUT_HANDLE);
    if (console_)
      WriteAllToConsole(out, data, n);
    else
      WriteAll(out, data, n);
  }
  void WriteErr(const char* data, size_t n) override { WriteAll(StandardHandle(STD_ERROR_HANDLE), data, n); }

 private:
  const bool console_;
};

}  // namespace

Console& Console::Default() {
  static Win32Console host;
  return host;
}

}  // namespace platform
