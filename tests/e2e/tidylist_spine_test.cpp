// TIDYLIST's run, area replacement and list loading, end to end.
#include <signal.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

const std::string kProcessing = "\xFE Processing File Areas:\n\n";
const std::string kAllDone = "\n\xFE All Done!  Thank You For Using TIDYLIST.\n";
const std::string kQuiet = "Loading File. . . . .DONE!\n";  // with /NC

std::string Loading(int area, const std::string& listPath) {
  return "Loading File Area " + std::to_string(area) + " - Path: " + listPath + "\n";
}

// A config whose header selects sorting by name and names the given areas.
std::string Config(const std::vector<std::string>& areas, const std::string& mode = "NAME") {
  std::string c = "My BBS File Areas\r\nSysop\r\n" + mode + "\r\n";
  for (const std::string& a : areas) c += a + "\r\n";
  return c;
}

class TidylistRun : public AreaTest {
 protected:
  // A directory of exactly 139 bytes with its separator (accepted), and a last
  // area line without a line feed (it keeps its last byte). The first list is
  // spelt in lower case on disk.
  void PutAreaPathsRule() {
    std::string dir139(138, 'd');
    Put("BBS.CFG", "T\r\nS\r\nNAME\r\n" + dir139 + "\r\nsub\\area");
    Put(std::string(138, 'd') + "/sffiles.bbs", "");
    Put("SUB/AREA/SFFILES.BBS", "");
  }
};

