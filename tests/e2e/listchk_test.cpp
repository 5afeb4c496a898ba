// LISTCHK's run, end to end: what it finds in real area folders, in which
// order it says so, its exit status, and that it leaves every file as it was.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "skips.h"
#include "terminal_harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kBanner =
    "LISTCHK Version 1.10 -=- File Area List Checker For Bulletin Board Systems\n"
    "Bug Reports And Questions: See The README That Came With This Program\n\n";
// Piped, the bullet of code page 437 is a plain "*".
const std::string kCommandLineError =
    "* NOTE: Command Line ERROR!!  Program Halting!\n"
    "* USAGE: LISTCHK [Config File] [--format=gnu]\n";
const std::string kHeader = "My BBS File Areas\r\nSysop\r\nDATE-D\r\n";

std::string Config(const std::vector<std::string>& areas) {
  std::string c = kHeader;
  for (const std::string& a : areas) c += a + "\r\n";
  return c;
}

// An entry line with its fields where TIDYLIST looks for them: the name in
// 0 to 11, the size right-aligned in 13 to 20, the date at 23.
std::string Line(const std::string& name, const std::string& size, const std::string& date, const std::string& desc) {
  std::string line = name;
  line.resize(13, ' ');
  line.append(8 - std::min<size_t>(size.size(), 8), ' ');
  line += size;
  line.resize(23, ' ');
  line += date;
  line.resize(31, ' ');
  return line + " " + desc + "\n";
}

// An entry line as TIDYLIST leaves it: the name field padded to 12 bytes,
// the size with its comma at offset 17, the date at 23.
std::string Entry(const std::string& name) {
  std::string line = name;
  if (line.size() < 12) line.append(12 - line.size(), ' ');
  return line + "    1,234  01/02/95  A file for the callers\n";
}

// `counts`: the tags that occurred, in the summary's order, with the areas skipped.
std::string Summary(int areas, int entries, const std::string& counts) {
  return "* Checked " + std::to_string(areas) + " Areas And " + std::to_string(entries) + " Entries: " + counts +
         "\n";
}
const std::string kNothing = "No Findings";

// What TIDYLIST does to a line it takes for an entry.
const std::string kShort = "sorted among the entries";
const std::string kComma = "comma at offset 17, sorted among the entries";

// Whether the programs under test are Windows builds run by wine.
bool UnderWine() {
  const std::vector<std::string> command = ListchkCommand();
  return !command.empty() && fs::path(command[0]).filename() == "wine";
}

// Everything below the test folder as it stands: kind, bytes, link target and
// modification time, folders included (a file made and removed again changes
// its folder's time).
struct Node {
  std::string kind;
  std::string bytes;  // a file's contents, a link's target
  fs::file_time_type time{};
  bool operator==(const Node&) const = default;
};

void PrintTo(const Node& n, std::ostream* os) {
  *os << n.kind << " of " << n.bytes.size() << " bytes, time " << n.time.time_since_epoch().count();
}

class ListchkRun : public AreaTest {
 protected:
  // A path below the test folder as the programs spell it on the host:
  // absolute, from the folder's real path; under wine on drive Z:, which is
  // the root, with "\" between the names.
  std::string Host(const std::string& relative) const {
    std::string path = (fs::weakly_canonical(dir_) / relative).string();
    if (!UnderWine()) return path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
  }
  // An area folder as the findings show it in front of a name.
  std::string In(const std::string& folder) const { return Host(folder) + (UnderWine() ? "\\" : "/"); }

  // One finding line: its tag, the folder below the test folder and the name
  // in it, then the detail.
  std::string Finding(std::string tag, const std::string& folder, const std::string& name,
                      const std::string& detail = "") const {
    tag.resize(11, ' ');
    return tag + In(folder) + name + (detail.empty() ? "" : " " + detail) + "\n";
  }
  // A finding about a line of the list.
  std::string LineFinding(const std::string& tag, const std::string& detail, const std::string& folder = "AREA1",
                          const std::string& list = "SFFILES.BBS") const {
    return Finding(tag, folder, list, detail);
  }
  // A line that TIDYLIST takes for an entry though it looks like none; `what`
  // is what TIDYLIST does to it.
  std::string Heading(int line, const std::string& what) const {
    return LineFinding("HEADING", "(line " + std::to_string(line) + ": no size or date, yet an entry: " + what + ")");
  }
  // An entry line without a name, as TIDYLIST leaves one: it is sorted among the entries.
  std::string NoName(int line, const std::string& what = kShort) const {
    return LineFinding("NO-NAME", "(line " + std::to_string(line) + ": an entry without a name: " + what + ")");
  }
  std::string Empty(const std::string& lines, bool many, const std::string& folder = "AREA1",
                    const std::string& list = "SFFILES.BBS") const {
    return LineFinding("EMPTY",
                       "(" + lines + (many ? ": empty lines: TIDYLIST drops them)" : ": an empty line: TIDYLIST drops it)"),
                       folder, list);
  }

  std::map<std::string, Node> Snapshot() const {
    std::map<std::string, Node> nodes;
    for (auto& e : fs::recursive_directory_iterator(dir_)) {
      const std::string name = fs::relative(e.path(), dir_).string();
      Node n;
      const fs::file_status st = e.symlink_status();
      if (fs::is_symlink(st)) {
        n.kind = "link";
        n.bytes = fs::read_symlink(e.path()).string();
      } else if (fs::is_directory(st)) {
        n.kind = "folder";
        n.time = fs::last_write_time(e.path());
      } else {
        n.kind = "file";
        n.bytes = Get(name);
        n.time = fs::last_write_time(e.path());
        EXPECT_EQ(fs::file_size(e.path()), n.bytes.size()) << name;
      }
      nodes[name] = n;
    }
    nodes["."] = Node{"folder", "", fs::last_write_time(dir_)};
    return nodes;
  }

