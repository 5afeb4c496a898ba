// The tone through Beep, which waits for its end; where the system has no
// speaker it returns at once. Standard output never sees a byte of it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "speaker.h"

namespace dos {

void Tone(unsigned hertz, unsigned milliseconds) {
  if (hertz == 0 || milliseconds == 0) return;
  // Beep takes 37 to 32767 Hz.
  if (hertz < 37) hertz = 37;
  if (hertz > 32767) hertz = 32767;
  Beep(hertz, milliseconds);
}

}  // namespace dos
