// LISTALL's run, end to end: the text of the bundled example areas byte for
// byte, the new files of the last week as dated by today's clock, an area
// without a list, and the outputs it refuses to write.
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "listall_support.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Printed first when the list goes to a file. A list on standard output comes without it.
const std::string kBanner =
    "LISTALL Version 1.10 -=- All-Files And New-Files Lists For Bulletin Board Systems\n"
    "Bug Reports And Questions: See The README That Came With This Program\n\n";

class ListallRun : public AreaTest {};

TEST_F(ListallRun, TheBundledExampleIsTheHandCheckedText) {
  CopyExamples(dir_);
  // Taken after the copying, so that the comparison at the end shows only what the runs did.
  const std::map<std::string, std::string> before = Files();
  std::string expected;
  // `expected` is captured by reference and made anew before each try, so it carries the date of
  // the try whose output is kept.
  const Result piped = RunOnOneDay([&] { return Listall({"BBS.CFG"}); },
                                   [&](const std::string& today) { expected = ExpectedExampleText(today); });
  // A missing file would make `expected` empty, and an empty output would then match it. The test
  // stops here instead.
  ASSERT_NE(expected.find(" All Files As Of "), std::string::npos) << "the expected text is there";
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.errors, "");
  EXPECT_EQ(piped.output, expected);

  const Result written = RunOnOneDay([&] { return Listall({"BBS.CFG", "--text", "ALLFILES.TXT"}); },
                                     [&](const std::string& today) { expected = ExpectedExampleText(today); });
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.errors, "");
  // With --text the list goes to the file, and standard output carries the banner, one line for
  // each area and the total, here 4 + 3 = 7 files.
  EXPECT_EQ(written.output, kBanner +
                                "Listing File Area 1 - Path: UPLOADS\\SFFILES.BBS . . . . . 4 Files\n"
                                "Listing File Area 2 - Path: GAMES\\SFFILES.BBS . . . . . 3 Files\n"
                                "Writing ALLFILES.TXT . . . . . DONE!\n"
                                "\n"
                                "\xFE" " All Done!  7 Files In 2 Areas.\n");
  std::map<std::string, std::string> after = Files();
  EXPECT_EQ(after["ALLFILES.TXT"], expected);
  // With the one new file taken out, the folder must equal the snapshot, so a leftover temporary
  // file or a changed list would show.
  after.erase("ALLFILES.TXT");
  EXPECT_EQ(after, before) << "nothing else made or changed";
}