  // Every run of these tests goes through here: whatever it finds, no file
  // or folder may have changed.
  Result Check(const std::vector<std::string>& args = {"BBS.CFG"}) {
    const std::map<std::string, Node> before = Snapshot();
    Result r = Listchk(args);
    EXPECT_EQ(Snapshot(), before) << "the run changed the folders";
    return r;
  }

  // The finding lines of a run over one area whose folder holds `files`
  // (each an empty file) besides the list.
  std::string FindingsOf(const std::string& list, const std::vector<std::string>& files) {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    Put("BBS.CFG", Config({"AREA1"}));
    Put("AREA1/SFFILES.BBS", list);
    for (const std::string& f : files) Put("AREA1/" + f, "");
    Result r = Check();
    EXPECT_EQ(r.output.substr(0, kBanner.size()), kBanner);
    std::string body = r.output.substr(std::min(kBanner.size(), r.output.size()));
    const size_t summary = body.rfind("* Checked ");
    EXPECT_NE(summary, std::string::npos) << r.output;
    body.resize(std::min(summary, body.size()));
    EXPECT_EQ(r.status, body.empty() ? 0 : 2) << r.output;
    return body;
  }
};

TEST_F(ListchkRun, CommandLineIsTheConfigurationAndTheFormat) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", Entry("FOO.ZIP"));
  const std::vector<std::string> commandLines[] = {
      {}, {"BBS.CFG", "/NB"}, {"BBS.CFG", "BBS.CFG"}, {"BBS.CFG", "--format=GNU"}, {"BBS.CFG", "--format=emacs"}};
  for (const auto& args : commandLines) {
    Result r = Check(args);
    EXPECT_EQ(r.status, 1) << args.size();
    EXPECT_EQ(r.output, kBanner + kCommandLineError) << args.size();
  }
}

TEST_F(ListchkRun, ConfigFileThatCannotBeReadIsFatal) {
  Result r = Check({"no-such.cfg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, kBanner + "* NOTE: Error Opening no-such.cfg!!  Program Halting!\n");

  // Reading this file from its start fails: address 0 of a process is never mapped.
  const std::string unreadable = "/proc/self/mem";
  if (!fs::exists(unreadable)) SKIP_BECAUSE(testing_support::Skip::NoProcFile) << "needs " << unreadable;
  r = Check({unreadable});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, kBanner + "* NOTE: Error Reading Config File " + unreadable + "!!  Program Halting!\n");
}

TEST_F(ListchkRun, AreasThatAgreeWithTheirListsGiveStatusZero) {
  // Header lines and continuation lines name no file, even where their text
  // looks like a name; the tools' own files and sub-folders are no files of
  // the area; letter case does not matter.
  Put("BBS.CFG", Config({"games", "Empty\\"}));
  Put("GAMES/SFFILES.BBS", Crlf("\xC9\xCD\xCD\xCD\xBB\n"
                                "\xBA" "OTHER.ZIP   \xBA\n"
                                "\x7F" "DEL.ZIP\n"
                                "\x01" "CTRL.ZIP\n"
                                "\x80" "HIGH.ZIP\n" +
                                Entry("DOOM.ZIP") +
                                "\x02" "HIDDEN.ZIP  is a continuation line\n"
                                "\x02\n" +
                                Entry("quake.zip") + Entry("Tetris.Arc")));
  Put("GAMES/doom.zip", "doom");
  Put("GAMES/QUAKE.ZIP", "quake");
  Put("GAMES/TETRIS.ARC", "tetris");
  Put("GAMES/sffiles.tdl", "an old list");
  Put("GAMES/00000001.TMP", "a temporary list");
  Put("GAMES/OLD/OTHER.ZIP", "in a sub-folder");
  Put("EMPTY/SFFILES.BBS", "");
  Result r = Check();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + Summary(2, 3, kNothing));
}

