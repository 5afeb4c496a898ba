// The alarm tone of the fatal stops: sounded only where someone sits.
#pragma once

namespace platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // The host's, for `main`.
  static Speaker& Default();
  // A tone of `hertz` for `milliseconds`, or nothing where it cannot be heard.
  virtual void Tone(unsigned hertz, unsigned milliseconds) = 0;
};

}  // namespace platform
