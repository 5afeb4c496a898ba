// The alarm on a POSIX system other than Linux: a bell byte on the
// controlling terminal only; without one, nothing is sounded.
#include <fcntl.h>
#include <unistd.h>

#include "speaker.h"

namespace dos {
namespace {

class TerminalBell final : public Speaker {
 public:
  void Tone(unsigned hertz, unsigned milliseconds) override {
    if (hertz == 0 || milliseconds == 0) return;
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (tty < 0) return;
    static const char kBell = 0x07;
    if (write(tty, &kBell, 1) != 1) {
      // a terminal that takes nothing: silent
    }
    close(tty);
  }
};

}  // namespace

Speaker& Speaker::Default() {
  static TerminalBell host;
  return host;
}

}  // namespace dos