TEST_F(ListchkRun, PosixEveryKindOfFindingInItsOrder) {
  Put("BBS.CFG", Config({"AREA1", "area2", "AREA3", "Area4\\"}));
  Put("AREA1/SFFILES.BBS", Crlf("\xC9\xCD\xCD\xBB\n" +           // 1: a header line
                                Entry("GONE.ZIP") +             // 2: not in the folder
                                Entry("KEEP.ZIP") +             // 3
                                "\x02" "  continued\n" +        // 4
                                Entry("") +                     // 5: no name
                                Entry("keep.zip") +             // 6: KEEP.ZIP again
                                Entry("TWICE.ZIP") +            // 7: missing, and listed twice
                                Entry("TWICE.ZIP") +            // 8
                                Entry("SUB") +                  // 9: a folder
                                Entry("SFFILES.TDL") +          // 10: the backup's name
                                "\n" +                          // 11
                                Entry("  ")));                  // 12: no name either
  for (const char* f : {"KEEP.ZIP", "b.zip", "A.ZIP", "Z.ZIP", "\x84.ZIP", "averylongname.zip", "SFFILES.TDL",
                        "00000001.TMP", "SUB/INSIDE.ZIP"})
    Put(std::string("AREA1/") + f, f);
  Put("area2/SFFILES.BBS", Entry("GONE.ZIP") + Entry("Shared.zip"));
  Put("area2/shared.zip", "shared");
  Put("AREA3/SFFILES.TDL", "the only copy of the list");
  Put("AREA4/SFFILES.BBS", Entry("SHARED.ZIP") + Entry("GONE.zip"));
  Put("AREA4/SHARED.ZIP", "shared");
  Put("AREA4/GONE.ZIP", "here it is");

  // Within an area the list's findings come in list order, then the
  // unlisted files sorted bytewise; ALSO-IN after all areas, at the first
  // area that lists the name. Folders and names as they stand on disk, a
  // name that is missing as the list spells it.
  const std::string findings =
      Finding("MISSING", "AREA1", "GONE.ZIP") +
      Finding("DUPLICATE", "AREA1", "KEEP.ZIP", "(lines 3, 6)") +
      NoName(5) +
      Finding("MISSING", "AREA1", "TWICE.ZIP") +
      Finding("DUPLICATE", "AREA1", "TWICE.ZIP", "(lines 7, 8)") +
      Finding("MISSING", "AREA1", "SUB", "(not a file)") +
      Finding("MISSING", "AREA1", "SFFILES.TDL", "(the name of the list's backup)") +
      Empty("line 11", false) +
      NoName(12) +
      Finding("UNLISTED", "AREA1", "A.ZIP") +
      Finding("UNLISTED", "AREA1", "Z.ZIP") +
      Finding("UNLISTED", "AREA1", "averylongname.zip") +
      Finding("UNLISTED", "AREA1", "b.zip") +
      Finding("UNLISTED", "AREA1", "\x84.ZIP") +
      Finding("MISSING", "area2", "GONE.ZIP") +
      Finding("NO-LIST", "AREA3", "SFFILES.BBS", "(SFFILES.TDL is there: rename it to SFFILES.BBS)") +
      Finding("ALSO-IN", "AREA1", "GONE.ZIP", "(also in " + In("area2") + ", " + In("AREA4") + ")") +
      Finding("ALSO-IN", "area2", "Shared.zip", "(also in " + In("AREA4") + ")");
  Result r = Check();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, kBanner + findings +
                          Summary(4, 13, "5 MISSING, 5 UNLISTED, 2 DUPLICATE, 2 ALSO-IN, 2 NO-NAME, 1 NO-LIST, 1 EMPTY"));
}

TEST_F(ListchkRun, PosixNamesAreComparedAsDosComparesThem) {
  struct Case {
    std::string what, list;
    std::vector<std::string> files;
    std::string findings;
  };
  const Case cases[] = {
      {"a to z in either case", Entry("readme.txt") + Entry("Foo.Zip"), {"README.TXT", "fOO.zIP"}, ""},
      {"two spellings on disk are both named by one entry", Entry("FOO.ZIP"), {"foo.zip", "FOO.ZIP"}, ""},
      {"two spellings in the list are one name listed twice",
       Entry("FOO.ZIP") + Entry("foo.zip"),
       {"Foo.zip"},
       Finding("DUPLICATE", "AREA1", "FOO.ZIP", "(lines 1, 2)")},
      {"no other byte is folded",
       Entry("X\x84.ZIP"),
       {"X\x8E.ZIP"},
       Finding("MISSING", "AREA1", "X\x84.ZIP") + Finding("UNLISTED", "AREA1", "X\x8E.ZIP")},
      {"the tools' own names in any case are no files of the area",
       Entry("A.ZIP"),
       {"A.ZIP", "sffiles.tdl", "Sffiles.Bbs", "00000001.tmp"},
       ""},
      {"a name with a separator is only bytes",
       Entry("SUB\\X.ZIP") + Entry("SUB/X.ZIP"),
       {"SUB/X.ZIP"},
       Finding("MISSING", "AREA1", "SUB\\X.ZIP") + Finding("MISSING", "AREA1", "SUB/X.ZIP")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindingsOf(c.list, c.files), c.findings);
  }
}

