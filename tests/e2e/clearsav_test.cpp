// CLEARSAV's run, end to end: which backups go, which stay, and what it says.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "skips.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Printed at the end of a run that got past its config file, even one that ends with status 1
// because a backup could not go.
const std::string kAllDone = "\xFE" " All Done!  Thank You For Using TIDYLIST!!\n";
const std::string kCommandLineError =
    "* NOTE: Command Line ERROR!!  Program Halting!\n"
    "\xFE" " USAGE: CLEARSAV [Config File]\n";
// Three header lines, so the fourth line read is the first area.
const std::string kHeader = "My BBS File Areas\r\nSysop\r\nDATE-D\r\n";

// Takes the path as the program prints it: a to z upper-cased and a backslash before the file
// name, whatever the spelling on disk.
std::string Removing(const std::string& path) { return "Removing " + path + "\n"; }
std::string Kept(const std::string& path) { return "* NOTE: " + path + " Kept: SFFILES.BBS Is Missing!!\n"; }
// The 139 counts the separator: a line of 138 bytes plus its backslash still fits, one of 139 does
// not. The line is echoed as typed, not upper-cased.
std::string DirectoryTooLong(const std::string& line) {
  return "* NOTE: Area " + line + " Skipped: Its Directory Is Longer Than 139 Characters!!\n";
}
// The message shows the first 149 bytes, which is what one read takes; the rest of the line is not
// printed.
std::string LineTooLong(const std::string& firstPiece) {
  return "* NOTE: Area " + firstPiece + "... Skipped: Its Line Is Longer Than 148 Characters!!\n";
}

// Only a to z, as DOS folds names.
std::string UpperAZ(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return name;
}

std::string Config(const std::vector<std::string>& areas) {
  std::string c = kHeader;
  for (const std::string& a : areas) c += a + "\r\n";
  return c;
}

// One run over a fresh folder: the files it starts with (each holding its own
// name), what the run prints between the banner and the closing text, and the
// files it deletes; every other file must stay as it was.
struct Case {
  std::string what, config;
  std::vector<std::string> files;
  std::string printed;
  std::vector<std::string> gone;
  int status = 0;
};

class ClearsavRun : public AreaTest {
 protected:
  // A path below the test folder as the programs spell it on the host:
  // absolute, from the folder's real path; under wine on drive Z:.
  std::string Host(const std::string& relative) const {
    std::string path = (fs::weakly_canonical(dir_) / relative).string();
    const std::vector<std::string> command = ClearsavCommand();
    if (command.empty() || fs::path(command[0]).filename() != "wine") return path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
  }
  void Clear() {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
  }

