// The alarm on Linux: only on the controlling terminal, where someone sits.
// On a virtual console the PC speaker sounds through its ioctl; on any other
// terminal a bell byte goes to the terminal (never to standard output).
// Without a controlling terminal (cron, a service) nothing is sounded.
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "speaker.h"
#include "speaker_terminal.h"

namespace platform {
namespace {

constexpr unsigned long kTimerHz = 1193180;  // the clock of the PC's programmable interval timer

void Wait(unsigned milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

class TerminalSpeaker final : public Speaker {
 public:
  void Tone(unsigned hertz, unsigned milliseconds) override { ToneOnTerminal("/dev/tty", hertz, milliseconds); }
};

}  // namespace

ToneTarget ToneOnTerminal(const char* terminal, unsigned hertz, unsigned milliseconds) {
  if (hertz == 0 || milliseconds == 0) return ToneTarget::Nothing;
  const int tty = open(terminal, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty < 0) return ToneTarget::Nothing;
  ToneTarget target = ToneTarget::Nothing;
  // Only a virtual console takes the ioctl (a divisor of 0 would mean "off").
  const unsigned long divisor = hertz < kTimerHz ? kTimerHz / hertz : 1;
  if (ioctl(tty, KIOCSOUND, divisor) == 0) {
    Wait(milliseconds);
    ioctl(tty, KIOCSOUND, 0UL);
    target = ToneTarget::Speaker;
  } else if (RingBell(tty)) {
    target = ToneTarget::Bell;
  }
  close(tty);
  return target;
}

Speaker& Speaker::Default() {
  static TerminalSpeaker host;
  return host;
}

}  // namespace platform
