// The alarm on Windows: Beep, which waits for the tone's end, and only where
// a console window shows that someone may sit (not under a scheduler or a
// service). Standard output never sees a byte of it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "speaker.h"

namespace platform {
namespace {

class Win32Speaker final : public Speaker {
 public:
  void Tone(unsigned hertz, unsigned milliseconds) override {
    if (hertz == 0 || milliseconds == 0 || GetConsoleWindow() == nullptr) return;
    // Beep takes 37 to 32767 Hz.
    if (hertz < 37) hertz = 37;
    if (hertz > 32767) hertz = 32767;
    Beep(hertz, milliseconds);
  }
};

}  // namespace

Speaker& Speaker::Default() {
  static Win32Speaker host;
  return host;
}

}  // namespace platform
