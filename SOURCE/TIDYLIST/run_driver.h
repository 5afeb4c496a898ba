// What TIDYLIST's main does around the per-area work.
#pragma once

#include "services.h"

namespace tidylist {

// The whole run; returns the exit status (0 complete, 1 after a fatal stop).
int RunTidylist(int argc, char** argv, const platform::Services& services);

// The 1200 Hz tone for 500 ms that follows the message of some fatal stops.
void SoundAlarm(const platform::Services& services);

}  // namespace tidylist
