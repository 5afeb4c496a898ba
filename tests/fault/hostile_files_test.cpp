// Lists and areas that are not what they seem, on real files: a list that is
// a symbolic link, a list with the set-user-ID bit, non-lists under the
// list's name for CLEARSAV, and folders and files that an unprivileged user
// may not touch. Memory limits against a build without the sanitizers.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utime.h>
#include <unistd.h>

#include <filesystem>

#include "programs.h"
#include "skips.h"

namespace fault {
namespace {

namespace fs = std::filesystem;
using testing_support::Skip;

const std::string kConfig = "T\r\nS\r\nNAME\r\nAREA1\r\n";
const std::string kList = Crlf("B.ZIP               1  01/01/90  b\nA.ZIP               1  01/01/90  a\n");

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Nothing is read through a link, and nothing of its target's is stamped on a new list.
TEST(HostileFiles, AListThatIsASymbolicLinkIsRefused) {
  for (const char* target : {"../SECRET", "/no/such/share/SFFILES.BBS"}) {
    SCOPED_TRACE(target);
    Scratch areas;
    areas.Put("BBS.CFG", kConfig);
    areas.Put("SECRET", "the bytes of a protected file\r\n");
    areas.Put("AREA1/SFFILES.TDL", "a backup\r\n");
    fs::create_directories(areas.dir() / "AREA1");
    fs::create_symlink(target, areas.dir() / "AREA1/SFFILES.BBS");
    const Files before = areas.Snapshot();
    const ChildResult r = RunChild(areas.dir(), ShippedTidylist(), {"BBS.CFG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(EndsWith(r.output, "Loading File Area 1 - Path: AREA1\\SFFILES.BBS\n"
                                   "* NOTE: AREA1\\SFFILES.BBS Is A Link, Not A List!!  Program Halting!\n"))
        << r.output;
    EXPECT_NE(r.errors.find("tidylist: " + (areas.dir() / "AREA1/SFFILES.BBS").string() +
                            ": a symbolic link, not a list\n"),
              std::string::npos)
        << r.errors;
    EXPECT_EQ(areas.Snapshot(), before);
    EXPECT_TRUE(fs::is_symlink(areas.dir() / "AREA1/SFFILES.BBS"));
  }
}

TEST(HostileFiles, ANewListNeverGetsTheSetIdBits) {
  Scratch areas;
  areas.Put("BBS.CFG", kConfig);
  areas.Put("AREA1/SFFILES.BBS", kList);
  const fs::path list = areas.dir() / "AREA1/SFFILES.BBS";
  ASSERT_EQ(chmod(list.c_str(), 06755), 0);
  const ChildResult r = RunChild(areas.dir(), ShippedTidylist(), {"BBS.CFG"});
  ASSERT_EQ(r.status, 0) << r.output;
  struct stat st;
  ASSERT_EQ(stat(list.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(stat((areas.dir() / "AREA1/SFFILES.TDL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 06755u);  // the old list as it was
}

// CLEARSAV keeps the backup unless SFFILES.BBS is a regular file.
TEST(HostileFiles, ClearsavKeepsTheBackupBesideEveryNonList) {
  Scratch areas;
  std::string config = "T\r\nS\r\nNAME\r\n";
  const char* kinds[] = {"DANGLING", "LINKED", "FOLDER", "FIFO", "DEVICE", "NONE"};
  for (const char* k : kinds) {
    config += std::string(k) + "\r\n";
    areas.Put(std::string(k) + "/SFFILES.TDL", "the only copy\r\n");
  }
  areas.Put("BBS.CFG", config);
  areas.Put("REAL.BBS", kList);
  fs::create_symlink("/no/such/share/SFFILES.BBS", areas.dir() / "DANGLING/SFFILES.BBS");
  fs::create_symlink("../REAL.BBS", areas.dir() / "LINKED/SFFILES.BBS");
  fs::create_directory(areas.dir() / "FOLDER/SFFILES.BBS");
  ASSERT_EQ(mkfifo((areas.dir() / "FIFO/SFFILES.BBS").c_str(), 0644), 0);
  const bool device = mknod((areas.dir() / "DEVICE/SFFILES.BBS").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
  const ChildResult r = RunChild(areas.dir(), ShippedClearsav(), {"BBS.CFG"});
  EXPECT_EQ(r.status, 1) << r.output;  // a lost list is no success
  for (const char* k : kinds) {
    if (std::string(k) == "DEVICE" && !device) continue;
    EXPECT_NE(r.output.find("* NOTE: " + std::string(k) + "\\SFFILES.TDL Kept: SFFILES.BBS Is Missing!!\n"),
              std::string::npos)
        << k << "\n" << r.output;
    EXPECT_NE(r.errors.find("/" + std::string(k) + "/SFFILES.TDL: kept: SFFILES.BBS is missing, this is the only copy\n"),
              std::string::npos)
        << k << "\n" << r.errors;
    EXPECT_TRUE(areas.Has(std::string(k) + "/SFFILES.TDL")) << k;
  }
}

// What an unprivileged user may not do; as root the rights are lent to
// nobody for the run. Only a machine without that account is a reason not
// to: a program that nobody cannot start is a fault of the build or its
// install, and fails.
class AsNobody : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) SKIP_BECAUSE(Skip::NotRoot) << "needs root to hand files to an unprivileged user";
    if (getpwuid(65534) == nullptr) SKIP_OR_FAIL_UNDER_CI(Skip::NoUser) << "no account with the user ID 65534 (nobody)";
    ASSERT_EQ(chmod(areas_.dir().c_str(), 0755), 0);
    // Copies of the programs where nobody may start them: the build may lie
    // in a folder that only root may search (a clone in a mktemp -d folder).
    ASSERT_EQ(chmod(bin_.dir().c_str(), 0755), 0);
    for (const std::string& program : {ShippedTidylist(), ShippedClearsav(), ShippedListadd()}) {
      const std::filesystem::path copy = bin_.dir() / std::filesystem::path(program).filename();
      std::filesystem::copy_file(program, copy);
      const ChildResult r = Run(copy.string(), {"--version"});
      ASSERT_EQ(r.status, 0) << "nobody cannot start " << copy.string() << ": " << r.Describe() << "\n"
                             << r.output << r.errors;
    }
  }
  std::string Tidylist() const { return (bin_.dir() / std::filesystem::path(ShippedTidylist()).filename()).string(); }
  std::string Clearsav() const { return (bin_.dir() / std::filesystem::path(ShippedClearsav()).filename()).string(); }
  std::string Listadd() const { return (bin_.dir() / std::filesystem::path(ShippedListadd()).filename()).string(); }
  void Own(const std::string& relative) { ASSERT_EQ(chown((areas_.dir() / relative).c_str(), 65534, 65534), 0); }
  ChildResult Run(const std::string& program, const std::vector<std::string>& args = {"BBS.CFG"}) {
    ChildOptions options;
    options.asNobody = true;
    return RunChild(areas_.dir(), program, args, options);
  }
  Scratch areas_, bin_;
};

// A list that is there but may not be read: its backup and temporary file
// may be all that is left of a good list, and stay.
TEST_F(AsNobody, AListThatMayNotBeReadLeavesEveryFile) {
  areas_.Put("BBS.CFG", kConfig);
  areas_.Put("AREA1/SFFILES.BBS", kList);
  areas_.Put("AREA1/SFFILES.TDL", "a backup\r\n");
  areas_.Put("AREA1/00000001.TMP", "a temporary file\r\n");
  Own("AREA1");
  Own("AREA1/SFFILES.TDL");
  Own("AREA1/00000001.TMP");
  ASSERT_EQ(chmod((areas_.dir() / "AREA1/SFFILES.BBS").c_str(), 0600), 0);
  const Files before = areas_.Snapshot();
  const ChildResult r = Run(Tidylist());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(EndsWith(r.output, "* NOTE: Error Opening AREA1\\SFFILES.BBS!!  Program Halting!\n")) << r.output;
  EXPECT_NE(r.errors.find("/AREA1/SFFILES.BBS: Permission denied\n"), std::string::npos) << r.errors;
  EXPECT_EQ(areas_.Snapshot(), before);
}

TEST_F(AsNobody, AFolderWhereNoTemporaryFileCanBeMade) {
  areas_.Put("BBS.CFG", kConfig);
  areas_.Put("AREA1/SFFILES.BBS", kList);
  ASSERT_EQ(chmod((areas_.dir() / "AREA1/SFFILES.BBS").c_str(), 0644), 0);
  const Files before = areas_.Snapshot();
  const ChildResult r = Run(Tidylist());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(EndsWith(r.output, "* NOTE: Error Opening Temporary File AREA1\\00000001.TMP!!\n"
                                 "         Program Halting!\n"))
      << r.output;
  EXPECT_NE(r.errors.find("/AREA1/00000001.TMP: Permission denied\n"), std::string::npos) << r.errors;
  EXPECT_EQ(areas_.Snapshot(), before);
}

TEST_F(AsNobody, ClearsavSaysWhenABackupCannotGo) {
  areas_.Put("BBS.CFG", "T\r\nS\r\nNAME\r\nAREA1\r\nAREA2\r\n");
  areas_.Put("AREA1/SFFILES.BBS", kList);
  areas_.Put("AREA1/SFFILES.TDL", "a backup in a folder nobody may change\r\n");
  areas_.Put("AREA2/SFFILES.BBS", kList);
  areas_.Put("AREA2/SFFILES.TDL", "a backup that may go\r\n");
  Own("AREA2");
  const ChildResult r = Run(Clearsav());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Removing AREA1\\SFFILES.TDL\n* NOTE: Error Removing AREA1\\SFFILES.TDL!!\n"
                          "Removing AREA2\\SFFILES.TDL\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.errors.find("/AREA1/SFFILES.TDL: Permission denied\n"), std::string::npos) << r.errors;
  EXPECT_TRUE(areas_.Has("AREA1/SFFILES.TDL"));
  EXPECT_FALSE(areas_.Has("AREA2/SFFILES.TDL"));
}

// A folder that nobody may open may hold a backup all the same: said as a
// backup that could not go, with the reason, and status 1.
TEST_F(AsNobody, ClearsavSaysWhenItCannotLookIntoAFolder) {
  areas_.Put("BBS.CFG", "T\r\nS\r\nNAME\r\nAREA1\r\nAREA2\r\nGONE\r\n");
  areas_.Put("AREA1/SFFILES.BBS", kList);
  areas_.Put("AREA1/SFFILES.TDL", "a backup in a folder nobody may open\r\n");
  areas_.Put("AREA2/SFFILES.BBS", kList);
  areas_.Put("AREA2/SFFILES.TDL", "a backup that may go\r\n");
  ASSERT_EQ(chmod((areas_.dir() / "AREA1").c_str(), 0700), 0);
  Own("AREA2");
  const ChildResult r = Run(Clearsav());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("Removing AREA1\\SFFILES.TDL\n* NOTE: Error Removing AREA1\\SFFILES.TDL!!\n"
                          "Removing AREA2\\SFFILES.TDL\nRemoving GONE\\SFFILES.TDL\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.errors.find("/AREA1: Permission denied\n"), std::string::npos) << r.errors;
  EXPECT_TRUE(areas_.Has("AREA1/SFFILES.TDL"));
  EXPECT_FALSE(areas_.Has("AREA2/SFFILES.TDL"));
}

// An empty area line names the root folder: LISTADD makes no first list
// there (as root it could), and goes on with the next area.
TEST_F(AsNobody, ListaddMakesNoFirstListInTheRootFolder) {
  ASSERT_FALSE(std::filesystem::exists("/SFFILES.BBS")) << "this machine's root folder holds a list";
  areas_.Put("BBS.CFG", "T\r\nS\r\nNAME\r\n\r\nAREA1\r\n");
  areas_.Put("AREA1/OLD.TXT", "an old file");
  ASSERT_EQ(utime((areas_.dir() / "AREA1/OLD.TXT").c_str(), nullptr), 0);
  const struct utimbuf old{946684800, 946684800};  // 2000
  ASSERT_EQ(utime((areas_.dir() / "AREA1/OLD.TXT").c_str(), &old), 0);
  Own("AREA1");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"BBS.CFG", "/NW"}, {"BBS.CFG"}}) {
    const ChildResult r = Run(Listadd(), args);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Adding To File Area 1 - Path: \\SFFILES.BBS . . . . . \n"
                            "* NOTE: Area 1 Skipped: It Names The Root Folder!!\n"
                            "Adding To File Area 2 - Path: AREA1\\SFFILES.BBS . . . . . 1 "),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.errors, "listadd: /SFFILES.BBS: no first list is made in the root folder\n");
    EXPECT_FALSE(std::filesystem::exists("/SFFILES.BBS"));
  }
  EXPECT_TRUE(areas_.Has("AREA1/SFFILES.BBS"));
}

// Memory limits from too little to enough: every run ends by itself, with
// status 0 or a message, and leaves no temporary file that its own lock keeps.
// On one CPU the run is one thread, and the same limits stop the same runs
// on every machine; on two, how much an area prepared ahead holds when the
// limit is hit depends on timing.
TEST(MemoryLimits, EveryLimitEndsCleanly) {
  const std::string program = PlainTidylist();
  if (program.empty())
    SKIP_OR_FAIL_UNDER_CI(Skip::NoPlainBuild) << "no build without the sanitizers was given (TIDYLIST_PLAIN)";
  const Fixture fixture = LargeAreas(2, 60000);
  Scratch areas;
  const CleanRun clean = RunClean(areas, fixture, {fixture.configName});
  ASSERT_EQ(clean.result.status, 0);
  const Judge judge{fixture, clean.newLists, true, false};
  for (unsigned cpus : {1u, 2u}) {
    int stopped = 0, done = 0;
    for (long long mb = 8; mb <= 96; mb += 2) {
      areas.Restore(fixture.Initial());
      ChildOptions options;
      options.memoryLimit = mb << 20;
      options.cpus = cpus;
      const ChildResult r = RunChild(areas.dir(), program, {fixture.configName}, options);
      ASSERT_TRUE(r.Exited()) << mb << " MB, " << cpus << " CPUs: " << r.Describe();
      ASSERT_TRUE(r.status == 0 || r.status == 1) << mb << " MB: " << r.Describe() << "\n" << r.output;
      (r.status == 0 ? done : stopped)++;
      const Files after = areas.Snapshot();
      EXPECT_EQ(judge.Check(after, OutcomeOf(r)), "") << mb << " MB, " << cpus << " CPUs\n" << r.output << Listing(after);
      for (const Area& a : fixture.areas) EXPECT_FALSE(after.count(a.Temp())) << mb << " MB: " << a.Temp();
    }
    std::printf(cpus == 1 ? "[ memory ] limits of 8 to 96 MB on 1 CPU: %d runs stopped, %d done\n"
                          : "[ memory ~ ] limits of 8 to 96 MB on 2 CPUs: %d runs stopped, %d done\n",
                stopped, done);
    EXPECT_GT(stopped, 0) << "no limit was too little on " << cpus << " CPUs";
    EXPECT_GT(done, 0) << "no limit was enough on " << cpus << " CPUs";
  }
}

}  // namespace
}  // namespace fault
