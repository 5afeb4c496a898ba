// LISTCHK's paths and links on a file system of the test's making: an area
// at the root of the host, every kind of node under a listed name, and the
// separator that the file system says its host puts between names.
#include <gtest/gtest.h>

#include <string>

#include "check_lists.h"
#include "faulty_file_system.h"
#include "in_process.h"

namespace {

using testing_support::InProcessRun;
using testing_support::MemoryFileSystem;
using testing_support::RunInProcess;

// The memory file system as a host whose paths separate names by "\".
class BackslashHost final : public platform::FileSystem {
 public:
  explicit BackslashHost(platform::FileSystem& base) : base_(base) {}
  platform::Status OpenRead(const std::string& path, platform::Share share, std::unique_ptr<platform::File>& file) override {
    return base_.OpenRead(path, share, file);
  }
  platform::Status OpenFolder(const std::string& path, std::unique_ptr<platform::Folder>& folder) override {
    return base_.OpenFolder(path, folder);
  }
  std::string HostPath(const std::string& path) override { return base_.HostPath(path); }
  char Separator() const override { return '\\'; }

 private:
  platform::FileSystem& base_;
};

std::string Entry(const std::string& name) {
  std::string line = name;
  line.resize(12, ' ');
  return line + "    1,234  01/02/95  A file for the callers\r\n";
}

// The finding lines of a run: what stands between the banner and the summary.
std::string Findings(const InProcessRun& r) {
  const size_t begin = r.out.find("\n\n");
  const size_t end = r.out.rfind("* Checked ");
  if (begin == std::string::npos || end == std::string::npos || end < begin + 2) return "(no findings part) " + r.out;
  return r.out.substr(begin + 2, end - begin - 2);
}

TEST(ListchkPaths, WhatStandsUnderAListedNameAndAnAreaAtTheRoot) {
  MemoryFileSystem memory;
  memory.Put("BBS.CFG", "T\r\nS\r\nNAME\r\n\\\r\nArea1\r\n");
  memory.Put("SFFILES.BBS", Entry("GONE.ZIP"));
  memory.Put("AREA1/SFFILES.BBS", Entry("FILE.ZIP") + Entry("LINK.ZIP") + Entry("DANGLING.ZIP") + Entry("FOLDER") +
                                      Entry("PIPE") + Entry("TOPIPE") + Entry("TOFOLDER"));
  memory.Put("AREA1/FILE.ZIP", "a file");
  memory.Put("CDROM/GAME.ZIP", "on the disc");
  memory.MakeLink("AREA1/LINK.ZIP", "/CDROM/GAME.ZIP");
  memory.MakeLink("AREA1/DANGLING.ZIP", "/MNT/GONE.ZIP");
  memory.MakeFolder("AREA1/FOLDER");
  memory.MakeOther("AREA1/PIPE");
  memory.MakeLink("AREA1/TOPIPE", "PIPE");
  memory.MakeLink("AREA1/TOFOLDER", "/CDROM");
  memory.MakeLink("AREA1/EXTRA.ZIP", "/CDROM/GAME.ZIP");     // unlisted
  memory.MakeLink("AREA1/NOWHERE.ZIP", "/MNT/NOWHERE.ZIP");  // unlisted, and no file
  const InProcessRun r = RunInProcess(listchk::CheckLists, memory, {"BBS.CFG"});
  EXPECT_EQ(r.status, 2);
  // The root has its separator already; the files of the root that no
  // entry names are unlisted like any others.
  EXPECT_EQ(Findings(r),
            "MISSING    /GONE.ZIP\n"
            "UNLISTED   /BBS.CFG\n"
            "MISSING    /AREA1/DANGLING.ZIP (dangling link)\n"
            "MISSING    /AREA1/FOLDER (not a file)\n"
            "MISSING    /AREA1/PIPE (not a file)\n"
            "MISSING    /AREA1/TOPIPE (not a file)\n"
            "MISSING    /AREA1/TOFOLDER (not a file)\n"
            "UNLISTED   /AREA1/EXTRA.ZIP\n");
}

TEST(ListchkPaths, TheSeparatorIsTheFileSystemsOwn) {
  MemoryFileSystem memory;
  BackslashHost host(memory);
  memory.Put("BBS.CFG", std::string(60, 'h') + "\r\nS\r\nNAME\r\nAREA1\r\nAREA2\r\nNONE\r\n");
  memory.Put("AREA1/SFFILES.BBS", Entry("GONE.ZIP") + "\r\n");
  memory.Put("AREA2/SFFILES.BBS", Entry("GONE.ZIP"));
  memory.Put("AREA2/GONE.ZIP", "here");
  const InProcessRun r = RunInProcess(listchk::CheckLists, host, {"BBS.CFG"});
  EXPECT_EQ(r.status, 2);
  const std::string findings = Findings(r);
  EXPECT_NE(findings.find("HEADER     /BBS.CFG (line 1: 60 characters"), std::string::npos) << findings;
  EXPECT_EQ(findings.substr(findings.find('\n') + 1),
            "MISSING    /AREA1\\GONE.ZIP\n"
            "EMPTY      /AREA1\\SFFILES.BBS (line 2: an empty line: TIDYLIST drops it)\n"
            "NO-LIST    /NONE\\SFFILES.BBS (no such folder)\n"
            "ALSO-IN    /AREA1\\GONE.ZIP (also in /AREA2\\)\n");
}

// A folder that is there but cannot be opened says why, not "no such folder".
TEST(ListchkPaths, AFolderThatCannotBeOpenedSaysWhy) {
  MemoryFileSystem memory;
  testing_support::FaultyFileSystem faulty(memory);
  memory.Put("BBS.CFG", "T\r\nS\r\nNAME\r\nAREA1\r\nGONE\r\n");
  memory.Put("AREA1/SFFILES.BBS", Entry("FILE.ZIP"));
  testing_support::FaultRule rule;
  rule.op = testing_support::Op::OpenFolder;
  rule.failure = platform::Failure::Denied;
  faulty.Add(rule);
  const InProcessRun r = RunInProcess(listchk::CheckLists, faulty, {"BBS.CFG"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Findings(r),
            "NO-LIST    /AREA1/SFFILES.BBS (the folder cannot be opened: injected failure of OpenFolder)\n"
            "NO-LIST    /GONE/SFFILES.BBS (no such folder)\n");
}

}  // namespace
