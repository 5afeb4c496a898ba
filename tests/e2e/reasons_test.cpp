// Help and version, and the line on standard error that goes with every
// failure: the program's name, the path as it stands on the host, the
// reason. Standard output stays what it was.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "harness.h"

namespace e2e {
namespace {

class Reasons : public AreaTest {
 protected:
  std::string Host(const std::string& relative) const { return (dir_ / relative).string(); }
};

TEST_F(Reasons, HelpAndVersion) {
  struct Program {
    std::string name;
    std::vector<std::string> command;
  } programs[] = {{"tidylist", TidylistCommand()}, {"clearsav", ClearsavCommand()}, {"listchk", ListchkCommand()}};
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    auto run = [&](const std::vector<std::string>& args) { return RunIn(dir_, p.command, args); };
    for (const char* ask : {"--help", "-h", "/?"}) {
      const Result r = run({ask});
      EXPECT_EQ(r.status, 0) << ask;
      EXPECT_EQ(r.output.rfind(p.name + " - ", 0), 0u) << ask << "\n" << r.output;
      EXPECT_NE(r.output.find("Usage: " + p.name + " CONFIG"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("Exit status"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("man " + p.name), std::string::npos) << r.output;
      EXPECT_EQ(r.errors, "");
    }
    const Result v = run({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.output, p.name + " 1.10\n" + LicenseLine());
    // A configuration really named --help is given with its folder.
    Put("--help", "T\r\nS\r\nNAME\r\n");
    const Result c = run({"./--help"});
    EXPECT_EQ(c.status, 0) << c.output;
    EXPECT_EQ(c.output.find("Usage:"), std::string::npos);
  }
}

TEST_F(Reasons, PosixTidylistSaysWhyOnStandardError) {
  // No configuration file.
  Result r = Tidylist({"no-such.cfg"});
  EXPECT_EQ(r.output, TidylistBanner() + "* NOTE: Error Opening NO-SUCH.CFG!!  Program Halting!\n");
  // Standard error names it as typed: the upper-cased name is only what DOS would open.
  EXPECT_EQ(r.errors, "tidylist: " + Host("no-such.cfg") + ": No such file or directory\n");

  // A configuration held by a running TIDYLIST.
  Put("BBS.CFG", "T\r\nS\r\nNAME\r\nNOSUCH\r\n");
  const int held = open((dir_ / "BBS.CFG").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_SH), 0);
  r = Tidylist({"BBS.CFG"});
  close(held);
  EXPECT_EQ(r.output, TidylistBanner() + "* NOTE: Error Opening BBS.CFG!!  Program Halting!\n");
  EXPECT_EQ(r.errors, "tidylist: " + Host("BBS.CFG") + ": held open by another program\n");

  // An area folder that is not there.
  r = Tidylist({"BBS.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("* NOTE: Error Opening NOSUCH\\SFFILES.BBS!!  Program Halting!\n"), std::string::npos);
  EXPECT_EQ(r.errors, "tidylist: " + Host("NOSUCH") + ": no such folder\n");

  // Two names that differ only in letter case, neither spelt as asked.
  Put("BBS.CFG", "T\r\nS\r\nNAME\r\nAREA\r\n");
  Put("AREA/sffiles.bbs", "a\r\n");
  Put("AREA/SFFILES.bbs", "b\r\n");
  r = Tidylist({"BBS.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("* NOTE: More Than One File Matches AREA\\SFFILES.BBS In Letter Case!!  Program Halting!\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.errors, "tidylist: " + Host("AREA/SFFILES.BBS") +
                          ": more than one file matches in letter case: SFFILES.bbs, sffiles.bbs\n");

  // The command line.
  r = Tidylist({});
  EXPECT_EQ(r.errors, "tidylist: no configuration file given (see tidylist --help)\n");
}

TEST_F(Reasons, PosixClearsavAndListchkSayWhyOnStandardError) {
  Result r = Clearsav({"no-such.cfg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, ClearsavBanner() + "* NOTE: Error Opening no-such.cfg!!  Program Halting!\n");
  EXPECT_EQ(r.errors, "clearsav: " + Host("no-such.cfg") + ": No such file or directory\n");

  r = Listchk({"no-such.cfg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "listchk: " + Host("no-such.cfg") + ": No such file or directory\n");

  r = Clearsav({"a", "b"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "clearsav: exactly one argument, the configuration file, is needed (see clearsav --help)\n");
}

// Standard error carries failures only: a clean run says nothing there.
TEST_F(Reasons, ACleanRunSaysNothingOnStandardError) {
  Put("BBS.CFG", "T\r\nS\r\nNAME\r\nA1\r\n");
  Put("A1/SFFILES.BBS", Crlf("B.ZIP               1  01/01/90  b\nA.ZIP               1  01/01/90  a\n"));
  EXPECT_EQ(Tidylist({"BBS.CFG"}).errors, "");
  EXPECT_EQ(Clearsav({"BBS.CFG"}).errors, "");
}

}  // namespace
}  // namespace e2e
