// The host's services on a POSIX system: the file system, standard output
// and error written with write(2) so that no library converts a byte, and
// the clock.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "posix_file_system.h"
#include "services.h"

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

class PosixClock final : public Clock {
 public:
  int64_t NowNs() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  }

  bool LocalDate(int64_t timeNs, CivilDate& date) override {
    // Floor division: a moment before 1970 belongs to the second before it.
    int64_t seconds = timeNs / 1000000000;
    if (timeNs % 1000000000 < 0) --seconds;
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (!localtime_r(&t, &local)) return false;
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    return true;
  }
};

}  // namespace

FileSystem& FileSystem::Default() {
  static posix::PosixFileSystem host;
  return host;
}

Console& Console::Default() {
  static PosixConsole host;
  return host;
}

Clock& Clock::Default() {
  static PosixClock host;
  return host;
}

Services HostServices() {
  // A file-size limit would end the program in the middle of a write; as an
  // ignored signal it is a write error with its message.
  signal(SIGXFSZ, SIG_IGN);
  return Services{FileSystem::Default(), Console::Default(), Speaker::Default(), Clock::Default()};
}

}  // namespace dos
