// The new list takes the permission bits (never set-user-ID or set-group-ID)
// and the owner of the old one, whichever way it was made: at its turn or
// prepared ahead, written without a name or through the temporary file, a
// large list shared out over the threads, and by LISTADD.
#include <gtest/gtest.h>

#include "add_entries.h"
#include "fixtures.h"
#include "in_process.h"
#include "run_driver.h"

namespace {

using testing_support::InProcessRun;
using testing_support::MemoryFileSystem;
using testing_support::RunInProcess;

struct Path {
  const char* what;
  testing_support::Program program;
  unsigned cpus;
  bool large;    // over what is prepared ahead
  bool unnamed;  // the folder has files without a name
};

std::string LargeList() {
  std::string list;
  for (int k = 0; list.size() < (3u << 20) / 2; ++k) {
    char line[80];
    std::snprintf(line, sizeof line, "F%07d.ZIP     %5d  01/02/94  entry %d\r\n", k, k % 99999, k);
    list += line;
  }
  return list;
}

TEST(ListMode, TheNewListKeepsTheModeAndOwnerOfTheOld) {
  const Path paths[] = {
      {"one CPU", tidylist::RunTidylist, 1, false, true},
      {"four CPUs, prepared ahead", tidylist::RunTidylist, 4, false, true},
      {"four CPUs, a list over 1 MiB", tidylist::RunTidylist, 4, true, true},
      {"one CPU, no files without a name", tidylist::RunTidylist, 1, false, false},
      {"four CPUs, prepared ahead in memory", tidylist::RunTidylist, 4, false, false},
      {"LISTADD", listadd::AddEntries, 1, false, true},
      {"LISTADD, no files without a name", listadd::AddEntries, 4, false, false},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.what);
    MemoryFileSystem::Options options;
    options.unnamedFiles = p.unnamed;
    MemoryFileSystem memory(options);
    memory.Put("BBS.CFG", "My BBS\r\nSysop\r\nNAME\r\nAREA1\r\n");
    memory.Put("AREA1/SFFILES.BBS", p.large ? LargeList() : fault::Crlf("B.ZIP  1  01/01/90  b\nA.ZIP  1  01/01/90  a\n"));
    memory.Put("AREA1/NEW.TXT", "a file for LISTADD to add");
    memory.SetMode("AREA1/SFFILES.BBS", 06751);
    memory.SetOwner("AREA1/SFFILES.BBS", 4321, 8765);
    const std::string before = *memory.Get("AREA1/SFFILES.BBS");
    const InProcessRun r = RunInProcess(p.program, memory, {"BBS.CFG"}, 0, nullptr, false, p.cpus);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(memory.Get("AREA1/SFFILES.BBS"), before) << "the list was not replaced";
    EXPECT_EQ(memory.ModeOf("AREA1/SFFILES.BBS"), 0751u);
    EXPECT_EQ(memory.OwnerOf("AREA1/SFFILES.BBS"), std::make_pair(4321u, 8765u));
  }
}

}  // namespace