TEST_F(ListchkRun, NameFieldAndLineNumbers) {
  struct Case {
    std::string what, list;
    std::string findings;  // the folder holds FOO.ZIP and BAR.ZIP
  };
  const std::string bothListed = Entry("FOO.ZIP") + Entry("BAR.ZIP");
  const std::string bothUnlisted = Finding("UNLISTED", "AREA1", "BAR.ZIP") + Finding("UNLISTED", "AREA1", "FOO.ZIP");
  const Case cases[] = {
      {"an empty list", "", bothUnlisted},
      {"a list of header and empty lines only", "\xC9\xCD\xBB\n\n\xC8\xCD\xBC\n",
       Empty("line 2", false) + bothUnlisted},
      {"a short entry line", "FOO.ZIP\nBAR.ZIP", Heading(1, kShort) + Heading(2, kShort)},
      {"the name field is 12 bytes", "FOO.ZIP     1\nBAR.ZIPPY.ZIP 2\n",
       Heading(1, kShort) + Finding("MISSING", "AREA1", "BAR.ZIPPY.ZI") + Heading(2, kShort) +
           Finding("UNLISTED", "AREA1", "BAR.ZIP")},
      {"only blanks are stripped, only at the end", "FOO.ZIP\t     1\n BAR.ZIP\n",
       Finding("MISSING", "AREA1", "FOO.ZIP\t") + Heading(1, kShort) + Finding("MISSING", "AREA1", " BAR.ZIP") +
           Heading(2, kShort) + bothUnlisted},
      {"a NUL byte is part of the name", Bytes("FOO\0.ZIP\n") + Entry("BAR.ZIP"),
       Finding("MISSING", "AREA1", Bytes("FOO\0.ZIP")) + Heading(1, kShort) +
           Finding("UNLISTED", "AREA1", "FOO.ZIP")},
      {"carriage returns are dropped wherever they stand, and count no line",
       Crlf(Entry("BAR.ZIP") + "\x02 more\r\n\n" + Entry("FO\rO.ZIP") + Entry("GONE.ZIP") + Entry("bar.zip")),
       Finding("DUPLICATE", "AREA1", "BAR.ZIP", "(lines 1, 6)") + Empty("line 3", false) +
           Heading(4, kComma) +  // its fields one byte to the left
           Finding("MISSING", "AREA1", "GONE.ZIP")},
      {"a line of more than 259 bytes is one line", Entry("FOO.ZIP" + std::string(300, ' ') + "x") + Entry("") +
                                                        Entry("BAR.ZIP"),
       Heading(1, "95 bytes cut, " + kComma) + NoName(2)},
      {"0x1A ends the list", Entry("FOO.ZIP") + "\x1A" + Entry("BAR.ZIP") + Entry("GONE.ZIP"),
       LineFinding("AFTER-EOF", "(line 2: 2 lines after the end-of-file mark 0x1A: kept behind it, unseen by DOS "
                                "programs)") +
           Finding("UNLISTED", "AREA1", "BAR.ZIP")},
      {"the last line without a line feed", Entry("FOO.ZIP") + "\n\nBAR.ZIP",
       Empty("lines 2, 3", true) + Heading(4, kShort)},
      {"line numbers count every physical line",
       "\xC9\xCD\xBB\n\n" + bothListed + "\x02 more\n" + Entry("BAR.ZIP") + "\n" + Entry("BAR.ZIP"),
       Empty("lines 2, 7", true) + Finding("DUPLICATE", "AREA1", "BAR.ZIP", "(lines 4, 6, 8)")},
      {"a blank name field, however long the line", Entry("") + "            \n" + "   \n" + bothListed,
       NoName(1) + NoName(2) + NoName(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindingsOf(c.list, {"FOO.ZIP", "BAR.ZIP"}), c.findings);
  }
}

TEST_F(ListchkRun, PosixAreaWithoutItsListIsToldHowToGetItBack) {
  Put("BBS.CFG", Config({"NONE", "GONE", "BACKUP", "TEMP", "BOTH", "lower", "FOLDER", "HELD", "LINK"}));
  Put("NONE/FILE.ZIP", "a file");
  Put("BACKUP/SFFILES.TDL", "old list");
  Put("TEMP/00000001.TMP", "new list");
  Put("BOTH/SFFILES.TDL", "old list");
  Put("BOTH/00000001.TMP", "new list");
  Put("lower/sffiles.tdl", "old list");
  Put("FOLDER/SFFILES.BBS/FILE.ZIP", "the list is a folder");
  Put("HELD/SFFILES.BBS", Entry("FILE.ZIP"));
  Put("HELD/FILE.ZIP", "a file");
  // A list that is a symbolic link is none: TIDYLIST refuses to read through it.
  Put("LINK/REAL.BBS", Entry("FILE.ZIP"));
  fs::create_symlink("REAL.BBS", dir_ / "LINK/SFFILES.BBS");

  // Another program holds the list and lets nobody else open it.
  const int held = open((dir_ / "HELD/SFFILES.BBS").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  Result r = Check();
  close(held);

  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output,
            kBanner +
                Finding("NO-LIST", "NONE", "SFFILES.BBS", "(not there)") +
                Finding("NO-LIST", "GONE", "SFFILES.BBS", "(no such folder)") +
                Finding("NO-LIST", "BACKUP", "SFFILES.BBS", "(SFFILES.TDL is there: rename it to SFFILES.BBS)") +
                Finding("NO-LIST", "TEMP", "SFFILES.BBS",
                        "(00000001.TMP is there: check it, rename it to SFFILES.BBS; see listchk(1))") +
                Finding("NO-LIST", "BOTH", "SFFILES.BBS",
                        "(SFFILES.TDL and 00000001.TMP are there: rename SFFILES.TDL to SFFILES.BBS; see "
                        "listchk(1))") +
                Finding("NO-LIST", "lower", "SFFILES.BBS", "(SFFILES.TDL is there: rename it to SFFILES.BBS)") +
                Finding("NO-LIST", "FOLDER", "SFFILES.BBS", "(not a file)") +
                Finding("NO-LIST", "HELD", "SFFILES.BBS",
                        "(cannot be opened: in use by another program, or not permitted)") +
                Finding("NO-LIST", "LINK", "SFFILES.BBS", "(a symbolic link, not a list: TIDYLIST will not use it)") +
                Summary(9, 0, "9 NO-LIST"));
}

TEST_F(ListchkRun, PosixLinksCountAsWhatTheyLeadTo) {
  // Files on a CD-ROM or shared storage are linked into the area.
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS",
      Crlf(Entry("LINKED.ZIP") + Entry("CHAIN.ZIP") + Entry("DANGLING.ZIP") + Entry("TOFOLDER") + Entry("TWO.ZIP")));
  Put("CDROM/GAME.ZIP", "on the disc");
  Put("CDROM/OTHER.ZIP", "on the disc");
  Put("CDROM/SUB/X.ZIP", "in a folder");
  Put("AREA1/two.zip", "here");
  const std::pair<const char*, const char*> links[] = {
      {"linked.zip", "../CDROM/GAME.ZIP"},    // listed: a link to a file is the file
      {"CHAIN.ZIP", "linked.zip"},            // listed: so is a link to that link
      {"DANGLING.ZIP", "../CDROM/GONE.ZIP"},  // listed: leads nowhere
      {"TOFOLDER", "../CDROM/SUB"},           // listed: a link to a folder is no file
      {"TWO.ZIP", "nowhere"},                 // listed: dangling, but a file stands in another spelling
      {"EXTRA.ZIP", "../CDROM/OTHER.ZIP"},    // unlisted, a file
      {"averylonglink.zip", "../CDROM/OTHER.ZIP"},  // unlisted, a file that no entry line can name
      {"NOWHERE.ZIP", "gone"},                // unlisted, and no file
      {"FOLDER", "../CDROM/SUB"},             // unlisted, and no file
  };
  for (const auto& [name, target] : links) fs::create_symlink(target, dir_ / "AREA1" / name);
  const Result r = Check();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, kBanner + Finding("MISSING", "AREA1", "DANGLING.ZIP", "(dangling link)") +
                          Finding("MISSING", "AREA1", "TOFOLDER", "(not a file)") +
                          Finding("UNLISTED", "AREA1", "EXTRA.ZIP") +
                          Finding("UNLISTED", "AREA1", "averylonglink.zip") +
                          Summary(1, 5, "2 MISSING, 2 UNLISTED"));
}