  Result Check(const Case& c) {
    SCOPED_TRACE(c.what);
    Clear();
    for (const std::string& f : c.files) Put(f, f);
    Put("BBS.CFG", c.config);
    std::map<std::string, std::string> expected = Files();
    for (const std::string& g : c.gone) EXPECT_EQ(expected.erase(g), 1u) << g;
    Result r = Clearsav({"BBS.CFG"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.output, ClearsavBanner() + c.printed + kAllDone);
    EXPECT_EQ(Files(), expected);
    return r;
  }
};

// The area has both its list and its backup, so a run that went on in spite of the error would
// delete A/SFFILES.TDL and change the snapshot.
TEST_F(ClearsavRun, CommandLineMustHoldExactlyOneArgument) {
  Put("BBS.CFG", Config({"A"}));
  Put("A/SFFILES.BBS", "list");
  Put("A/SFFILES.TDL", "backup");
  const std::map<std::string, std::string> before = Files();
  const std::vector<std::string> commandLines[] = {{}, {"BBS.CFG", "/NB"}, {"BBS.CFG", "/nb"}, {"BBS.CFG", "BBS.CFG"}};
  for (const auto& args : commandLines) {
    Result r = Clearsav(args);
    EXPECT_EQ(r.status, 1) << args.size();
    EXPECT_EQ(r.output, ClearsavBanner() + kCommandLineError) << args.size();
    EXPECT_EQ(Files(), before);
  }
}

// "As typed" holds for the messages. The lookup itself falls back on another case: Bbs.Cfg finds
// bbs.cfg. The folder LOWER does not exist, yet its Removing line is printed and the status is 0,
// which shows which config was read.
TEST_F(ClearsavRun, ConfigPathIsUsedAsTyped) {
  Result r = Clearsav({"no-such.cfg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, ClearsavBanner() + "* NOTE: Error Opening no-such.cfg!!  Program Halting!\n");

  Put("bbs.cfg", Config({"LOWER"}));
  r = Clearsav({"Bbs.Cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, ClearsavBanner() + Removing("LOWER\\SFFILES.TDL") + kAllDone);
}

// The area name in each config tells which of the two was opened.
TEST_F(ClearsavRun, PosixConfigPathIsUsedAsTypedWhenBothSpellingsExist) {
  // With both spellings on disk, the one typed is the one read.
  Put("bbs.cfg", Config({"LOWER"}));
  Put("BBS.CFG", Config({"UPPER"}));
  Result r = Clearsav({"bbs.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, ClearsavBanner() + Removing("LOWER\\SFFILES.TDL") + kAllDone);
}

// Having no areas is no error: the run prints only banner and closing text, with status 0. The
// backup in AREA1 is there to be missed if a header line were taken for an area.
TEST_F(ClearsavRun, ConfigWithoutAreaLines) {
  const std::vector<std::string> areas = {"AREA1/SFFILES.BBS", "AREA1/SFFILES.TDL"};
  // The literals are split after 0x1A because a hex escape takes every hex digit that follows it:
  // written in one piece, the A of AREA1 would become part of the escape.
  const Case cases[] = {
      {"empty", "", areas, "", {}},
      {"one line", "My BBS\r\n", areas, "", {}},
      {"two lines, no line feed at the end", "My BBS\r\nSysop", areas, "", {}},
      {"three lines", kHeader, areas, "", {}},
      {"0x1A in the header", "My BBS\r\n\x1A" "Sysop\r\nDATE-D\r\nAREA1\r\n", areas, "", {}},
      {"0x1A right after the header", kHeader + "\x1A" "AREA1\r\n", areas, "", {}},
  };
  for (const Case& c : cases) Check(c);
}

// The first two areas print the same path. The first removes the backup and the second finds none,
// which is no error; only BUSY turns the status to 1.
TEST_F(ClearsavRun, RemovesTheBackupOfEveryAreaAndNothingElse) {
  // Two spellings of one folder, a folder that does not exist, a backup that
  // cannot be deleted (a folder of that name), and an area without a backup.
  Put("BBS.CFG", Config({"area1", "AREA1\\", "GONE", "BUSY", "A2", "A3"}));
  Put("area1/SFFILES.BBS", "list 1");
  Put("area1/SFFILES.TDL", "backup 1");
  Put("area1/00000001.TMP", "temporary 1");
  Put("area1/FILE.ZIP", "a file");
  Put("BUSY/SFFILES.BBS", "busy list");
  // A file inside makes SFFILES.TDL a folder that is not empty, so a plain delete of that name
  // fails.
  Put("BUSY/SFFILES.TDL/inside", "kept");
  Put("A2/SFFILES.BBS", "list 2");
  Put("A2/SFFILES.TDL", "backup 2");
  Put("A3/SFFILES.BBS", "list 3");
  std::map<std::string, std::string> expected = Files();
  expected.erase("area1/SFFILES.TDL");
  expected.erase("A2/SFFILES.TDL");
  // A backup that cannot go is said, after its Removing line, and makes the status 1.
  const std::string printed = ClearsavBanner() + Removing("AREA1\\SFFILES.TDL") + Removing("AREA1\\SFFILES.TDL") +
                              Removing("GONE\\SFFILES.TDL") + Removing("BUSY\\SFFILES.TDL") +
                              "* NOTE: Error Removing BUSY\\SFFILES.TDL!!\n" + Removing("A2\\SFFILES.TDL") +
                              Removing("A3\\SFFILES.TDL") + kAllDone;
  Result r = Clearsav({"BBS.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, printed);
  EXPECT_EQ(Files(), expected);

  // A second run says the same and deletes nothing more.
  r = Clearsav({"BBS.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, printed);
  EXPECT_EQ(Files(), expected);
}

// The area line is upper-cased for printing and gets a backslash unless it already ends in one.
// Several cases put a second folder beside the right one, such as area next to area1, so that a
// line cut or trimmed wrongly deletes there and fails the comparison.
TEST_F(ClearsavRun, BackupPathFromTheAreaLine) {
  // One read takes up to 149 bytes, line feed included and carriage returns not counted. A header
  // line of 160 bytes is read as 149 and then 11, so these two reads and Sysop use up the three
  // header lines and HEADER3 becomes an area. With 148 bytes the line feed is byte 149, the line
  // is one read and HEADER3 stays header. The NUL case goes through Bytes because a std::string
  // made from a plain literal would end at the NUL.
  const Case cases[] = {
      {"the last line keeps its last byte without a line feed",
       kHeader + "area1",
       {"area1/SFFILES.BBS", "area1/SFFILES.TDL", "area/SFFILES.BBS", "area/SFFILES.TDL"},
       Removing("AREA1\\SFFILES.TDL"),
       {"area1/SFFILES.TDL"}},
      {"blanks stay, before the separator",
       Config({"my area "}),
       {"my area /SFFILES.BBS", "my area /SFFILES.TDL", "my area/SFFILES.BBS", "my area/SFFILES.TDL"},
       Removing("MY AREA \\SFFILES.TDL"),
       {"my area /SFFILES.TDL"}},
      {"slashes stay, names in lower case on disk",
       Config({"files/games\\"}),
       {"files/games/sffiles.bbs", "files/games/sffiles.tdl"},
       Removing("FILES/GAMES\\SFFILES.TDL"),
       {"files/games/sffiles.tdl"}},
      {"carriage returns are dropped wherever they stand",
       kHeader + "ar\rea1\r\r\n",
       {"area1/SFFILES.BBS", "area1/SFFILES.TDL"},
       Removing("AREA1\\SFFILES.TDL"),
       {"area1/SFFILES.TDL"}},
      {"bare line feeds as well",
       "My BBS\nSysop\nDATE-D\nAREA1\nAREA2\n",
       {"AREA1/SFFILES.BBS", "AREA1/SFFILES.TDL", "AREA2/SFFILES.BBS", "AREA2/SFFILES.TDL"},
       Removing("AREA1\\SFFILES.TDL") + Removing("AREA2\\SFFILES.TDL"),
       {"AREA1/SFFILES.TDL", "AREA2/SFFILES.TDL"}},
      {"a NUL byte ends the line",
       kHeader + Bytes("area1\0junk\r\n"),
       {"area1/SFFILES.BBS", "area1/SFFILES.TDL"},
       Removing("AREA1\\SFFILES.TDL"),
       {"area1/SFFILES.TDL"}},
      {"an area line after 0x1A is never read",
       Config({"AREA1"}) + "\x1A" "AREA2\r\n",
       {"AREA1/SFFILES.BBS", "AREA1/SFFILES.TDL", "AREA2/SFFILES.BBS", "AREA2/SFFILES.TDL"},
       Removing("AREA1\\SFFILES.TDL"),
       {"AREA1/SFFILES.TDL"}},
      // The root of the current drive: nothing of ours exists there.
      {"an empty area line", Config({""}), {}, Removing("\\SFFILES.TDL"), {}},
      {"a header line of 160 bytes takes two reads",
       std::string(160, 'h') + "\r\nSysop\r\nHEADER3\r\nAREA1\r\n",
       {"HEADER3/SFFILES.BBS", "HEADER3/SFFILES.TDL", "AREA1/SFFILES.BBS", "AREA1/SFFILES.TDL"},
       Removing("HEADER3\\SFFILES.TDL") + Removing("AREA1\\SFFILES.TDL"),
       {"HEADER3/SFFILES.TDL", "AREA1/SFFILES.TDL"}},
      {"a header line of 148 bytes takes one read",
       std::string(148, 'h') + "\r\nSysop\r\nHEADER3\r\nAREA1\r\n",
       {"HEADER3/SFFILES.BBS", "HEADER3/SFFILES.TDL", "AREA1/SFFILES.BBS", "AREA1/SFFILES.TDL"},
       Removing("AREA1\\SFFILES.TDL"),
       {"AREA1/SFFILES.TDL"}},
  };
  for (const Case& c : cases) Check(c);
}

// Names that differ only in case, bytes above 0x7F in names on disk and drive
// letters mean something else on Windows, whose file systems fold case
// themselves and keep their names in Unicode.
TEST_F(ClearsavRun, PosixBackupPathFromTheAreaLine) {
  // In the first case, folding that also turned 0x84 into 0x8E would delete in the other folder.
  // In the second, both spellings of the backup exist, and only the one matching the spelling of
  // the list may go.
  const Case cases[] = {
      {"only a to z are upper-cased",
       Config({"\x84rea"}),
       {"\x84rea/SFFILES.BBS", "\x84rea/SFFILES.TDL", "\x8Erea/SFFILES.BBS", "\x8Erea/SFFILES.TDL"},
       Removing("\x84REA\\SFFILES.TDL"),
       {"\x84rea/SFFILES.TDL"}},
      {"next to a list in lower case the backup is spelt in lower case, as TIDYLIST spells it",
       Config({"low"}),
       {"low/sffiles.bbs", "low/sffiles.tdl", "low/SFFILES.TDL"},
       Removing("LOW\\SFFILES.TDL"),
       {"low/sffiles.tdl"}},
      {"a drive letter names nothing", Config({"D:"}), {}, Removing("D:\\SFFILES.TDL"), {}},
  };
  for (const Case& c : cases) Check(c);
}

// Two limits apply in turn: a line that does not fit one read is refused as too long, and a line
// that fits can still be refused for its directory. Neither changes the status, as Check demands
// 0.
TEST_F(ClearsavRun, OverlongAreaLinesAreSkippedWhole) {
  // Each length sits on one side of a limit: 138 and a separator make 139 and pass, 139 makes 140
  // and fails, and 149 bytes fill one read with no room for the line feed.
  const std::string d138(138, 'd'), d139(139, 'd'), x149(149, 'x');
  // Every case ends with AREA1, to show that the run goes on behind the skipped line.
  const std::vector<std::string> area1 = {"AREA1/SFFILES.BBS", "AREA1/SFFILES.TDL"};
  // Takes its list by value, so the caller's names can be extended in place.
  auto with = [&](std::vector<std::string> files) {
    files.insert(files.end(), area1.begin(), area1.end());
    return files;
  };
  const std::vector<std::string> area2 = with({"AREA2/SFFILES.BBS", "AREA2/SFFILES.TDL"});
  // In x149 + "AREA2" the second read would yield exactly AREA2, a real area here, so its backup
  // must survive: the rest of a long line has to be thrown away up to its line feed, over as many
  // reads as that takes. At the end of the file there is no line feed to wait for, so exactly 149
  // bytes count as a whole line and fail on the directory limit instead.
  const Case cases[] = {
      {"a directory of 139 bytes with its separator is taken",
       Config({d138, "AREA1"}),
       with({d138 + "/SFFILES.BBS", d138 + "/SFFILES.TDL"}),
       Removing(std::string(138, 'D') + "\\SFFILES.TDL") + Removing("AREA1\\SFFILES.TDL"),
       {d138 + "/SFFILES.TDL", "AREA1/SFFILES.TDL"}},
      {"a directory of 140 bytes with its separator is not",
       Config({d139, "AREA1"}),
       with({d139 + "/SFFILES.BBS", d139 + "/SFFILES.TDL"}),
       DirectoryTooLong(d139) + Removing("AREA1\\SFFILES.TDL"),
       {"AREA1/SFFILES.TDL"}},
      {"a line of 148 bytes is read whole",
       Config({std::string(148, 'x'), "AREA1"}),
       area1,
       DirectoryTooLong(std::string(148, 'x')) + Removing("AREA1\\SFFILES.TDL"),
       {"AREA1/SFFILES.TDL"}},
      {"a line of 149 bytes leaves its line feed to a second read",
       Config({x149, "AREA1"}),
       area1,
       LineTooLong(x149) + Removing("AREA1\\SFFILES.TDL"),
       {"AREA1/SFFILES.TDL"}},
      {"the rest of a long line looks like an area",
       Config({x149 + "AREA2", "AREA1"}),
       area2,
       LineTooLong(x149) + Removing("AREA1\\SFFILES.TDL"),
       {"AREA1/SFFILES.TDL"}},
      {"a line of three pieces",
       Config({x149 + x149 + "AREA2", "AREA1"}),
       area2,
       LineTooLong(x149) + Removing("AREA1\\SFFILES.TDL"),
       {"AREA1/SFFILES.TDL"}},
      {"a long last line without a line feed",
       Config({"AREA1"}) + x149 + "AREA2",
       area2,
       Removing("AREA1\\SFFILES.TDL") + LineTooLong(x149),
       {"AREA1/SFFILES.TDL"}},
      {"a last line of exactly 149 bytes is whole",
       Config({"AREA1"}) + x149,
       area1,
       Removing("AREA1\\SFFILES.TDL") + DirectoryTooLong(x149),
       {"AREA1/SFFILES.TDL"}},
  };
  for (const Case& c : cases) Check(c);
}

// The only copy of a list stays, and the run says so where cron mails it:
// on standard error, with status 1.
TEST_F(ClearsavRun, BackupOfAnAreaWithoutItsListIsKept) {
  const Result r = Check({"the backup is the only copy of the list",
                          Config({"ONLY", "BOTH", "NONE", "low", "lowonly", "only\\"}),
                          {"ONLY/SFFILES.TDL", "BOTH/SFFILES.BBS", "BOTH/SFFILES.TDL", "NONE/FILE.ZIP",
                           "low/sffiles.bbs", "low/sffiles.tdl", "lowonly/sffiles.tdl"},
                          Kept("ONLY\\SFFILES.TDL") + Removing("BOTH\\SFFILES.TDL") + Removing("NONE\\SFFILES.TDL") +
                              Removing("LOW\\SFFILES.TDL") + Kept("LOWONLY\\SFFILES.TDL") + Kept("ONLY\\SFFILES.TDL"),
                          {"BOTH/SFFILES.TDL", "low/sffiles.tdl"},
                          1});
  std::string errors;
  for (const char* kept : {"ONLY/SFFILES.TDL", "lowonly/sffiles.tdl", "ONLY/SFFILES.TDL"})
    errors += "clearsav: " + Host(kept) + ": kept: SFFILES.BBS is missing, this is the only copy\n";
  EXPECT_EQ(r.errors, errors);
}

// Ties the two programs together: the backups come from a real TIDYLIST run, not from Put, so a
// change in how either one names them fails here.
TEST_F(ClearsavRun, DeletesExactlyTheBackupsThatTidylistKept) {
  Put("BBS.CFG", Config({"games", "Uploads\\", "new files "}));
  Put("games/sffiles.bbs", "B.ZIP  1\nA.ZIP  2\n");
  Put("UPLOADS/SFFILES.BBS", "U.ZIP  3\n");
  Put("new files /SFFILES.BBS", "N.ZIP  4\n");
  ASSERT_EQ(Tidylist({"BBS.CFG", "/NC"}).status, 0);
  std::map<std::string, std::string> expected = Files();
  // One backup in each area, in whatever spelling the system gave the renamed list.
  for (const std::string folder : {"games/", "UPLOADS/", "new files /"}) {
    size_t backups = 0;
    // Erasing from a map invalidates only the erased iterator, so the loop goes on from the one
    // erase returns and steps forward only when nothing was erased.
    for (auto it = expected.begin(); it != expected.end();) {
      const std::string& path = it->first;
      // The folder must match exactly and the rest in any case; a file deeper down has a further
      // slash in the rest and does not match.
      if (path.compare(0, folder.size(), folder) == 0 && UpperAZ(path.substr(folder.size())) == "SFFILES.TDL") {
        it = expected.erase(it);
        ++backups;
      } else {
        ++it;
      }
    }
    // With none or two found, the expected snapshot would not describe what CLEARSAV should leave,
    // so the test stops here.
    ASSERT_EQ(backups, 1u) << folder;
  }
  Result r = Clearsav({"BBS.CFG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, ClearsavBanner() + Removing("GAMES\\SFFILES.TDL") + Removing("UPLOADS\\SFFILES.TDL") +
                          Removing("NEW FILES \\SFFILES.TDL") + kAllDone);
  EXPECT_EQ(Files(), expected);
}

// A list spelt in lower case keeps its spelling here, and so does its backup;
// CLEARSAV finds the backup under that spelling.
TEST_F(ClearsavRun, PosixDeletesTheLowerCaseBackupThatTidylistKept) {
  Put("BBS.CFG", Config({"games"}));
  Put("games/sffiles.bbs", "B.ZIP  1\nA.ZIP  2\n");
  ASSERT_EQ(Tidylist({"BBS.CFG", "/NC"}).status, 0);
  std::map<std::string, std::string> expected = Files();
  ASSERT_EQ(expected.erase("games/sffiles.tdl"), 1u);
  Result r = Clearsav({"BBS.CFG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, ClearsavBanner() + Removing("GAMES\\SFFILES.TDL") + kAllDone);
  // Spells the result out in full: the list sorted, its bare line feeds turned into CR LF, and no
  // other file left. The comparison below then shows that CLEARSAV changed nothing but the backup.
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"BBS.CFG", Config({"games"})},
                                                         {"games/sffiles.bbs", Crlf("A.ZIP  2\nB.ZIP  1\n")}}));
  EXPECT_EQ(Files(), expected);
}

TEST_F(ClearsavRun, PosixReadErrorInTheHeaderIsAFailure) {
  // Reading this file from its start fails: address 0 of a process is never mapped.
  const std::string unreadable = "/proc/self/mem";
  if (!fs::exists(unreadable)) SKIP_BECAUSE(testing_support::Skip::NoProcFile) << "needs " << unreadable;
  Result r = Clearsav({unreadable});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output,
            ClearsavBanner() + "* NOTE: Error Reading Config File " + unreadable + "!!  Program Halting!\n");
}

// An area that another program is at work in keeps its backup; CLEARSAV says
// so and goes on with the next area, and the run ends with status 1.
TEST_F(ClearsavRun, AreaHeldByAnotherProgramKeepsItsBackup) {
  Put("BBS.CFG", Config({"A", "B"}));
  for (const std::string f : {"A/SFFILES.BBS", "A/SFFILES.TDL", "B/SFFILES.BBS", "B/SFFILES.TDL"}) Put(f, f);
  std::map<std::string, std::string> expected = Files();
  expected.erase("B/SFFILES.TDL");
  Background holder(dir_, HoldAreaCommand(), {"A"});
  // Waits until the other program reports its hold; without this CLEARSAV could reach area A first
  // and delete its backup.
  ASSERT_EQ(holder.ReadLine(), "held");
  Result r = Clearsav({"BBS.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, ClearsavBanner() + "* NOTE: Area A\\ Is Being Processed By Another Program!!\n" +
                          Removing("B\\SFFILES.TDL") + kAllDone);
  EXPECT_EQ(Files(), expected);
  // The hold has to last until the run and the comparison are over, so the holder is ended last.
  EXPECT_EQ(holder.End(), 0);
}

}  // namespace
}  // namespace e2e
