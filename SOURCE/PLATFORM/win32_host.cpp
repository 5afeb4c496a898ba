// The host's services on Windows: the file system and the clock.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

#include "services.h"
#include "win32_file_system.h"

namespace platform {
namespace {

constexpr int64_t kTicksFrom1601To1970 = 116444736000000000LL;

class Win32Clock final : public Clock {
 public:
  int64_t NowNs() override {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    return (ticks - kTicksFrom1601To1970) * 100;
  }

  bool LocalDate(int64_t timeNs, CivilDate& date) override {
    // Floor division: a moment before 1970 belongs to the step before it.
    int64_t steps = timeNs / 100;
    if (timeNs % 100 < 0) --steps;
    const int64_t ticks = steps + kTicksFrom1601To1970;
    if (ticks < 0) return false;
    FILETIME utc;
    utc.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks));
    utc.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    SYSTEMTIME universal, local;
    // The rules of daylight saving time of that date, not of today.
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
      return false;
    date.year = local.wYear;
    date.month = local.wMonth;
    date.day = local.wDay;
    return true;
  }
};

}  // namespace

FileSystem& FileSystem::Default() {
  static win32::Win32FileSystem host;
  return host;
}

Clock& Clock::Default() {
  static Win32Clock host;
  return host;
}

Services HostServices() {
  // A drive without its disk, or a share that is gone, fails the call
  // instead of asking someone who may not be there.
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  return Services{FileSystem::Default(), Console::Default(), Speaker::Default(), Clock::Default()};
}

}  // namespace platform