TEST_F(ListchkRun, HostPathsAsTheyStandOnDisk) {
  // Folders spelt on disk otherwise than in the configuration show as they
  // stand on disk, the list's own name too; of a folder that is not there,
  // the part that is there as on disk and the rest as the line gives it.
  // The configuration file by its path as it stands on disk too.
  Put("board/bbs.cfg", std::string(49, 'h') + "\r\nSysop\r\nNAME\r\nFILES\\UPLOADS\r\nGAMES/\r\nFiles\\New\r\n");
  Put("files/uploads/SFFILES.BBS", Entry("UPLO9551.ZIP") + Entry("Shared.Zip"));
  Put("files/uploads/shared.zip", "shared");
  Put("Games/sffiles.bbs", Entry("SHARED.ZIP") + "\n");
  Put("Games/SHARED.ZIP", "shared");
  const Result r = Check({"BOARD/BBS.CFG"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output,
            kBanner + "HEADER     " + Host("board/bbs.cfg") +
                " (line 1: 49 characters, over 48: TIDYLIST's areas begin at line 3, the others' at line 4)\n" +
                Finding("MISSING", "files/uploads", "UPLO9551.ZIP") + Empty("line 2", false, "Games", "sffiles.bbs") +
                Finding("NO-LIST", "files/New", "SFFILES.BBS", "(no such folder)") +
                Finding("ALSO-IN", "files/uploads", "Shared.Zip", "(also in " + In("Games") + ")") +
                Summary(3, 3, "1 MISSING, 1 ALSO-IN, 1 NO-LIST, 1 EMPTY, 1 HEADER"));
}

TEST_F(ListchkRun, ConfigurationIsReadAsClearsavReadsIt) {
  // Areas without a folder show, by their NO-LIST lines, which lines were
  // taken for areas.
  auto noList = [&](const std::string& folder) {
    return Finding("NO-LIST", folder, "SFFILES.BBS", "(no such folder)");
  };
  const std::string x149(149, 'x'), d139(139, 'd');
  struct Case {
    std::string what, config, printed;
    int areas, skipped;
    bool header = false;  // TIDYLIST would read the header otherwise
  };
  const Case cases[] = {
      {"an empty file", "", "", 0, 0},
      {"the header only", kHeader, "", 0, 0},
      {"bare line feeds, and 0x1A ends the file", "My BBS\nSysop\nDATE-D\nA1\na2\n\x1A" "A3\n",
       noList("A1") + noList("a2"), 2, 0},
      {"a header line of 160 bytes takes two reads", std::string(160, 'h') + "\r\nSysop\r\nHEADER3\r\nA1\r\n",
       "HEADER     " + Host("BBS.CFG") +
           " (line 1: 160 characters, over 48: TIDYLIST's areas begin in the middle of line 1, the others' at line 3)\n" +
           noList("HEADER3") + noList("A1"),
       2, 0, true},
      {"an overlong line is skipped whole",
       Config({x149 + "A2", "A1"}),
       "* NOTE: Area " + x149 + "... Skipped: Its Line Is Longer Than 148 Characters!!\n" + noList("A1"), 1, 1},
      {"a directory longer than 139 bytes is skipped",
       Config({d139, "A1"}),
       "* NOTE: Area " + d139 + " Skipped: Its Directory Is Longer Than 139 Characters!!\n" + noList("A1"), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("BBS.CFG", c.config);
    Result r = Check();
    std::vector<std::string> counts;
    if (c.areas > 0) counts.push_back(std::to_string(c.areas) + " NO-LIST");
    if (c.header) counts.push_back("1 HEADER");
    if (c.skipped > 0) counts.push_back(std::to_string(c.skipped) + " Areas Skipped");
    std::string summary;
    for (const std::string& count : counts) summary += (summary.empty() ? "" : ", ") + count;
    EXPECT_EQ(r.output, kBanner + c.printed + Summary(c.areas, 0, summary.empty() ? kNothing : summary));
    EXPECT_EQ(r.status, c.areas + c.skipped == 0 ? 0 : 2);
  }
}

TEST_F(ListchkRun, WhatTidylistWouldDoToTheLinesInLineOrder) {
  // Each line finding at its line, after the findings of the names there;
  // MOVED and EMPTY once per list; AFTER-EOF last; then UNLISTED.
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", Crlf("Files for the Games area\n" +                              // 1
                                Line("DOOM.ZIP", "123456 ", "01/02/95", "one column off") +  // 2
                                "\x02 more about doom\n" +                                  // 3
                                Line("GONE.ZIP", "1234", "1/2/95", "a short date") +         // 4
                                "\xC4\xC4 Section\n"                                        // 5
                                "\n" +                                                       // 6
                                Line("LONG.ZIP", "99", "03/04/96", std::string(250, 'x') + " lost words here") +
                                Line("BIG.ZIP", "12345678", "05/06/97", "eight digits") +  // 8
                                "\n" +                                                     // 9
                                "\xC4\xC4 Another\n") +                                     // 10
                               "\x1A" + Crlf(Line("LATE.ZIP", "1", "07/08/98", "behind the mark")));
  for (const char* f : {"DOOM.ZIP", "LONG.ZIP", "BIG.ZIP", "LATE.ZIP"}) Put(std::string("AREA1/") + f, f);
  Result r = Check();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output,
            kBanner + Finding("MISSING", "AREA1", "Files for th") + Heading(1, kComma) +
                LineFinding("SIZE", "(line 2: size field \" 123456 \" becomes \"1234,56 \"; right-align it to end at "
                                    "offset 20)") +
                Finding("MISSING", "AREA1", "GONE.ZIP") +
                LineFinding("DATE", "(line 4: \"1/2/95  \" at offsets 23 to 30 is no date MM/DD/YY: sorted by these "
                                    "bytes)") +
                LineFinding("MOVED", "(lines 5, 10: pass-through lines below entries: TIDYLIST moves them to the top)") +
                Empty("lines 6, 9", true) +
                LineFinding("CUT", "(line 7: 42 bytes past the first 256 cut off, from \"xxxxxxxxxxxxxxxxxxxxxxxx...\")") +
                LineFinding("SIZE", "(line 8: size field \"12345678\" begins at offset 13: no comma, no wrapping)") +
                LineFinding("AFTER-EOF", "(line 11: 1 line after the end-of-file mark 0x1A: kept behind it, unseen by "
                                         "DOS programs)") +
                Finding("UNLISTED", "AREA1", "LATE.ZIP") +
                Summary(1, 5, "2 MISSING, 1 UNLISTED, 1 HEADING, 2 SIZE, 1 DATE, 1 CUT, 1 AFTER-EOF, 1 MOVED, 1 EMPTY"));
}