TEST_F(TidylistRun, NoArgumentsIsACommandLineError) {
  Result r = Tidylist({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, TidylistBanner() +
                          "\n* NOTE: Command Line ERROR!!  Program Halting!\n"
                          "\xFE USAGE: TIDYLIST [Config File] [Command Line Options]\n"
                          "  -=- Please Try Again -=-\n");
}

TEST_F(TidylistRun, MissingConfigIsShownUpperCased) {
  Result r = Tidylist({"no-such.cfg", "/NB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, TidylistBanner() + "* NOTE: Error Opening NO-SUCH.CFG!!  Program Halting!\n");
  EXPECT_TRUE(Files().empty());
}

TEST_F(TidylistRun, AnOptionAsFirstArgumentIsTheConfigPath) {
  Result r = Tidylist({"/NS"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, TidylistBanner() + "* NOTE: Error Opening /NS!!  Program Halting!\n");
}

TEST_F(TidylistRun, LowerCaseConfigPathFindsTheFile) {
  Put("cfg/bbs.cfg", Config({}));
  Result r = Tidylist({"cfg/bbs.cfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, TidylistBanner() + kProcessing + kAllDone);
}

TEST_F(TidylistRun, ConfigEndingInTheHeader) {
  struct Case {
    std::string config, message;
  } cases[] = {
      {"", "* NOTE: Config File Ends Before Line 1!!  Program Halting!\n"},
      {"Title\r\n", "* NOTE: Config File Ends Before Line 2!!  Program Halting!\n"},
      {"Title\r\nSysop\r\n",
       "* NOTE: Error Reading Your Sort Mode From Config File!\n"
       "  -=- Please Check Config File And Try Again! -=-\n"},
      // 0x1A ends the file before the sort-mode line
      {"Title\r\nSysop\r\n\x1A" "DATE-A\r\n",
       "* NOTE: Error Reading Your Sort Mode From Config File!\n"
       "  -=- Please Check Config File And Try Again! -=-\n"},
  };
  for (const Case& c : cases) {
    Put("BBS.CFG", c.config);
    Result r = Tidylist({"BBS.CFG"});
    EXPECT_EQ(r.status, 1) << c.config;
    EXPECT_EQ(r.output, TidylistBanner() + c.message) << c.config;
  }
}

TEST_F(TidylistRun, SortModeLine) {
  const std::string entry = "FILE.ZIP      1,234  01/02/93  A file\n";
  struct Case {
    std::string modeLine, text;
  } cases[] = {
      {"date-a\r\n", "Sorting By Ascending Date. . . . .DONE!\n"},
      {"Date-D\n", "Sorting By Descending Date. . . . .DONE!\n"},
      {"DATE-A \r\n", "Sorting By Name . . . . .DONE!\n"},
      {"DATE-DX\r\n", "Sorting By Name . . . . .DONE!\n"},
      {"\r\n", "Sorting By Name . . . . .DONE!\n"},
  };
  for (const Case& c : cases) {
    Put("BBS.CFG", "Title\r\nSysop\r\n" + c.modeLine + "A1\r\n");
    Put("A1/SFFILES.BBS", Crlf(entry));
    Result r = Tidylist({"BBS.CFG", "/nb", "/NC"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, TidylistBanner() + "[Running In NO BackUp Mode]\n" + kProcessing +
                            Loading(1, "A1\\SFFILES.BBS") + kQuiet + c.text + kAllDone)
        << c.modeLine;
  }
}

TEST_F(TidylistRun, OptionsAreMatchedWholeInAnyCase) {
  Put("BBS.CFG", Config({"A1"}));
  const std::string list = Crlf("B.ZIP         1,000  01/01/94  b file\nA.ZIP         1,000  01/01/94  a file\n");
  Put("A1/SFFILES.BBS", list);
  // Near misses are ignored: sorting, tidying and the backup stay on.
  Result r = Tidylist({"BBS.CFG", "/NSX", "-NT", "NC", "/N B"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, TidylistBanner() + kProcessing + Loading(1, "A1\\SFFILES.BBS") +
                          "Capitalizing & Loading. . . . .DONE!\nSorting By Name . . . . .DONE!\n" + kAllDone);
  EXPECT_EQ(Get("A1/SFFILES.TDL"), list);
  // Each ignored argument is said on standard error; nothing else changes.
  EXPECT_EQ(r.errors,
            "tidylist: ignoring '/NSX' (see tidylist --help)\ntidylist: ignoring '-NT' (see tidylist --help)\n"
            "tidylist: ignoring 'NC' (see tidylist --help)\ntidylist: ignoring '/N B' (see tidylist --help)\n");
  // The "--" options are compared byte for byte.
  Put("A1/SFFILES.BBS", list);
  r = Tidylist({"BBS.CFG", "--Keep-Going", "-n"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors,
            "tidylist: ignoring '--Keep-Going' (see tidylist --help)\ntidylist: ignoring '-n' (see tidylist --help)\n");
  // Repeated and mixed-case options.
  Put("A1/SFFILES.BBS", list);
  r = Tidylist({"BBS.CFG", "/ns", "/Ns", "/nC", "/nt", "/Nb"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, TidylistBanner() + "[Running In NO BackUp Mode]\n" + kProcessing +
                          Loading(1, "A1\\SFFILES.BBS") + kQuiet + kAllDone);
  EXPECT_EQ(Get("A1/SFFILES.BBS"), list);
  EXPECT_FALSE(Has("A1/SFFILES.TDL"));
}

TEST_F(TidylistRun, ReplacesTheListAndKeepsTheOldOneAsBackup) {
  Put("BBS.CFG", Config({"AREA1", "area2\\"}));
  const std::string old1 = Crlf(
      "\xC9\xCD\xCD Header \xCD\xBB\n"
      "FILE1.ZIP     1,000  01/01/94  First\n"
      "\x02  more about first\n"
      "\n"
      "\x7F" "divider\n"
      "FILE2.ZIP     2,000  02/02/94  Second\n");
  const std::string old2 = "";
  Put("AREA1/SFFILES.BBS", old1);
  Put("AREA2/SFFILES.BBS", old2);
  Put("AREA1/SFFILES.TDL", "stale backup");
  Put("AREA1/00000001.TMP", "stale temp");
  Result r = Tidylist({"BBS.CFG", "/NS", "/NT", "/NC"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, TidylistBanner() + kProcessing + Loading(1, "AREA1\\SFFILES.BBS") + kQuiet +
                          Loading(2, "AREA2\\SFFILES.BBS") + kQuiet + kAllDone);
  std::map<std::string, std::string> expected = {
      {"BBS.CFG", Config({"AREA1", "area2\\"})},
      {"AREA1/SFFILES.BBS", Crlf("\xC9\xCD\xCD Header \xCD\xBB\n"
                                 "\x7F" "divider\n"
                                 "FILE1.ZIP     1,000  01/01/94  First\n"
                                 "\x02  more about first\n"
                                 "FILE2.ZIP     2,000  02/02/94  Second\n")},
      {"AREA1/SFFILES.TDL", old1},
      {"AREA2/SFFILES.BBS", ""},
      {"AREA2/SFFILES.TDL", ""},
  };
  EXPECT_EQ(Files(), expected);
}

TEST_F(TidylistRun, SecondRunBacksUpTheFirstRunsList) {
  Put("BBS.CFG", Config({"A", "A"}));
  Put("A/SFFILES.BBS", "Z.ZIP  1\nA.ZIP  2\n");
  Result r = Tidylist({"BBS.CFG", "/NT", "/NC"});
  EXPECT_EQ(r.status, 0);
  // The same folder twice in one run: the backup holds the first pass's list.
  EXPECT_EQ(Get("A/SFFILES.BBS"), Crlf("A.ZIP  2\nZ.ZIP  1\n"));
  EXPECT_EQ(Get("A/SFFILES.TDL"), Crlf("A.ZIP  2\nZ.ZIP  1\n"));
}

TEST_F(TidylistRun, NoBackupModeDeletesTheOldListAndAStaleBackup) {
  Put("BBS.CFG", Config({"A"}));
  Put("A/SFFILES.BBS", "A.ZIP  2\n");
  Put("A/SFFILES.TDL", "from an earlier run");
  Result r = Tidylist({"BBS.CFG", "/NB", "/NT", "/NC", "/NS"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"BBS.CFG", Config({"A"})},
                                                         {"A/SFFILES.BBS", Crlf("A.ZIP  2\n")}}));
}

TEST_F(TidylistRun, LineClassesAndTextMode) {
  Put("BBS.CFG", Config({"A"}));
  std::string list =
      "\x01 control header\r\n"
      "\x02 continuation before any entry\r\n"
      "ENTRY.ZIP  with a\r CR inside\r\n"
      "\r\n"
      "\x02 its continuation after an empty line\r\n"
      " SPACE.ZIP  a line starting with a blank\n";
  list += Bytes("NUL.ZIP  a NUL \0 inside\r\n");
  list += Bytes("\0 starts with NUL\r\n");
  list += "\xB3 box drawing\r\n";
  list += "LAST.ZIP  no line feed at the end";
  list += "\x1A" "AFTER.ZIP  never read by DOS programs\r\n";
  Put("A/SFFILES.BBS", list);
  Result r = Tidylist({"BBS.CFG", "/NS", "/NT", "/NC"});
  EXPECT_EQ(r.status, 0);
  std::string expected =
      "\x01 control header\r\n"
      "\x02 continuation before any entry\r\n";
  expected += Bytes("\0 starts with NUL\r\n");
  expected +=
      "\xB3 box drawing\r\n"
      "ENTRY.ZIP  with a CR inside\r\n"
      "\x02 its continuation after an empty line\r\n"
      " SPACE.ZIP  a line starting with a blank\r\n";
  expected += Bytes("NUL.ZIP  a NUL \0 inside\r\n");
  expected += "LAST.ZIP  no line feed at the end\r\n";
  // What stood behind the end-of-file mark is kept behind one, as it stood.
  expected += "\x1A" "AFTER.ZIP  never read by DOS programs\r\n";
  EXPECT_EQ(Get("A/SFFILES.BBS"), expected);
  EXPECT_EQ(Get("A/SFFILES.TDL"), list);
}

TEST_F(TidylistRun, LongLinesStayWholeAndManyContinuationsStay) {
  Put("BBS.CFG", Config({"A"}));
  std::string longEntry = "LONG.ZIP " + std::string(600, 'x') + "\n";
  std::string longHeader = "\x01" + std::string(700, 'h') + "\n";
  std::string entry = "MANY.ZIP  many lines\n";
  for (int k = 0; k < 200; ++k) entry += "\x02 line " + std::to_string(k) + "\n";
  Put("A/SFFILES.BBS", longEntry + longHeader + entry);
  Result r = Tidylist({"BBS.CFG", "/NT", "/NC"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Get("A/SFFILES.BBS"), Crlf(longHeader + longEntry + entry));
}

TEST_F(TidylistRun, MissingListStopsTheRunAndKeepsWhatAnInterruptedRunLeft) {
  Put("BBS.CFG", Config({"A", "B", "C"}));
  Put("A/SFFILES.BBS", "A.ZIP  1\n");
  // B was interrupted between its two renames: only the backup and the new list remain.
  Put("B/SFFILES.TDL", "old list of B");
  Put("B/00000001.TMP", "new list of B");
  Put("C/SFFILES.BBS", "C.ZIP  1\n");
  Result r = Tidylist({"BBS.CFG", "/NC"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, TidylistBanner() + kProcessing + Loading(1, "A\\SFFILES.BBS") + kQuiet +
                          "Sorting By Name . . . . .DONE!\n" + Loading(2, "B\\SFFILES.BBS") +
                          "* NOTE: Error Opening B\\SFFILES.BBS!!  Program Halting!\n");
  EXPECT_EQ(Get("A/SFFILES.BBS"), Crlf("A.ZIP  1\n"));
  EXPECT_EQ(Get("B/SFFILES.TDL"), "old list of B");
  EXPECT_EQ(Get("B/00000001.TMP"), "new list of B");
  EXPECT_EQ(Get("C/SFFILES.BBS"), "C.ZIP  1\n");
  EXPECT_FALSE(Has("C/SFFILES.TDL"));
}

TEST_F(TidylistRun, LeftoverTemporaryFileThatCannotGo) {
  Put("BBS.CFG", Config({"A"}));
  Put("A/SFFILES.BBS", "A.ZIP  1\n");
  std::filesystem::create_directories(dir_ / "A/00000001.TMP");
  Result r = Tidylist({"BBS.CFG", "/NC", "/NS"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, TidylistBanner() + kProcessing + Loading(1, "A\\SFFILES.BBS") +
                          "* NOTE: Error Opening Temporary File A\\00000001.TMP!!\n"
                          "         Program Halting!\n");
  EXPECT_EQ(Get("A/SFFILES.BBS"), "A.ZIP  1\n");
}

TEST_F(TidylistRun, BackupThatCannotBeMadeLeavesTheListAsItWas) {
  Put("BBS.CFG", Config({"A"}));
  Put("A/SFFILES.BBS", "A.ZIP  1\n");
  std::filesystem::create_directories(dir_ / "A/SFFILES.TDL");
  Result r = Tidylist({"BBS.CFG", "/NC", "/NS"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, TidylistBanner() + kProcessing + Loading(1, "A\\SFFILES.BBS") + kQuiet +
                          "* NOTE: Error Creating BackUp File!!\n"
                          "\xFE Reversing What Was Done.  Program Halting!\n");
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"BBS.CFG", Config({"A"})},
                                                         {"A/SFFILES.BBS", "A.ZIP  1\n"}}));
}

TEST_F(TidylistRun, OverlongAreaDirectoryTouchesNothing) {
  std::string dir140(139, 'D');  // 139 + the added separator = 140 bytes
  Put("BBS.CFG", Config({dir140}));
  Result r = Tidylist({"BBS.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, TidylistBanner() + kProcessing +
                          "* NOTE: File Area 1 Directory Is Longer Than 139 Characters!!  Program Halting!\n");
}

TEST_F(TidylistRun, AreaPathsRule) {
  PutAreaPathsRule();
  Result r = Tidylist({"BBS.CFG", "/NC"});
  EXPECT_EQ(r.status, 0);
  std::string upper(138, 'D');
  EXPECT_EQ(r.output, TidylistBanner() + kProcessing + Loading(1, upper + "\\SFFILES.BBS") + kQuiet +
                          "Sorting By Name . . . . .DONE!\n" + Loading(2, "SUB\\AREA\\SFFILES.BBS") + kQuiet +
                          "Sorting By Name . . . . .DONE!\n" + kAllDone);
  EXPECT_TRUE(Has("SUB/AREA/SFFILES.BBS"));
  EXPECT_TRUE(Has("SUB/AREA/SFFILES.TDL"));
}

// Windows keeps a renamed file under the name it is given; on a case-sensitive
// host our own name matching keeps the spelling of the list instead.
TEST_F(TidylistRun, PosixLowerCaseNamesKeepTheirSpelling) {
  PutAreaPathsRule();
  Result r = Tidylist({"BBS.CFG", "/NC"});
  EXPECT_EQ(r.status, 0);
  // A list spelt in lower case keeps its spelling, and so do its backup and temporary file.
  const std::string lower(138, 'd');
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"BBS.CFG", "T\r\nS\r\nNAME\r\n" + lower + "\r\nsub\\area"},
                                                         {lower + "/sffiles.bbs", ""},
                                                         {lower + "/sffiles.tdl", ""},
                                                         {"SUB/AREA/SFFILES.BBS", ""},
                                                         {"SUB/AREA/SFFILES.TDL", ""}}));
}

TEST_F(TidylistRun, HeaderLinesLongerThanTheirBoundsShiftTheAreas) {
  // Line 1 of 49 characters is read as two lines: the file's line 2 becomes the
  // sort-mode line and the file's line 3 ("DATE-A") the first area line.
  Put("BBS.CFG", std::string(49, 't') + "\r\nDATE-D\r\nDATE-A\r\n");
  Put("DATE-A/SFFILES.BBS", "");
  Result r = Tidylist({"BBS.CFG", "/NC"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, TidylistBanner() + kProcessing + Loading(1, "DATE-A\\SFFILES.BBS") + kQuiet +
                          "Sorting By Descending Date. . . . .DONE!\n" + kAllDone);
  // A sort-mode line of 25 characters: its last 6 and the line feed are the first area line.
  Put("BBS.CFG", "T\r\nS\r\n" + std::string(19, 'm') + "AREA25\r\n");
  Put("AREA25/SFFILES.BBS", "");
  r = Tidylist({"BBS.CFG", "/NC"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, TidylistBanner() + kProcessing + Loading(1, "AREA25\\SFFILES.BBS") + kQuiet +
                          "Sorting By Name . . . . .DONE!\n" + kAllDone);
}

// A night with --careful on a board holding a list in another board's
// format, its descriptions as indented lines under each entry: that list and
// its backup stay exactly as they are, every other area is done, and the
// run says which area was held and why.
TEST_F(TidylistRun, CarefulLeavesAListInAnotherBoardsFormatAsItWas) {
  Put("BBS.CFG", Config({"GOOD", "FOREIGN", "LAST"}));
  const std::string good = Crlf("B.ZIP           1,000  01/01/94  b file\nA.ZIP           1,000  01/01/94  a file\n");
  std::string foreign;
  for (int k = 0; k < 40; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "TOOL%02d.ZIP", k);
    foreign += std::string(name) + std::string(12 - std::strlen(name), ' ') + "     12,345  03/0" +
               std::to_string(1 + k % 9) + "/95  A tool of the collection\n";
    for (int d = 0; d < 5; ++d) foreign += "                 line " + std::to_string(d) + " of its description\n";
  }
  foreign = Crlf(foreign);
  Put("GOOD/SFFILES.BBS", good);
  Put("FOREIGN/SFFILES.BBS", foreign);
  Put("FOREIGN/SFFILES.TDL", "the backup of the night before\r\n");
  Put("LAST/SFFILES.BBS", good);
  Result r = Tidylist({"BBS.CFG", "--careful"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Get("FOREIGN/SFFILES.BBS"), foreign);
  EXPECT_EQ(Get("FOREIGN/SFFILES.TDL"), "the backup of the night before\r\n");
  EXPECT_FALSE(Has("FOREIGN/00000001.TMP"));
  EXPECT_EQ(Get("GOOD/SFFILES.TDL"), good);
  EXPECT_EQ(Get("LAST/SFFILES.TDL"), good);
  const std::string held = Loading(2, "FOREIGN\\SFFILES.BBS") + "* NOTE: Area 2 Left As It Was: ";
  EXPECT_NE(r.output.find(held), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" Findings Would Damage It (See LISTCHK)!!\n" + Loading(3, "LAST\\SFFILES.BBS")),
            std::string::npos)
      << r.output;
  const std::string tail = "* NOTE: 1 Area Was Not Processed: 2!!\n" + kAllDone;
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
  EXPECT_EQ(r.errors.rfind("tidylist: ", 0), 0u) << r.errors;
  EXPECT_NE(r.errors.find("SFFILES.BBS: left as it was: "), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find(" findings would damage it (run listchk)\n"), std::string::npos) << r.errors;
}

// On every CPU count, and pinned to one, where the area is done at its turn.
TEST_F(TidylistRun, PosixNewListKeepsThePermissionBitsOfTheOld) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  for (bool pinned : {false, true}) {
    SCOPED_TRACE(pinned ? "one CPU" : "every CPU");
    Put("BBS.CFG", Config({"A"}));
    Put("A/SFFILES.BBS", "A.ZIP  1\n");
    chmod((dir_ / "A/SFFILES.BBS").c_str(), 02640);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) {
        CPU_SET(c, &one);
        break;
      }
    if (pinned) {
      ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    }
    Result r = Tidylist({"BBS.CFG"});
    if (pinned) sched_setaffinity(0, sizeof all, &all);
    EXPECT_EQ(r.status, 0);
    struct stat st;
    ASSERT_EQ(stat((dir_ / "A/SFFILES.BBS").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // never the set-group-ID bit
  }
}

TEST_F(TidylistRun, ConfigHeldByARunningTidylistCannotBeOpened) {
  // The first run is kept busy: its console is a pipe that nobody reads until
  // the other programs have tried the config it holds.
  std::vector<std::string> areas(5000, "A");
  Put("BBS.CFG", Config(areas));
  Put("A/SFFILES.BBS", "");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<std::string> command = TidylistCommand();
  command.push_back("BBS.CFG");
  pid_t first = fork();
  if (first == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  // The config is open once the first area is announced, and stays open until
  // the run ends; 5000 areas print far more than a pipe holds, so the run
  // cannot end while its output is not read.
  std::string output;
  char chunk[65536];
  const std::string firstArea = Loading(1, "A\\SFFILES.BBS");
  while (output.find(firstArea) == std::string::npos) {
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n > 0) output.append(chunk, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  EXPECT_NE(output.find(firstArea), std::string::npos) << output;
  Result second = Tidylist({"bbs.cfg"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.output, TidylistBanner() + "* NOTE: Error Opening BBS.CFG!!  Program Halting!\n");
  Result clear = Clearsav({"BBS.CFG"});
  EXPECT_EQ(clear.status, 1);
  EXPECT_EQ(clear.output, ClearsavBanner() + "* NOTE: Error Opening BBS.CFG!!  Program Halting!\n");
  // Let the first run finish.
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) output.append(chunk, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(output.find("Loading File Area 5000 - Path: A\\SFFILES.BBS\n"), std::string::npos);
}

// Another program at work in an area (here one that holds nothing but the
// area's lock, as a run does) keeps TIDYLIST out of it: nothing of that area
// is touched, not even a stale backup or temporary file, and the run halts
// there. The lock goes by the folder, however its path is spelt.
TEST_F(TidylistRun, AreaHeldByAnotherProgramIsLeftAlone) {
  Put("BBS.CFG", Config({"B", "A", "C"}));
  Put("A/SFFILES.BBS", "A.ZIP  1\n");
  Put("A/SFFILES.TDL", "stale backup");
  Put("A/00000001.TMP", "stale temp");
  Put("B/SFFILES.BBS", "B.ZIP  1\n");
  Put("C/SFFILES.BBS", "C.ZIP  1\n");
  std::map<std::string, std::string> expected = Files();
  expected["B/SFFILES.BBS"] = Crlf("B.ZIP  1\n");
  expected["B/SFFILES.TDL"] = "B.ZIP  1\n";
  Background holder(dir_, HoldAreaCommand(), {"a\\"});
  ASSERT_EQ(holder.ReadLine(), "held");
  Result r = Tidylist({"BBS.CFG", "/NC"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, TidylistBanner() + kProcessing + Loading(1, "B\\SFFILES.BBS") + kQuiet +
                          "Sorting By Name . . . . .DONE!\n" + Loading(2, "A\\SFFILES.BBS") +
                          "* NOTE: Area A\\ Is Being Processed By Another Program!!  Program Halting!\n");
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(holder.End(), 0);
}

// The lock is the holder's only while it runs, however it ends: a program
// that dies without cleaning up leaves no area locked for good.
TEST_F(TidylistRun, AreaLockEndsWithTheProgramThatHeldIt) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "ended");
    Put("BBS.CFG", Config({"A"}));
    Put("A/SFFILES.BBS", "B.ZIP  1\nA.ZIP  2\n");
    Background holder(dir_, HoldAreaCommand(), {"A"});
    ASSERT_EQ(holder.ReadLine(), "held");
    if (killed)
      EXPECT_EQ(holder.Kill(), 128 + SIGKILL);
    else
      EXPECT_EQ(holder.End(), 0);
    Result r = Tidylist({"BBS.CFG", "/NC"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Get("A/SFFILES.BBS"), Crlf("A.ZIP  2\nB.ZIP  1\n"));
    EXPECT_EQ(Get("A/SFFILES.TDL"), "B.ZIP  1\nA.ZIP  2\n");
  }
}

}  // namespace
}  // namespace e2e
