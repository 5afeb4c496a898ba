// The PC speaker of a Linux virtual console; elsewhere a bell on the
// controlling terminal. Standard output never sees a byte of it.
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "speaker.h"

namespace dos {
namespace {

constexpr unsigned long kTimerHz = 1193180;  // the clock of the PC's programmable interval timer

void Wait(unsigned milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int OpenTerminal(const char* name) { return open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

bool Sound(int fd, unsigned hertz, unsigned milliseconds) {
  if (fd < 0) return false;
  if (ioctl(fd, KIOCSOUND, static_cast<unsigned long>(kTimerHz / hertz)) != 0) return false;
  Wait(milliseconds);
  ioctl(fd, KIOCSOUND, 0UL);
  return true;
}

}  // namespace

void Tone(unsigned hertz, unsigned milliseconds) {
  if (hertz == 0 || milliseconds == 0) return;
  const int tty = OpenTerminal("/dev/tty");
  bool sounded = Sound(tty, hertz, milliseconds);
  if (!sounded) {
    const int console = OpenTerminal("/dev/console");
    sounded = Sound(console, hertz, milliseconds);
    if (console >= 0) close(console);
  }
  if (!sounded && tty >= 0) {
    static const char kBell = 0x07;
    if (write(tty, &kBell, 1) != 1) {
      // no terminal to ring: silent
    }
  }
  if (tty >= 0) close(tty);
}

}  // namespace dos