TEST_F(ListchkRun, OrphanAndTheSortModeAsTidylistReadsIt) {
  // DATE only where TIDYLIST sorts by date; an orphan whatever the mode.
  const std::string list = Crlf("\x02 belongs to nothing\n" + Line("FOO.ZIP", "1", "", "no date"));
  const std::string orphan = LineFinding(
      "ORPHAN", "(line 1: a continuation line above the first entry: it stays at the top, apart from the entries)");
  const std::string date =
      LineFinding("DATE", "(line 2: \"        \" at offsets 23 to 30 is no date MM/DD/YY: sorted by these bytes)");
  struct Case {
    std::string sortLine, findings;
  };
  const Case cases[] = {{"DATE-D", orphan + date}, {"date-a", orphan + date}, {"NAME", orphan}, {"DATE-D ", orphan}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sortLine);
    Put("BBS.CFG", "My BBS\r\nSysop\r\n" + c.sortLine + "\r\nAREA1\r\n");
    Put("AREA1/SFFILES.BBS", list);
    Put("AREA1/FOO.ZIP", "foo");
    const Result r = Check();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, kBanner + c.findings + Summary(1, 1, c.findings == orphan ? "1 ORPHAN" : "1 DATE, 1 ORPHAN"));
  }
}

TEST_F(ListchkRun, HeaderThatTidylistReadsInOtherPlaces) {
  // Line 1 is one byte over TIDYLIST's bound: TIDYLIST reads its rest as line
  // 2, takes "DATE-D" for the sort mode and "Sysop" for an area; CLEARSAV and
  // LISTCHK take AREA1 for the first area. TIDYLIST's sort mode counts.
  Put("BBS.CFG", std::string(49, 'h') + "\r\nDATE-D\r\nSysop\r\nAREA1\r\n");
  Put("AREA1/SFFILES.BBS", Crlf(Line("FOO.ZIP", "1", "13/01/95", "month 13")));
  Put("AREA1/FOO.ZIP", "foo");
  const Result r = Check();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output,
            kBanner +
                "HEADER     " + Host("BBS.CFG") +
                " (line 1: 49 characters, over 48: TIDYLIST's areas begin at line 3, the others' at line 4)\n" +
                LineFinding("DATE", "(line 1: \"13/01/95\" at offsets 23 to 30 is no valid date: sorted by these "
                                    "bytes)") +
                Summary(1, 1, "1 DATE, 1 HEADER"));
}

