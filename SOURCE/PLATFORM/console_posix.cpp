// Standard output and error on a POSIX system, written with write(2) so
// that no library converts a byte. A terminal whose locale shows UTF-8 gets
// standard output as UTF-8; everywhere else the bytes go out as they stand.
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>

#include "code_page_437.h"
#include "console.h"
#include "dos_name.h"

namespace platform {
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

// The character set of the locale that the environment selects, read
// without making it the program's own: nothing that the programs compare or
// write may depend on it.
bool EnvironmentLocaleIsUtf8() {
  const locale_t chosen = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (chosen == static_cast<locale_t>(0)) return false;  // unset is "C"; unknown shows nothing either
  const char* codeset = nl_langinfo_l(CODESET, chosen);
  const bool utf8 =
      codeset != nullptr && (EqualIgnoringCaseAZ(codeset, "UTF-8") || EqualIgnoringCaseAZ(codeset, "UTF8"));
  freelocale(chosen);
  return utf8;
}

class PosixConsole final : public BufferedConsole {
 public:
  // Decided once: a run's output is all one or all the other.
  PosixConsole() : utf8_(isatty(STDOUT_FILENO) == 1 && EnvironmentLocaleIsUtf8()) {}

  bool IsTerminal() override { return isatty(STDOUT_FILENO) == 1; }

 protected:
  void WriteOut(const char* data, size_t n) override {
    if (!utf8_) {
      WriteAll(STDOUT_FILENO, data, n);
      return;
    }
    // One byte is one character, so any piece converts on its own.
    constexpr size_t kPiece = 4096;
    char converted[kPiece * kUtf8PerCodePage437Byte];
    while (n > 0) {
      const size_t take = n < kPiece ? n : kPiece;
      WriteAll(STDOUT_FILENO, converted, CodePage437ToUtf8(data, take, converted));
      data += take;
      n -= take;
    }
  }
  // Never converted: it carries the host's paths, which are its own bytes.
  void WriteErr(const char* data, size_t n) override { WriteAll(STDERR_FILENO, data, n); }

 private:
  const bool utf8_;
};

}  // namespace

Console& Console::Default() {
  static PosixConsole host;
  return host;
}

}  // namespace platform
