// What the programs are handed by `main`: the file system, the console, the
// speaker and the clock. Nothing below `main` reaches the host otherwise.
#pragma once

#include "clock.h"
#include "console.h"
#include "file_system.h"
#include "speaker.h"

namespace platform {

struct Services {
  FileSystem& files;
  Console& console;
  Speaker& speaker;
  Clock& clock;
  unsigned cpus = 1;  // that the process may use
};

// The host's, with the process made ready for them: a file-size limit makes
// a write fail instead of ending the program.
Services HostServices();

}  // namespace platform