TEST_F(ListchkRun, BytesBehindTheEndOfFileMarkAreReadAsTheyStand) {
  // The mark far into a large list with CR LF, in a list with bare line
  // feeds, and followed only by line ends and marks.
  std::string large;
  for (int k = 0; k < 5000; ++k) large += Entry("FOO.ZIP");
  const std::string eof = "\x1A";
  struct Case {
    std::string what, list;
    uint64_t markLine;  // 0: no finding
    int lines;
  };
  const Case cases[] = {
      {"a large list with CR LF", Crlf(large) + eof + Crlf(Entry("A.ZIP") + "\n" + Entry("B.ZIP")), 5001, 2},
      {"bare line feeds", Entry("FOO.ZIP") + eof + Entry("A.ZIP") + "tail", 2, 2},
      {"a CR before the mark, text right behind it", Entry("FOO.ZIP") + "\r" + eof + "x\ny", 2, 2},
      {"only line ends and marks behind it", Crlf(Entry("FOO.ZIP")) + eof + "\r\n\x1A\n\r" + eof, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body = FindingsOf(c.list, {"FOO.ZIP"});
    if (c.what == "a large list with CR LF") {
      // 4999 repeats of FOO.ZIP first.
      const size_t duplicate = body.find('\n');
      const std::string repeats = "DUPLICATE  " + In("AREA1") + "FOO.ZIP (lines 1, 2, ";
      ASSERT_EQ(body.substr(0, repeats.size()), repeats);
      body.erase(0, duplicate + 1);
    }
    EXPECT_EQ(body, c.markLine == 0 ? ""
                                    : LineFinding("AFTER-EOF", "(line " + std::to_string(c.markLine) + ": " +
                                                                   std::to_string(c.lines) +
                                                                   " lines after the end-of-file mark 0x1A: kept "
                                                                   "behind it, unseen by DOS programs)"));
  }
}

TEST_F(ListchkRun, PosixBytesBehindTheMarkOfAListSpeltInLowerCase) {
  Put("BBS.CFG", Config({"Area1"}));
  Put("area1/sffiles.bbs", Crlf(Entry("FOO.ZIP")) + "\x1A" "old entries\r\n");
  Put("area1/foo.zip", "foo");
  const Result r = Check();
  EXPECT_EQ(r.output, kBanner +
                          LineFinding("AFTER-EOF", "(line 2: 1 line after the end-of-file mark 0x1A: kept behind it, "
                                                   "unseen by DOS programs)",
                                      "area1", "sffiles.bbs") +
                          Summary(1, 1, "1 AFTER-EOF"));
}

TEST_F(ListchkRun, PosixNothingIsFoundInAreasThatTidylistJustRewrote) {
  // Well-formed entries, some not tidied yet: a long description, a section
  // line among the entries and an empty line, which TIDYLIST mends.
  Put("BBS.CFG", Config({"games", "Uploads\\"}));
  const std::string before = "\xC9\xCD\xBB\n" + Entry("b.zip") + "\x02 more about b\n\n\xC4\xC4 Section\n" +
                             Line("A.ZIP", "7", "12/31/99", std::string(300, 'a')) +
                             Line("C.ZIP", "1234567", "01/01/00", "seven digits") + Line("D.ZIP", "", "02/29/96", "no size");
  Put("games/sffiles.bbs", Crlf(before));
  for (const char* f : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"}) Put(std::string("games/") + f, f);
  Put("UPLOADS/SFFILES.BBS", Entry("NEW.ZIP"));
  Put("UPLOADS/new.zip", "new");
  Result r = Check();
  EXPECT_EQ(r.output, kBanner + Empty("line 4", false, "games", "sffiles.bbs") +
                          LineFinding("MOVED", "(line 5: a pass-through line below an entry: TIDYLIST moves it to the top)",
                                      "games", "sffiles.bbs") +
                          LineFinding("CUT",
                                      "(line 6: 76 bytes past the first 256 cut off, from \"aaaaaaaaaaaaaaaaaaaaaaaa"
                                      "...\")",
                                      "games", "sffiles.bbs") +
                          Summary(2, 5, "1 CUT, 1 MOVED, 1 EMPTY"));
  ASSERT_EQ(Tidylist({"BBS.CFG"}).status, 0);
  ASSERT_TRUE(Has("games/sffiles.tdl"));  // the backup is there, and is no file of the area
  r = Check();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + Summary(2, 5, kNothing));
}

TEST_F(ListchkRun, PosixProgressOnlyOnATerminal) {
  const std::string x149(149, 'x');
  Put("BBS.CFG", Config({"AREA1", x149, "AREA2"}));
  Put("AREA1/SFFILES.BBS", Entry("FOO.ZIP"));
  Put("AREA2/SFFILES.BBS", Entry("FOO.ZIP"));
  Put("AREA2/FOO.ZIP", "foo");
  const std::string findings =
      "* NOTE: Area " + x149 + "... Skipped: Its Line Is Longer Than 148 Characters!!\n";
  const std::string summary = Summary(2, 2, "1 MISSING, 1 ALSO-IN, 1 Areas Skipped");

  Result r = Check();
  EXPECT_EQ(r.status, 2);
  const std::string missing = Finding("MISSING", "AREA1", "FOO.ZIP");
  const std::string alsoIn = Finding("ALSO-IN", "AREA1", "FOO.ZIP", "(also in " + In("AREA2") + ")");
  EXPECT_EQ(r.output, kBanner + missing + findings + alsoIn + summary);

  // The progress line names the list by its host path too; a terminal gets
  // the bullet of code page 437.
  const std::string onTerminal = kBanner + "Checking File Area 1 - Path: " + Host("AREA1/SFFILES.BBS") +
                                 " . . . . . DONE!\n" + missing + findings + "Checking File Area 3 - Path: " +
                                 Host("AREA2/SFFILES.BBS") + " . . . . . DONE!\n" + alsoIn + "\xFE" + summary.substr(1);
  TerminalResult t = RunOnTerminal(dir_, ListchkCommand(), {"BBS.CFG"}, {{"LC_ALL", "C"}});
  EXPECT_EQ(t.status, 2);
  EXPECT_EQ(t.terminal, onTerminal);
  // A UTF-8 terminal gets the same text with its bullet in UTF-8.
  t = RunOnTerminal(dir_, ListchkCommand(), {"BBS.CFG"}, {{"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(t.status, 2);
  EXPECT_EQ(t.terminal,
            onTerminal.substr(0, onTerminal.size() - summary.size()) + "\xE2\x96\xA0" + summary.substr(1));
}

// A board's list in another format: each entry's description on indented
// lines of its own, as some boards keep them.
std::string IndentedDescriptions(int entries) {
  std::string list = "\xC9\xCD\xCD\xCD\xBB\n\xBA Games \xBA\n\xC8\xCD\xCD\xCD\xBC\n";
  for (int e = 0; e < entries; ++e) {
    list += Line("GAME" + std::to_string(e) + ".ZIP", std::to_string(1000 + e), "03/04/96", "A game of the month");
    for (const char* more : {"for two players, with a level editor", "and saved games", "Requires: VGA, 4 MB",
                             "Shareware: register for the full version", "Author: someone"})
      list += std::string(33, ' ') + more + "\n";
  }
  return list;
}

TEST_F(ListchkRun, AListInAnotherBoardsFormatIsOneFinding) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", Crlf(IndentedDescriptions(40)));
  for (int e = 0; e < 40; ++e) Put("AREA1/GAME" + std::to_string(e) + ".ZIP", "game");
  const Result r = Check();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, kBanner +
                          LineFinding("FORMAT", "(line 5: not an SFFILES.BBS list: its descriptions are indented "
                                                "lines, which TIDYLIST would separate from their files)") +
                          Summary(1, 240, "1 FORMAT"));
}

// One finding a line, in the form that editors jump from; nothing else.
struct EditorLine {
  std::string path, tag, message;
  long line = 0;  // 0: none
};

// "PATH:LINE: TAG: message" or "PATH: TAG: message"; false for anything else.
bool ParseEditorLine(const std::string& text, EditorLine& out) {
  for (const char* tag : {"MISSING", "UNLISTED", "DUPLICATE", "ALSO-IN", "NO-NAME", "NO-LIST", "FORMAT", "HEADING",
                          "SIZE", "DATE", "CUT", "AFTER-EOF", "ORPHAN", "MOVED", "EMPTY", "HEADER"}) {
    const std::string mark = std::string(": ") + tag + ": ";
    const size_t at = text.find(mark);
    if (at == std::string::npos || at == 0) continue;
    out = EditorLine{text.substr(0, at), tag, text.substr(at + mark.size())};
    if (out.message.empty()) return false;
    const size_t colon = out.path.rfind(':');
    if (colon != std::string::npos && colon + 1 < out.path.size() &&
        out.path.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
      out.line = std::stol(out.path.substr(colon + 1));
      out.path.resize(colon);
    }
    return out.line >= 0;
  }
  return false;
}

TEST_F(ListchkRun, ForEditorsEachFindingIsPathLineTagMessage) {
  Put("BBS.CFG", Config({"AREA1", "GAMES", "NONE"}));
  Put("AREA1/SFFILES.BBS", Crlf("Files for the area\n" + Entry("GONE.ZIP") + Entry("KEEP.ZIP") + "\n" +
                                Line("BIG.ZIP", "12345678", "05/06/97", "eight digits") + Entry("KEEP.ZIP")));
  for (const char* f : {"KEEP.ZIP", "BIG.ZIP", "NEW.ZIP", "FILE_ID.DIZ"}) Put(std::string("AREA1/") + f, f);
  Put("GAMES/SFFILES.BBS", Crlf(IndentedDescriptions(3)));
  for (int e = 0; e < 3; ++e) Put("GAMES/GAME" + std::to_string(e) + ".ZIP", "game");
  const Result console = Check();
  const Result r = Check({"BBS.CFG", "--format=gnu"});
  EXPECT_EQ(r.status, console.status);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.errors, "");

  std::map<std::string, int> tags;
  size_t begin = 0, lines = 0;
  while (begin < r.output.size()) {
    const size_t end = r.output.find('\n', begin);
    ASSERT_NE(end, std::string::npos) << "the last line has no line feed";
    const std::string text = r.output.substr(begin, end - begin);
    begin = end + 1;
    ++lines;
    EditorLine e;
    ASSERT_TRUE(ParseEditorLine(text, e)) << text;
    ++tags[e.tag];
    // The path is one that a shell or an editor opens; a line is in the file.
    EXPECT_TRUE(e.path.rfind(Host(""), 0) == 0) << text;
    if (e.line > 0) {
      std::string relative = e.path.substr(Host("").size());
      std::replace(relative.begin(), relative.end(), '\\', '/');
      const std::string file = Get(relative);
      EXPECT_GE(std::count(file.begin(), file.end(), '\n') + 1, e.line) << text;
    }
    for (char c : e.message) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << text;
  }
  // The same findings as on the console, with no banner and no summary.
  EXPECT_EQ(tags, (std::map<std::string, int>{{"MISSING", 2},
                                              {"DUPLICATE", 1},
                                              {"HEADING", 1},
                                              {"EMPTY", 1},
                                              {"SIZE", 1},
                                              {"UNLISTED", 1},
                                              {"FORMAT", 1},
                                              {"NO-LIST", 1}}));
  // The console has three lines of banner and one of summary besides.
  EXPECT_EQ(lines + 4, static_cast<size_t>(std::count(console.output.begin(), console.output.end(), '\n')));
  EXPECT_NE(r.output.find(Host("AREA1/SFFILES.BBS") + ":2: MISSING: GONE.ZIP\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(Host("AREA1/NEW.ZIP") + ": UNLISTED: no entry of SFFILES.BBS names it\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(Host("GAMES/SFFILES.BBS") + ":5: FORMAT: not an SFFILES.BBS list"), std::string::npos)
      << r.output;
  // Piped, the console's text is plain ASCII: the summary's bullet too.
  for (char c : console.output) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << console.output;
}

TEST_F(ListchkRun, PosixAFolderThatCannotBeOpenedSaysWhy) {
  Put("BBS.CFG", Config({"LOOP", "GONE"}));
  fs::create_symlink("LOOP", dir_ / "LOOP");
  const Result r = Listchk({"BBS.CFG"});  // the snapshot of the folders cannot walk the loop
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, kBanner +
                          Finding("NO-LIST", "LOOP", "SFFILES.BBS",
                                  "(the folder cannot be opened: too many levels of symbolic links)") +
                          Finding("NO-LIST", "GONE", "SFFILES.BBS", "(no such folder)") + Summary(2, 0, "2 NO-LIST"));
}

}  // namespace
}  // namespace e2e
