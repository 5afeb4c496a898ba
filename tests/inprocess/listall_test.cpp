// LISTALL on the memory file system: what goes to standard output and what
// does not, areas without a list, the outputs put in place whole and never
// where they must not go, the command line, the new files of a window of
// days, and every failing call and allocation of a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "in_process.h"
#include "list_all.h"
#include "test_host.h"

namespace {

using testing_support::FaultRule;
using testing_support::FaultyFileSystem;
using testing_support::InProcessRun;
using testing_support::MemoryFileSystem;
using testing_support::Op;
using testing_support::RunInProcess;
using Files = std::map<std::string, std::string>;

// The tests know a temporary file by this piece of its name, as in ALL.TXT.listall-tmp. They
// search for it anywhere in the name, not only at the end, so a name that goes on after it counts
// as well.
const char* const kTempSuffix = ".listall-tmp";

// An entry line with every field in its place.
std::string Entry(const std::string& name, const std::string& size, const std::string& date,
                  const std::string& description) {
  // The name is padded to 13 columns and the size is set right-aligned in the next 8, so the date
  // starts at column 23 and the description at 33, counted from 0. A longer name would be cut. A
  // size over 8 characters would make the unsigned subtraction wrap round and the padding string
  // throw, which is why PutBoard writes 2345,678 (8 characters) and not 2,345,678 (9).
  std::string line = name;
  line.resize(13, ' ');
  line += std::string(8 - size.size(), ' ') + size + "  " + date + "  " + description + "\r\n";
  return line;
}

// The in-process runs' clock says 11/14/23.
void PutBoard(MemoryFileSystem& memory) {
  // Two areas with five entries, on which the totals in the tests rest. Area 1 has 1,234 + 98,765
  // = 99,999 bytes and one unknown size, area 2 has 2,345,678 + 1 = 2,345,679, together 2,445,678.
  // The board's name and one description hold characters that mean something in HTML, and the
  // second area is written in lower case with a slash and a trailing backslash. A changed entry
  // here changes the expected numbers below.
  memory.Put("BBS.CFG", "My <Board> & \"Co\"\r\nSysop\r\nDATE-D\r\nAREA1\r\nfiles/area2\\\r\n");
  // The first list has a line of decoration, an entry with a second line that starts with 02, and
  // an empty line between two entries, so the tests can see what becomes of lines that are not
  // entries themselves.
  memory.Put("AREA1/SFFILES.BBS", "\xC9\xCD\xCD Uploads \xCD\xCD\xBB\r\n" +
                                      Entry("TODAY.ZIP", "1,234", "11/14/23", "Uploaded today <b>bold</b>") +
                                      "\x02 Its second line\r\n" +
                                      Entry("OLD.ZIP", "98,765", "01/05/94", "An old one") + "\r\n" +
                                      Entry("WEEK.ZIP", "??", "11/08/23", "Six days old, size unknown"));
  // The literal is split after 1A because a hex escape takes every hex digit that follows: joined
  // up, the "af" of "after" would become part of the character.
  memory.Put("FILES/AREA2/SFFILES.BBS", Entry("GAME.ZIP", "2345,678", "11/07/23", "A week old") +
                                            Entry("FUTURE.ZIP", "1", "12/01/23", "From the future") +
                                            "\x1A" "after the end of the file");
}

// For the message of a failed check: the status and both streams in one text.
std::string TextOf(const InProcessRun& r) { return "status " + std::to_string(r.status) + "\n" + r.out + r.err; }

// Runs the same board twice, first with the list going to standard output and then with --text.
// The two lists must be equal byte for byte, so a progress line or note that slipped into the
// first would show up at once.
TEST(Listall, TheTextOnStandardOutputIsTheFilesBytesAndNothingElse) {
  MemoryFileSystem memory;
  PutBoard(memory);
  const InProcessRun piped = RunInProcess(listall::ListAll, memory, {"BBS.CFG"});
  ASSERT_EQ(piped.status, 0) << TextOf(piped);
  EXPECT_EQ(piped.err, "");
  const InProcessRun toFile = RunInProcess(listall::ListAll, memory, {"BBS.CFG", "--text", "ALL.TXT"});
  ASSERT_EQ(toFile.status, 0) << TextOf(toFile);
  EXPECT_EQ(*memory.Get("ALL.TXT"), piped.out);
  EXPECT_EQ(piped.out.substr(0, 79), std::string(79, '\xCD'));
  // The entry of unknown size counts as one of the 5 files but adds nothing to the bytes.
  EXPECT_NE(piped.out.find("\r\n My <Board> & \"Co\"\r\n All Files As Of 11/14/2023\r\n"
                           " 2 areas, 5 files, 2,445,678 bytes, 1 of unknown size\r\n"),
            std::string::npos)
      << piped.out;
  // The heading shows the area as the configuration spells it. The newest date is 11/07/23
  // although FUTURE.ZIP says 12/01/23: a date after today is not taken as the newest, while its
  // file and its byte still count.
  EXPECT_NE(piped.out.find(" Area 2: files/area2\\\r\n 2 files, 2,345,679 bytes, newest 11/07/23\r\n"),
            std::string::npos);
  EXPECT_EQ(piped.out.find("after the end"), std::string::npos);
  // Every line of the lists as it stands, CR LF included.
  for (const char* list : {"AREA1/SFFILES.BBS", "FILES/AREA2/SFFILES.BBS"}) {
    std::string bytes = *memory.Get(list);
    // The list ends at its 1A. AREA1's list has none, so find gives npos and substr keeps the
    // whole of it.
    bytes = bytes.substr(0, bytes.find('\x1A'));
    EXPECT_NE(piped.out.find(bytes), std::string::npos) << list;
  }
  // With the text going to a file, standard output is free for the progress lines. They show the
  // folder's name as it stands on the disk, FILES/AREA2, not as the configuration writes it.
  EXPECT_EQ(toFile.out.find("Listing File Area 2 - Path: FILES/AREA2\\SFFILES.BBS . . . . . 2 Files\n") !=
                std::string::npos,
            true)
      << toFile.out;
  EXPECT_NE(toFile.out.find("Writing ALL.TXT . . . . . DONE!\n\n\xFE All Done!  5 Files In 2 Areas.\n"),
            std::string::npos)
      << toFile.out;
}

TEST(Listall, AnAreaWithoutAListIsOneLineAndTheRunGoesOn) {
  MemoryFileSystem memory;
  PutBoard(memory);
  // Six areas, of which only the first and the last have a list that can be read. Between them
  // stand a folder that does not exist, a folder without a list, one whose list is a link, and a
  // line of 200 X's.
  memory.Put("BBS.CFG", "Board\r\nSysop\r\nNAME\r\nAREA1\r\nGONE\r\nEMPTY\r\nLINKED\r\n" + std::string(200, 'X') +
                            "\r\nfiles/area2\r\n");
  memory.MakeFolder("EMPTY");
  memory.Put("ELSEWHERE/SFFILES.BBS", Entry("SECRET.ZIP", "1", "11/14/23", "Not this area's"));
  // The target is a good list with an entry of its own, so following the link would put SECRET.ZIP
  // into the text.
  memory.MakeLink("LINKED/SFFILES.BBS", "/ELSEWHERE/SFFILES.BBS");
  const InProcessRun r = RunInProcess(listall::ListAll, memory, {"BBS.CFG", "--text", "ALL.TXT"});
  EXPECT_EQ(r.status, 1) << TextOf(r);
  const std::string text = *memory.Get("ALL.TXT");
  for (const char* area : {" Area 2: GONE\r\n", " Area 3: EMPTY\r\n", " Area 4: LINKED\r\n"})
    EXPECT_NE(text.find(std::string(area) + " (no list)\r\n"), std::string::npos) << area << text;
  EXPECT_EQ(text.find("SECRET.ZIP"), std::string::npos) << "a list is never read through a link";
  // The last area is still number 6: areas that could not be listed keep their numbers, though the
  // totals count only the 2 that were.
  EXPECT_NE(text.find(" Area 6: files/area2\r\n 2 files"), std::string::npos) << "the run goes on";
  EXPECT_NE(text.find(" 2 areas, 5 files"), std::string::npos) << text;
  EXPECT_NE(r.out.find("Listing File Area 2 - Path: GONE\\SFFILES.BBS . . . . . No List!\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("* NOTE: Area XXXXXXXXXX"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\xFE All Done!  5 Files In 2 Areas."), std::string::npos) << r.out;
  // One line on standard error for each.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 4) << r.err;
  EXPECT_NE(r.err.find("listall: /LINKED/SFFILES.BBS: a symbolic link"), std::string::npos) << r.err;
}

TEST(Listall, OutputsArePutInPlaceWholeKeepingTheirModes) {
  MemoryFileSystem memory;
  PutBoard(memory);
  memory.Put("ALL.TXT", "the old list");
  memory.SetMode("ALL.TXT", 0640);
  memory.Put("WWW/files.html", "the old page");
  // Stands under the very name the new page would be written to first. The run must clear it away
  // and not fail on it or leave it lying.
  memory.Put("WWW/files.html.listall-tmp", "left by a run that was killed");
  const Files before = memory.Files();
  const InProcessRun r =
      RunInProcess(listall::ListAll, memory, {"BBS.CFG", "--text", "ALL.TXT", "--html", "www/files.html"});
  ASSERT_EQ(r.status, 0) << TextOf(r);
  EXPECT_EQ(memory.ModeOf("ALL.TXT"), 0640u);
  Files after = memory.Files();
  // Six files before: the configuration, two lists, two outputs and the leftover. Five are left,
  // as both outputs replace files that were there.
  EXPECT_EQ(after.size(), before.size() - 1) << "the temporary file taken back, nothing else made";
  EXPECT_EQ(after.count("WWW/files.html.listall-tmp"), 0u);
  for (const auto& [name, bytes] : before) {
    if (name != "ALL.TXT" && name != "WWW/files.html" && name.find(kTempSuffix) == std::string::npos) {
      // The subscript gives an empty string for a file that has gone, so a deleted file fails here
      // just as a changed one does.
      EXPECT_EQ(after[name], bytes) << name;
    }
  }
  EXPECT_EQ(after["ALL.TXT"].substr(0, 79), std::string(79, '\xCD'));
  EXPECT_EQ(after["WWW/files.html"].substr(0, 16), "<!DOCTYPE html>\n");
}

// Each case gives --text a target that must be refused, and --html a good one. A refusal makes the
// status 1 but costs only its own output.
TEST(Listall, RefusesToWriteWhereItMustNot) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* note;
    const char* untouched;  // a file that must keep its bytes
  };
  // Several targets are spelled in another case than the file on the disk (area1/sffiles.bbs,
  // bbs.cfg), so a plain comparison of the names would let them through and a list or the
  // configuration would be overwritten.
  const std::vector<Case> cases = {
      {"in an area's folder", {"--text", "files/area2/ALL.TXT"},
       "* NOTE: files/area2/ALL.TXT Is Inside File Area 2: Not Written!!\n", nullptr},
      {"the area's list itself", {"--text", "area1/sffiles.bbs"},
       "* NOTE: area1/sffiles.bbs Is Inside File Area 1: Not Written!!\n", "AREA1/SFFILES.BBS"},
      {"a link at its name", {"--text", "LINK.TXT"}, "* NOTE: LINK.TXT Is A Link: Not Written!!\n",
       "AREA1/SFFILES.BBS"},
      {"a folder at its name", {"--text", "FOLDER.TXT"}, "* NOTE: FOLDER.TXT Is Not A File: Not Written!!\n",
       nullptr},
      {"the configuration", {"--text", "bbs.cfg"}, "* NOTE: bbs.cfg Is The Config File: Not Written!!\n", "BBS.CFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem memory;
    PutBoard(memory);
    // Writing through this link would destroy the list of area 1.
    memory.MakeLink("LINK.TXT", "AREA1/SFFILES.BBS");
    memory.MakeFolder("FOLDER.TXT");
    const Files before = memory.Files();
    std::vector<std::string> args{"BBS.CFG"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--html", "PAGE.HTM"});
    const InProcessRun r = RunInProcess(listall::ListAll, memory, args);
    EXPECT_EQ(r.status, 1) << TextOf(r);
    EXPECT_NE(r.out.find(c.note), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    Files after = memory.Files();
    // Taking the page out of the copy lets the next check compare everything else exactly: no
    // changed file, no additional one and no temporary file.
    EXPECT_EQ(after.erase("PAGE.HTM"), 1u) << "the other output is written all the same";
    EXPECT_EQ(after, before);
    if (c.untouched) {
      EXPECT_EQ(*memory.Get(c.untouched), before.at(c.untouched));
    }
  }
}

TEST(Listall, CommandLineErrorsStopBeforeAnything) {
  // Beside unknown options and missing values there are the limits of --new (0, a negative number,
  // trailing letters, 100000), an option given twice, a target that is a folder or empty, and both
  // outputs on one file, which differ only in case: www/Files.html and WWW/FILES.HTML.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"BBS.CFG", "--nwe", "7"},
      {"BBS.CFG", "--new"},
      {"BBS.CFG", "--new", "0"},
      {"BBS.CFG", "--new", "-7"},
      {"BBS.CFG", "--new", "7d"},
      {"BBS.CFG", "--new", "100000"},
      {"BBS.CFG", "--new", "7", "--new", "8"},
      {"BBS.CFG", "--text", "A.TXT", "--text", "B.TXT"},
      {"BBS.CFG", "--text", "WWW/"},
      {"BBS.CFG", "--text", ""},
      {"BBS.CFG", "--text", "www/Files.html", "--html", "WWW/FILES.HTML"},
      {"BBS.CFG", "/NB"},
  };
  for (const std::vector<std::string>& args : cases) {
    // The brackets keep an empty argument visible in the trace: [BBS.CFG] [--text] [].
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    MemoryFileSystem memory;
    PutBoard(memory);
    // The folder exists, so the cases that name WWW are refused for the command line itself and
    // not for a missing folder.
    memory.MakeFolder("WWW");
    const Files before = memory.Files();
    const InProcessRun r = RunInProcess(listall::ListAll, memory, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("* NOTE: Command Line ERROR!!  Program Halting!\n\xFE USAGE: LISTALL [Config File]"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Listing"), std::string::npos);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(memory.Files(), before);
  }
  // The configuration and an output's folder are looked at before any area.
  MemoryFileSystem memory;
  PutBoard(memory);
  InProcessRun r = RunInProcess(listall::ListAll, memory, {"NONE.CFG", "--text", "ALL.TXT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("* NOTE: Error Opening NONE.CFG!!  Program Halting!\n"), std::string::npos) << r.out;
  // The text's target is good and only the page's folder is missing. Both are looked at before
  // either is written, so ALL.TXT must not appear.
  r = RunInProcess(listall::ListAll, memory, {"BBS.CFG", "--text", "ALL.TXT", "--html", "NOWHERE/x.html"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("* NOTE: Error Opening The Folder Of NOWHERE/x.html!!  Program Halting!\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Listing"), std::string::npos);
  EXPECT_FALSE(memory.Get("ALL.TXT"));
  // Without outputs, standard output is the list's alone: the errors go to standard error.
  r = RunInProcess(listall::ListAll, memory, {"NONE.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("listall: /NONE.CFG: "), std::string::npos) << r.err;
}

TEST(Listall, HelpAndVersion) {
  // The file system stays empty: help and version have to answer without a configuration to read.
  MemoryFileSystem memory;
  for (const char* help : {"--help", "-h", "/?"}) {
    const InProcessRun r = RunInProcess(listall::ListAll, memory, {help});
    EXPECT_EQ(r.status, 0);
    // With 0 as its position, rfind looks only at the start of the text, so this asks whether the
    // output begins with the words.
    EXPECT_EQ(r.out.rfind("listall - ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("listall BBS.CFG --new 7 --text NEWFILES.TXT"), std::string::npos);
  }
  const InProcessRun r = RunInProcess(listall::ListAll, memory, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("listall 1.", 0), 0u) << r.out;
}

TEST(Listall, NewFilesAreThoseOfTheWindowWithTheirLines) {
  MemoryFileSystem memory;
  PutBoard(memory);
  // The window counts today as its first day: 7 days back from 11/14 begin at 14 - 7 + 1 = 8, so
  // WEEK.ZIP of 11/08 is just inside and GAME.ZIP of 11/07 just outside.
  InProcessRun r = RunInProcess(listall::ListAll, memory, {"BBS.CFG", "--new", "7", "--text", "NEW.TXT"});
  ASSERT_EQ(r.status, 0) << TextOf(r);
  const std::string week = *memory.Get("NEW.TXT");
  // 11/08 to 11/14: the week-old entry, the future one and the old one are
  // not new, and the second area has none.
  EXPECT_NE(week.find(" New Files Of The Last 7 Days As Of 11/14/2023\r\n"
                      " 1 area, 2 files, 1,234 bytes, 1 of unknown size\r\n"),
            std::string::npos)
      << week;
  // An entry brings its second line with it, and an old one takes the empty line behind it away
  // too: nothing stands between TODAY.ZIP's second line and WEEK.ZIP. The empty line at the end
  // comes before the closing rule.
  const std::string lines = Entry("TODAY.ZIP", "1,234", "11/14/23", "Uploaded today <b>bold</b>") +
                            "\x02 Its second line\r\n" +
                            Entry("WEEK.ZIP", "??", "11/08/23", "Six days old, size unknown") + "\r\n";
  EXPECT_NE(week.find(" 2 files, 1,234 bytes, 1 of unknown size, newest 11/14/23\r\n" + std::string(79, '\xC4') +
                      "\r\n" + lines + std::string(79, '\xCD')),
            std::string::npos)
      << week;
  // An area without new files is left out of the text but still has its progress line, with 0
  // Files.
  EXPECT_EQ(week.find("Area 2"), std::string::npos);
  EXPECT_NE(r.out.find("Listing File Area 2 - Path: FILES/AREA2\\SFFILES.BBS . . . . . 0 Files\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("\xFE All Done!  2 Files In 1 Areas."), std::string::npos) << r.out;

  // One day more moves the start to 11/07 and lets GAME.ZIP in. FUTURE.ZIP stays out, since the
  // window ends with today however long it is.
  r = RunInProcess(listall::ListAll, memory, {"BBS.CFG", "--new", "8", "--html", "NEW.HTM"});
  ASSERT_EQ(r.status, 0) << TextOf(r);
  const std::string page = *memory.Get("NEW.HTM");
  EXPECT_NE(page.find("<td>1 file, 2,345,678 bytes, newest 11/07/23</td>"), std::string::npos) << page;
  EXPECT_EQ(page.find("FUTURE.ZIP"), std::string::npos);
}

// A clock that cannot tell the date.
class NoDateClock final : public platform::Clock {
 public:
  int64_t NowNs() override { return 0; }
  // Fails without setting the date, so a program that ignored the result would work with whatever
  // its variable held.
  bool LocalDate(int64_t, platform::CivilDate&) override { return false; }
};

TEST(Listall, WithoutTodaysDateNothingIsListed) {
  MemoryFileSystem memory;
  PutBoard(memory);
  testing_support::CaptureConsole console;
  testing_support::RecordingSpeaker speaker;
  // RunInProcess is not given a clock in these tests, so this one puts the services and the
  // arguments together by hand.
  NoDateClock clock;
  const platform::Services services{memory, console, speaker, clock, 1};
  std::vector<std::string> all{"listall", "BBS.CFG", "--text", "ALL.TXT"};
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which therefore must not change or grow until the
  // call is over.
  for (std::string& a : all) argv.push_back(a.data());
  EXPECT_EQ(listall::ListAll(static_cast<int>(argv.size()), argv.data(), services), 1);
  EXPECT_NE(console.out.find("* NOTE: Error Reading Today's Date!!  Program Halting!\n"), std::string::npos);
  EXPECT_FALSE(memory.Get("ALL.TXT"));
}

// Just before the text is put in place, another run writes the same outputs
// (it finds our new file held, and takes the next name), or another program
// puts a file of its own under our new file's name: that file is never put
// in place.
TEST(Listall, AnotherRunOrProgramAtTheNewFilesName) {
  const std::vector<std::string> args{"BBS.CFG", "--text", "ALL.TXT", "--html", "files.html"};
  MemoryFileSystem memory;
  PutBoard(memory);
  memory.Put("ALL.TXT", "the old list");
  ASSERT_EQ(RunInProcess(listall::ListAll, memory, args).status, 0);
  // What a clean run makes, the measure for both halves of the test.
  const Files made = memory.Files();
  FaultyFileSystem faulty(memory);

  memory.Put("ALL.TXT", "the old list");
  InProcessRun other;
  FaultRule rule;
  rule.op = Op::Replace;
  rule.action = FaultRule::Action::Call;
  // The other run works on `memory` directly and not through `faulty`. Otherwise its own Replace
  // would go through the rule as well.
  rule.call = [&] { other = RunInProcess(listall::ListAll, memory, args); };
  faulty.Add(rule);
  InProcessRun r = RunInProcess(listall::ListAll, faulty, args);
  EXPECT_EQ(other.status, 0) << TextOf(other);
  EXPECT_EQ(r.status, 0) << TextOf(r);
  EXPECT_EQ(memory.Files(), made) << "both wrote the new outputs, and no file is left behind";

  // Before the look at the new file's name, the last one before the rename.
  memory.Put("ALL.TXT", "the old list");
  faulty.Clear();
  // The same rule is used again with its action still Call; only the kind of call, its number and
  // what happens are new.
  rule.op = Op::Stat;
  rule.n = 2;
  bool sawOurs = false;
  rule.call = [&] {
    // Guards the number 2 above: if the program came to make its calls in another order, the file
    // would be swapped at the wrong moment, and this makes the test fail instead of passing
    // without having tested anything.
    sawOurs = memory.Get("ALL.TXT.listall-tmp").has_value();
    memory.Remove("ALL.TXT.listall-tmp");
    memory.Put("ALL.TXT.listall-tmp", "another program's file");
  };
  faulty.Add(rule);
  r = RunInProcess(listall::ListAll, faulty, args);
  EXPECT_TRUE(sawOurs) << "the other program came while our new file stood there";
  EXPECT_EQ(r.status, 1) << TextOf(r);
  EXPECT_NE(r.out.find("* NOTE: Error Writing ALL.TXT!!\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("changed by another program"), std::string::npos) << r.err;
  EXPECT_EQ(*memory.Get("ALL.TXT"), "the old list");
  EXPECT_EQ(*memory.Get("ALL.TXT.listall-tmp"), "another program's file") << "not ours to delete";
  EXPECT_EQ(*memory.Get("files.html"), made.at("files.html")) << "the page is written all the same";
}

// An output as a run leaves it: the old one, the new one, or (after an area
// whose list could not be read) another one that is whole.
bool Whole(const std::string& bytes) {
  // A text is whole when it starts and ends with a rule of 79 characters and CR LF, 81 bytes each.
  // The size must be over 81, or a file cut off after its first rule would pass, that rule being
  // start and end at once. A page has at least the 16 bytes of its first line, so taking 8 from
  // its size cannot go below zero.
  const std::string rule(79, '\xCD');
  return (bytes.rfind(rule + "\r\n", 0) == 0 && bytes.size() > 81 && bytes.substr(bytes.size() - 81) == rule + "\r\n") ||
         (bytes.rfind("<!DOCTYPE html>\n", 0) == 0 && bytes.substr(bytes.size() - 8) == "</html>\n");
}

// What a run leaves: each output old, new or whole; every other file as it
// was; no temporary file, unless deleting it failed too or the look that
// tells our file from another program's failed (the next run takes it back).
std::string Judge(const Files& before, const Files& clean, const Files& after, const InProcessRun& r,
                  bool tempMayStay) {
  // Only a run that reported an area without a list may leave an output that is neither the old
  // one nor the clean run's, because that area's entries are rightly missing from it.
  const bool areaFailed = r.status == 1 && r.out.find("No List!") != std::string::npos;
  for (const auto& [name, bytes] : after) {
    if (name.find(kTempSuffix) != std::string::npos) {
      if (!tempMayStay) return "temporary file left: " + name;
      continue;
    }
    const auto old = before.find(name);
    const auto made = clean.find(name);
    const bool isOld = old != before.end() && old->second == bytes;
    const bool isNew = made != clean.end() && made->second == bytes;
    // Being whole excuses only names that a clean run leaves too, so a stray new file is still
    // reported. A damaged list is no way out either: it does not begin like an output.
    if (!isOld && !isNew && !(areaFailed && made != clean.end() && Whole(bytes)))
      return "neither old nor new: " + name;
  }
  // The loop above sees only files that still exist; this one finds those that were lost. An
  // output that was not there before may be missing, as when the run stopped early.
  for (const auto& [name, bytes] : before)
    if (!after.count(name)) return "gone: " + name;
  return "";
}

TEST(Listall, EveryFailingCallLeavesEachOutputOldOrNewAndTheListsAsTheyWere) {
  const std::vector<std::string> args{"BBS.CFG", "--text", "ALL.TXT", "--html", "WWW/files.html"};
  MemoryFileSystem memory;
  PutBoard(memory);
  memory.Put("ALL.TXT", "the old list");
  memory.Put("WWW/files.html", "the old page");
  const Files before = memory.Files();
  testing_support::MemoryDisk disk(memory);
  FaultyFileSystem faulty(memory);
  // This run goes through `faulty` without any rule, just to count its calls; the counts are the
  // bounds of the loops below.
  const InProcessRun clean = RunInProcess(listall::ListAll, faulty, args);
  ASSERT_EQ(clean.status, 0) << TextOf(clean);
  const Files made = memory.Files();
  std::map<Op, uint64_t> calls;
  for (int k = 0; k < testing_support::kOpCount; ++k) calls[static_cast<Op>(k)] = faulty.Count(static_cast<Op>(k));
  // Both outputs are put in place with Replace. With fewer than two such calls, the loops would
  // leave out the step that matters most.
  ASSERT_GT(calls[Op::Replace], 1u);

  int checked = 0, notWritten = 0;
  for (const auto& [op, count] : calls) {
    for (uint64_t n = 1; n <= count; ++n) {
      // A single failure shows whether the run cleans up or finds another way. Failing from there
      // on also takes away the calls of that kind it would clean up with.
      for (FaultRule::Action action : {FaultRule::Action::Fail, FaultRule::Action::FailFromHereOn}) {
        SCOPED_TRACE(std::string(testing_support::OpName(op)) + " " + std::to_string(n) +
                     (action == FaultRule::Action::Fail ? " once" : " from then on"));
        // Each round starts from the same files, or the outputs of the round before would pass as
        // the old ones.
        disk.Restore(before);
        faulty.Clear();
        FaultRule rule;
        rule.op = op;
        rule.n = n;
        rule.action = action;
        faulty.Add(rule);
        const InProcessRun r = RunInProcess(listall::ListAll, faulty, args);
        ++checked;
        if (r.out.find("* NOTE: Error Writing ") != std::string::npos) ++notWritten;
        const Files after = memory.Files();
        EXPECT_EQ(Judge(before, made, after, r, action == FaultRule::Action::FailFromHereOn || op == Op::Stat), "")
            << TextOf(r);
        if (r.status == 0) {
          // A run may get over a failed call, but status 0 then promises the complete result.
          EXPECT_EQ(after, made) << "a run that says it is done made what a clean run makes\n" << TextOf(r);
        } else {
          EXPECT_EQ(r.status, 1);
          EXPECT_NE(r.err, "") << "a failure says why\n" << TextOf(r);
        }
        // Without the rule, the next run must reach the clean result from whatever was left,
        // including a temporary file that Judge let stay.
        faulty.Clear();
        const InProcessRun again = RunInProcess(listall::ListAll, faulty, args);
        EXPECT_EQ(again.status, 0) << TextOf(again);
        EXPECT_EQ(memory.Files(), made) << "a run after it makes what a clean run makes";
        // Stops at the first failing round: its trace names the call, and the many rounds after it
        // would only repeat the trouble.
        if (HasFailure()) return;
      }
    }
  }
  // Shows that enough failures hit the writing itself; otherwise the checks could pass on runs
  // that stopped before it.
  EXPECT_GT(notWritten, 10) << "failures while an output is written";
  std::printf("[ in-process ] listall: %d injected failures checked, %d outputs not written\n", checked, notWritten);
}

TEST(Listall, MemoryRunningOutAtEveryAllocation) {
  const std::vector<std::string> args{"BBS.CFG", "--text", "ALL.TXT", "--html", "files.html"};
  MemoryFileSystem memory;
  PutBoard(memory);
  memory.Put("ALL.TXT", "the old list");
  const Files before = memory.Files();
  testing_support::MemoryDisk disk(memory);
  uint64_t allocations = 0;
  // With 0 no allocation fails, and the run only counts them. The loop below then gives the number
  // of the one to fail.
  const InProcessRun clean = RunInProcess(listall::ListAll, memory, args, 0, &allocations);
  ASSERT_EQ(clean.status, 0) << TextOf(clean);
  const Files made = memory.Files();
  // A count near zero would mean that the allocations were not seen, and the loop would check
  // nothing.
  ASSERT_GT(allocations, 10u);
  for (uint64_t n = 1; n <= allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    disk.Restore(before);
    const InProcessRun r = RunInProcess(listall::ListAll, memory, args, n);
    // Unlike a failed call, a failed allocation is not something the run may get over: each one
    // must end it with the same note and status.
    EXPECT_EQ(r.status, 1) << TextOf(r);
    EXPECT_NE(r.out.find("* NOTE: Out Of Memory!!  Program Halting!\n"), std::string::npos) << TextOf(r);
    EXPECT_EQ(r.err, "listall: out of memory\n");
    // No temporary file is excused here: files can still be deleted when memory is short, so the
    // run has to clean up on its way out.
    EXPECT_EQ(Judge(before, made, memory.Files(), r, false), "");
    if (HasFailure()) break;
  }
  std::printf("[ memory ] listall: every one of %llu allocations failed in turn\n",
              static_cast<unsigned long long>(allocations));
}

}  // namespace
