// TIDYLIST's run driver in memory: a configuration whose reading fails in
// the middle of an area line must not take the piece read for an area.
#include <gtest/gtest.h>

#include "faulty_file_system.h"
#include "in_process.h"
#include "run_driver.h"

namespace {

using testing_support::FaultRule;
using testing_support::FaultyFileSystem;
using testing_support::MemoryFileSystem;
using testing_support::Op;
using testing_support::RunInProcess;

TEST(Driver, AReadErrorInTheMiddleOfAnAreaLineStopsBeforeIt) {
  MemoryFileSystem memory;
  FaultyFileSystem faulty(memory);
  // Area lines of 100 bytes across the reader's first block of 64 KiB: the
  // second read of the file fails, in the middle of one of them.
  const std::string folder(98, 'A');
  std::string config = "T\r\nS\r\nNAME\r\n";
  while (config.size() < (1 << 16) + 1000) config += folder + "\r\n";
  memory.Put("BBS.CFG", config);
  memory.Put(folder + "/SFFILES.BBS", "");
  memory.Put(folder.substr(0, 37) + "/SFFILES.BBS", "");  // what a piece of a line would name
  FaultRule rule;
  rule.op = Op::Read;
  rule.n = 2;
  rule.folder = testing_support::kOpenedByPath;
  faulty.Add(rule);
  const auto r = RunInProcess(tidylist::RunTidylist, faulty, {"BBS.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("* NOTE: Error Reading Config File BBS.CFG!!  Program Halting!\n"), std::string::npos);
  const size_t whole = ((1 << 16) - 11) / 100;  // the area lines that the first block holds whole
  size_t areas = 0;
  for (size_t at = r.out.find("Loading File Area"); at != std::string::npos; at = r.out.find("Loading File Area", at + 1))
    ++areas;
  EXPECT_EQ(areas, whole);
  EXPECT_EQ(r.out.find("Loading File Area " + std::to_string(whole + 1) + " "), std::string::npos);
}

}  // namespace