TEST_F(ListallRun, TheNewFilesOfTheLastWeek) {
  // Dated relative to the day of the run.
  auto prepare = [&](const std::string&) {
    Put("BBS.CFG", Crlf("Night Owl BBS\nSysop\nDATE-D\nUPLOADS\nGAMES\nOLD\n"));
    // The entries stand on both sides of each limit of --new 7: today and six days ago are in,
    // seven days ago and tomorrow are out. 13/45/99 is no date at all and must not count as new.
    Put("UPLOADS/SFFILES.BBS",
        Crlf("\xC9\xCD New \xCD\xBB\n" + EntryLine("TODAY.ZIP", "1,234", ListDate(0), "Uploaded today") + "\n" +
             "\x02 With a second line\n" + EntryLine("WEEK.ZIP", "12,345", ListDate(-6), "Six days ago") + "\n" +
             EntryLine("EIGHT.ZIP", "99", ListDate(-7), "Seven days ago: not new") + "\n" +
             EntryLine("FUTURE.ZIP", "1", ListDate(1), "Dated tomorrow: not new") + "\n" +
             EntryLine("BADDATE.ZIP", "1", "13/45/99", "No such day: not new") + "\n"));
    // The size is written with a single comma, "2345,678", to fill the 8 bytes of its field. The
    // program must still read it as 2,345,678.
    Put("GAMES/SFFILES.BBS", Crlf(EntryLine("GAME.ZIP", "2345,678", ListDate(-3), "A game") + "\n\x02 Its line\n" +
                                  "\xB0 a heading between\n" + "\x02 and one more\n"));
    // An area with a valid list but nothing new in it, to show that it drops out of the text.
    Put("OLD/SFFILES.BBS", Crlf(EntryLine("OLD.ZIP", "1", "01/05/94", "Old") + "\n"));
  };
  // `prepare` writes the lists again on each try, since every relative date in them depends on the
  // day.
  const Result r = RunOnOneDay([&] { return Listall({"BBS.CFG", "--new", "7", "--text", "NEWFILES.TXT"}); }, prepare);
  const std::string newest = ListDate(0);
  EXPECT_EQ(r.status, 0) << r.errors;
  const std::string text = Get("NEWFILES.TXT");
  const std::string single(79, '\xC4');
  // The search text stops before the date, so this check holds on whichever day the test runs.
  EXPECT_NE(text.find(" Night Owl BBS\r\n New Files Of The Last 7 Days As Of "), std::string::npos) << text;
  // The sum of the three new entries: 1,234 + 12,345 + 2,345,678 = 2,359,257.
  EXPECT_NE(text.find(" 2 areas, 3 files, 2,359,257 bytes\r\n"), std::string::npos) << text;
  // The area's totals cover the new entries alone: 1,234 + 12,345 = 13,579 bytes, without the 99
  // of EIGHT.ZIP.
  EXPECT_NE(text.find(single + "\r\n Area 1: UPLOADS\r\n 2 files, 13,579 bytes, newest " + newest + "\r\n" + single +
                      "\r\n" + Crlf(EntryLine("TODAY.ZIP", "1,234", ListDate(0), "Uploaded today") + "\n" +
                                    "\x02 With a second line\n" +
                                    EntryLine("WEEK.ZIP", "12,345", ListDate(-6), "Six days ago") + "\n\n")),
            std::string::npos)
      << text;
  // The continuation lines go with their entry, the heading between them does not.
  EXPECT_NE(text.find(" Area 2: GAMES\r\n 1 file, 2,345,678 bytes, newest " + ListDate(-3) + "\r\n" + single + "\r\n" +
                      Crlf(EntryLine("GAME.ZIP", "2345,678", ListDate(-3), "A game") + "\n\x02 Its line\n" +
                           "\x02 and one more\n" + "\n")),
            std::string::npos)
      << text;
  // "Area 3" is looked for in the list file only; standard output does name that area.
  for (const char* gone : {"EIGHT.ZIP", "FUTURE.ZIP", "BADDATE.ZIP", "Area 3", "heading"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  // Progress is reported for an area with no new files too, but the closing line counts just the 2
  // areas that had some.
  EXPECT_NE(r.output.find("Listing File Area 3 - Path: OLD\\SFFILES.BBS . . . . . 0 Files\n"), std::string::npos);
  EXPECT_NE(r.output.find("\xFE All Done!  3 Files In 2 Areas.\n"), std::string::npos) << r.output;
}

TEST_F(ListallRun, AnAreaWithoutAListIsShownAndTheRunGoesOn) {
  CopyExamples(dir_);
  // Replaces the copied configuration. MISSING has no folder, EMPTY gets a folder without a list,
  // and the backslash after GAMES must show in the heading as it is written here.
  Put("BBS.CFG", Crlf("Example BBS File Areas\nSysop\nDATE-D\nUPLOADS\nMISSING\nEMPTY\nGAMES\\\n"));
  fs::create_directory(dir_ / "EMPTY");
  const Result r = Listall({"BBS.CFG"});
  // The status is 1 although the list is printed to its end, so a caller can tell that areas were
  // left out.
  EXPECT_EQ(r.status, 1);
  const std::string single(79, '\xC4');
  for (const char* area : {" Area 2: MISSING\r\n", " Area 3: EMPTY\r\n"})
    EXPECT_NE(r.output.find(area + (" (no list)\r\n" + single) + "\r\n\r\n"), std::string::npos)
        << area << r.output;
  // Areas without a list keep their number, so GAMES is the fourth area here while the totals
  // below count 2.
  EXPECT_NE(r.output.find(" Area 4: GAMES\\\r\n 3 files"), std::string::npos);
  EXPECT_NE(r.output.find(" 2 areas, 7 files, 2,765,977 bytes\r\n"), std::string::npos);
  // Standard error: one line each, with its host path; standard output holds the list alone.
  EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 2) << r.errors;
  // rfind with position 0 can match only at the very start, which makes this a test of the prefix.
  EXPECT_EQ(r.errors.rfind("listall: ", 0), 0u) << r.errors;
  EXPECT_NE(r.errors.find("MISSING: no such folder\n"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("SFFILES.BBS: "), std::string::npos) << r.errors;
  EXPECT_EQ(r.output.find("LISTALL Version"), std::string::npos);
}

// Links only mean something on POSIX here.
TEST_F(ListallRun, PosixALinkAtTheOutputNameOrAPathIntoAnAreaIsRefused) {
  CopyExamples(dir_);
  Put("private.txt", "not for the web");
  // One link leads to a file that exists and the next to none. Writing through the first would
  // overwrite private.txt, and through the second would create nowhere.txt.
  fs::create_symlink("private.txt", dir_ / "ALLFILES.TXT");
  fs::create_symlink("nowhere.txt", dir_ / "files.html");
  fs::create_directory_symlink("GAMES", dir_ / "games-link");
  const std::map<std::string, std::string> before = Files();
  // The first round names outputs that are links themselves. The second names plain files whose
  // folder is an area, reached once through a link and once by its name in lower case.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--text", "ALLFILES.TXT", "--html", "files.html"},
        std::vector<std::string>{"--text", "games-link/ALLFILES.TXT", "--html", "uploads/files.html"}}) {
    std::vector<std::string> all{"BBS.CFG"};
    all.insert(all.end(), args.begin(), args.end());
    const Result r = Listall(all);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Files(), before) << "nothing written";
    // is_symlink looks at the name itself without following it, so a link replaced by an ordinary
    // file would fail here.
    EXPECT_TRUE(fs::is_symlink(dir_ / "ALLFILES.TXT"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "files.html"));
    // Both outputs are refused in each round, with one line on standard error for each.
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 2) << r.errors;
    // args[1] is the value of --text, which tells the two rounds apart.
    if (args[1] == "ALLFILES.TXT") {
      EXPECT_NE(r.output.find("* NOTE: ALLFILES.TXT Is A Link: Not Written!!\n"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("* NOTE: files.html Is A Link: Not Written!!\n"), std::string::npos) << r.output;
    } else {
      // The note shows the path as it was given, yet the area number is that of GAMES, the folder
      // behind the link.
      EXPECT_NE(r.output.find("* NOTE: games-link/ALLFILES.TXT Is Inside File Area 2: Not Written!!\n"),
                std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("* NOTE: uploads/files.html Is Inside File Area 1: Not Written!!\n"),
                std::string::npos)
          << r.output;
    }
  }
}

}  // namespace
}  // namespace e2e
