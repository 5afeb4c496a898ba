// The alarm on a POSIX system other than Linux: a bell byte on the
// controlling terminal only; without one, nothing is sounded.
#include <fcntl.h>
#include <unistd.h>

#include "speaker.h"
#include "speaker_terminal.h"

namespace platform {
namespace {

class TerminalBell final : public Speaker {
 public:
  void Tone(unsigned hertz, unsigned milliseconds) override { ToneOnTerminal("/dev/tty", hertz, milliseconds); }
};

}  // namespace

ToneTarget ToneOnTerminal(const char* terminal, unsigned hertz, unsigned milliseconds) {
  if (hertz == 0 || milliseconds == 0) return ToneTarget::Nothing;
  const int tty = open(terminal, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty < 0) return ToneTarget::Nothing;
  const ToneTarget target = RingBell(tty) ? ToneTarget::Bell : ToneTarget::Nothing;
  close(tty);
  return target;
}

Speaker& Speaker::Default() {
  static TerminalBell host;
  return host;
}

}  // namespace platform
