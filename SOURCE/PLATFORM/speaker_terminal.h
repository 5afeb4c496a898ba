// The alarm of a POSIX host goes to a terminal only, never to standard
// output. What the Speaker of `main` does, with the terminal as a parameter
// and its target as the result, so that a test can see where a tone went.
#pragma once

namespace platform {

enum class ToneTarget {
  Nothing,  // no such terminal (no controlling terminal: cron, a service)
  Speaker,  // a virtual console: the PC speaker sounded for the whole tone
  Bell,     // any other terminal: one bell byte written to it
};

// The tone on the terminal at `terminal`; the Speaker uses "/dev/tty", the
// controlling terminal, which the process does not acquire by this.
ToneTarget ToneOnTerminal(const char* terminal, unsigned hertz, unsigned milliseconds);

// One bell byte to the terminal open at `fd`. A job in the background rings
// it too instead of being stopped for writing to the terminal (stty tostop).
bool RingBell(int fd);

}  // namespace platform
