// The frame around every program: what counts as a request for the help or
// the version, and what a run that memory stops says, and where.
#include "program_frame.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "memory_file_system.h"
#include "test_host.h"

namespace {

using common::Asked;

struct Line {
  std::vector<std::string> args;
  Asked asked;
};

TEST(ProgramFrame, HelpAndVersionOnlyAsTheSoleArgument) {
  const Line lines[] = {
      {{"--help"}, Asked::Help},         {{"-h"}, Asked::Help},
      {{"/?"}, Asked::Help},             {{"--version"}, Asked::Version},
      {{}, Asked::Work},                 {{"BBS.CFG"}, Asked::Work},
      {{"--HELP"}, Asked::Work},         {{"/h"}, Asked::Work},
      {{"BBS.CFG", "--help"}, Asked::Work},  // a configuration file named so, then an option
      {{"--help", "--version"}, Asked::Work},
  };
  for (const Line& line : lines) {
    std::vector<std::string> args{"prog"};
    args.insert(args.end(), line.args.begin(), line.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    EXPECT_EQ(common::WhatIsAsked(static_cast<int>(argv.size()), argv.data()), line.asked)
        << testing::PrintToString(line.args);
  }
}

int stops = 0;
int StopWithAlarm(const platform::Services&) {
  ++stops;
  return 7;
}

int RunsOutOfMemory(int, char**, common::ProgramFrame& frame) {
  frame.SayBanner();
  throw std::bad_alloc();
}

int ListsToStandardOutput(int, char**, common::ProgramFrame& frame) {
  frame.OutputIsTheResult();
  frame.services().console.Write("the list\n");
  throw std::bad_alloc();
}

TEST(ProgramFrame, MemoryRunningOutSaysTheProgramsOwnWordsAndStops) {
  struct Case {
    common::ProgramFrame::Work work;
    int (*stop)(const platform::Services&);
    int status;
    std::string out;
  };
  const std::string banner = "PROG Version " + std::string(common::text::kVersion) + " -=- Credit\n" +
                             common::text::kContact + "\n\n";
  const Case cases[] = {
      {RunsOutOfMemory, nullptr, 1, banner + "* Out!\n"},
      {RunsOutOfMemory, StopWithAlarm, 7, banner + "* Out!\n"},
      {ListsToStandardOutput, nullptr, 1, "the list\n"},  // no words of the stop in the list
  };
  for (const Case& c : cases) {
    const common::ProgramDescriptor d{"prog", "PROG", "Credit", common::text::BannerStyle::TrailingBlank,
                                      "help\n", "", "* Out!\n", c.stop};
    testing_support::MemoryFileSystem files;
    testing_support::CaptureConsole console;
    testing_support::RecordingSpeaker speaker;
    testing_support::FixedClock clock;
    const platform::Services services{files, console, speaker, clock, 1};
    std::string config = "BBS.CFG";
    char* argv[] = {config.data(), config.data()};
    stops = 0;
    common::ProgramFrame frame(d, services);
    EXPECT_EQ(frame.Run(2, argv, c.work), c.status);
    EXPECT_EQ(console.out, c.out);
    EXPECT_EQ(console.err, "prog: out of memory\n");
    EXPECT_EQ(stops, c.stop ? 1 : 0);
  }
}

TEST(ProgramFrame, HelpAndItsNoteOrTheVersionWithoutTheWork) {
  const common::ProgramDescriptor d{"prog", "PROG", "Credit", common::text::BannerStyle::LeadingBlank,
                                    "help\n", "\nno archives\n", "* Out!\n"};
  for (const char* asked : {"--help", "--version"}) {
    testing_support::MemoryFileSystem files;
    testing_support::CaptureConsole console;
    testing_support::RecordingSpeaker speaker;
    testing_support::FixedClock clock;
    const platform::Services services{files, console, speaker, clock, 1};
    std::string program = "prog", arg = asked;
    char* argv[] = {program.data(), arg.data()};
    common::ProgramFrame frame(d, services);
    EXPECT_EQ(frame.Run(2, argv, RunsOutOfMemory), 0);
    EXPECT_EQ(console.out, arg == "--help" ? "help\n\nno archives\n" : common::text::VersionLine("prog"));
    EXPECT_EQ(console.err, "");
  }
}

}  // namespace
