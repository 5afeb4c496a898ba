// A test-only main: the program on the host's file system wrapped in the
// faulty one, so that the tests can make any call fail, or kill the process
// at it, in a real process on real files. Never installed.
//
//   TIDYLIST_FAULT="Rename:2"          the second rename fails
//   TIDYLIST_FAULT="Write:3+"          the third write and every later one fail
//   TIDYLIST_FAULT="Replace:1!"        the process is killed at the first replace
//   TIDYLIST_FAULT="Link:1+=Unsupported"  as on a file system without hard links
//   TIDYLIST_FAULT="Write:2@AREA1"     the second write in that folder fails
//   TIDYLIST_FAULT_COUNT=FILE          at exit, one line per kind: name, calls, failures
//                                      (then per kind and folder: "Write@AREA1", calls)
//   TIDYLIST_FAULT_CPUS=N              the run may use N CPUs (1: the areas in turn, in
//                                      an order of calls that does not change from run to run)
#include <cstdio>
#include <cstdlib>

#include "faulty_file_system.h"
#include "services.h"
#include FAULTY_PROGRAM_HEADER

int main(int argc, char** argv) {
  platform::Services host = platform::HostServices();
  testing_support::FaultyFileSystem faulty(host.files);
  if (const char* setting = std::getenv("TIDYLIST_FAULT")) {
    if (!faulty.AddRules(setting)) {
      std::fprintf(stderr, "faulty: cannot read TIDYLIST_FAULT=\"%s\"\n", setting);
      return 125;
    }
  }
  unsigned cpus = host.cpus;
  if (const char* n = std::getenv("TIDYLIST_FAULT_CPUS")) cpus = static_cast<unsigned>(std::strtoul(n, nullptr, 10));
  const platform::Services services{faulty, host.console, host.speaker, host.clock, cpus > 0 ? cpus : 1};
  const int status = FAULTY_PROGRAM_ENTRY(argc, argv, services);
  if (const char* countPath = std::getenv("TIDYLIST_FAULT_COUNT")) {
    if (std::FILE* f = std::fopen(countPath, "wb")) {
      const std::string counts = faulty.Counts();
      std::fwrite(counts.data(), 1, counts.size(), f);
      std::fclose(f);
    }
  }
  return status;
}
