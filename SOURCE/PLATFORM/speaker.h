#pragma once

namespace dos {

// A tone on the PC speaker where the process has one; otherwise a bell on the
// controlling terminal if there is one, and no wait. Never a byte on standard output.
void Tone(unsigned hertz, unsigned milliseconds);

}  // namespace dos
