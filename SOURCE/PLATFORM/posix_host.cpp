// The host's services on a POSIX system: the file system and the clock.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "posix_file_system.h"
#include "services.h"
#include "usable_cpus.h"

namespace platform {
namespace {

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

Clock& Clock::Default() {
  static PosixClock host;
  return host;
}

Services HostServices() {
  // A file-size limit would end the program in the middle of a write; as an
  // ignored signal it is a write error with its message.
  signal(SIGXFSZ, SIG_IGN);
  return Services{FileSystem::Default(), Console::Default(), Speaker::Default(), Clock::Default(), UsableCpus()};
}

}  // namespace platform
