// Tidying and sorting as a whole run applies them: the switches, the order of
// each mode, and a second run that changes nothing.
#include <string>

#include "harness.h"

namespace e2e {
namespace {

// name (12), blank, size right-aligned at 13 to 20, date at 23 to 30, description from 32
std::string EntryLine(const std::string& name, const std::string& size, const std::string& date,
                      const std::string& description) {
  // Columns count from 0. Both subtractions are unsigned, so a name over 12 or a size over 8
  // characters would wrap to a huge count. ZED.ZIP has 7 characters and gets 5 blanks plus the
  // separating one; 1234 gets 4 blanks in front and ends at column 20.
  std::string line = name + std::string(12 - name.size(), ' ') + " ";
  line += std::string(8 - size.size(), ' ') + size + "  " + date + " " + description + "\n";
  return line;
}

const std::string kZed = EntryLine("ZED.ZIP", "1234", "12/25/93", "a zed file (for you)");
// A line that starts with 0x02 continues the entry above it, so it has to move with ZED.ZIP when
// the list is sorted.
const std::string kZedMore = "\x02  more zed\n";
const std::string kAlpha = EntryLine("ALPHA.ZIP", "12", "01/05/94", "alpha beta");
const std::string kHeader = "\x01Header\n";

class TidySort : public AreaTest {
 protected:
  void SetUp() override {
    AreaTest::SetUp();
    // Sorting by name in area A is the default here; a test that needs another mode overwrites
    // this file.
    Put("BBS.CFG", "Title\r\nSysop\r\nNAME\r\nA\r\n");
  }
  // Writes the list afresh before the run, so a case does not start from the list an earlier one
  // left. The status is checked with EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  std::string RunOn(const std::string& list, const std::vector<std::string>& options) {
    Put("A/SFFILES.BBS", Crlf(list));
    std::vector<std::string> args = {"BBS.CFG"};
    args.insert(args.end(), options.begin(), options.end());
    Result r = Tidylist(args);
    EXPECT_EQ(r.status, 0) << r.output;
    return Get("A/SFFILES.BBS");
  }
};

TEST_F(TidySort, EachSwitchTurnsOffExactlyItsStep) {
  const std::string list = kHeader + kZed + kZedMore + kAlpha;
  // The comma goes in column 17, before the last three columns, and the digits ahead of it move
  // one to the left: 1234 becomes 1,234 and still ends at column 20, while 12 becomes a comma, a
  // blank and 12.
  const std::string zedSep = "ZED.ZIP         1,234  12/25/93 a zed file (for you)\n";
  // The first word of an entry's description keeps its case; later words are capitalized, also
  // behind an opening parenthesis.
  const std::string zedBoth = "ZED.ZIP         1,234  12/25/93 a Zed File (For You)\n";
  const std::string zedCap = "ZED.ZIP          1234  12/25/93 a Zed File (For You)\n";
  const std::string alphaSep = "ALPHA.ZIP        , 12  01/05/94 alpha beta\n";
  const std::string alphaBoth = "ALPHA.ZIP        , 12  01/05/94 alpha Beta\n";
  const std::string alphaCap = "ALPHA.ZIP          12  01/05/94 alpha Beta\n";
  // On a continuation line the first word is capitalized too.
  const std::string moreCap = "\x02  More Zed\n";
  // /NT leaves out the comma, /NC the capitals and /NS the sorting; with all three the list must
  // come back byte for byte.
  struct Case {
    std::vector<std::string> options;
    std::string expected;
  } cases[] = {
      {{}, kHeader + alphaBoth + zedBoth + moreCap},
      {{"/NT"}, kHeader + alphaCap + zedCap + moreCap},
      {{"/NC"}, kHeader + alphaSep + zedSep + kZedMore},
      {{"/NS"}, kHeader + zedBoth + moreCap + alphaBoth},
      {{"/NT", "/NC", "/NS"}, list},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& o : c.options) joined += o + " ";
    EXPECT_EQ(RunOn(list, c.options), Crlf(c.expected)) << joined;
  }
}

TEST_F(TidySort, SecondRunChangesNothing) {
  // Long descriptions to wrap, sizes to separate, words to capitalize.
  std::string list = kHeader;
  list += EntryLine("BIG.ZIP", "7654321", "03/01/00",
                    "a long description that goes on and on, well past the width of one line, and on again "
                    "for a second break and, why not, a third one before it finally ends");
  list += "\x02 the best (and only) game, ver 2.0-beta; don't miss it\n";
  list += EntryLine("SMALL.ZIP", "5", "06/30/93", "tiny");
  // Eight digits fill columns 13 to 20, which leaves no free column for a comma.
  list += EntryLine("EIGHT.ZIP", "12345678", "01/01/94", "an eight digit size stays whole");
  for (const char* mode : {"NAME", "DATE-A", "DATE-D"}) {
    Put("BBS.CFG", std::string("Title\r\nSysop\r\n") + mode + "\r\nA\r\n");
    const std::string first = RunOn(list, {});
    // Calls the program directly, since RunOn would put the original list back first.
    Result again = Tidylist({"BBS.CFG"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(Get("A/SFFILES.BBS"), first) << mode;
    // The backup is the list the second run started from, so it must equal the first run's result
    // as well.
    EXPECT_EQ(Get("A/SFFILES.TDL"), first) << mode;
  }
  // The eight-digit size is not cut by the separator step.
  EXPECT_NE(Get("A/SFFILES.BBS").find("EIGHT.ZIP    12345678  01/01/94"), std::string::npos);
}

TEST_F(TidySort, EveryModeOrdersTheEntriesAndKeepsTheirLines) {
  // Equal dates of GAMES and NEWS come out in the order the quicksort leaves them.
  const std::string chess = EntryLine("CHESS.ZIP", "1000", "12/25/93", "chess");
  const std::string games = EntryLine("GAMES.ZIP", "1000", "01/05/94", "games");
  const std::string util = EntryLine("UTIL.ZIP", "1000", "06/30/93", "util");
  const std::string news = EntryLine("NEWS.TXT", "1000", "01/05/94", "news");
  // Year 00 has to sort after 94, as 2000: this entry comes last in DATE-A and first in DATE-D.
  const std::string cal = EntryLine("CAL2000.ZIP", "1000", "03/01/00", "cal");
  const std::string gamesMore = "\x02 games, continued\n";
  const std::string list = chess + games + gamesMore + util + news + cal;
  struct Case {
    std::string mode, text, order;
  } cases[] = {
      {"NAME", "Sorting By Name . . . . .", cal + chess + games + gamesMore + news + util},
      {"DATE-A", "Sorting By Ascending Date. . . . .", util + chess + news + games + gamesMore + cal},
      {"DATE-D", "Sorting By Descending Date. . . . .", cal + news + games + gamesMore + chess + util},
  };
  for (const Case& c : cases) {
    Put("BBS.CFG", "Title\r\nSysop\r\n" + c.mode + "\r\nA\r\n");
    Put("A/SFFILES.BBS", Crlf(list));
    // /NT and /NC leave the text of the lines alone, so the expected lists differ from the input
    // in order only. /NC also selects the plain loading text that is looked for below.
    Result r = Tidylist({"BBS.CFG", "/NT", "/NC"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Loading File. . . . .DONE!\n" + c.text + "DONE!\n"), std::string::npos) << c.mode;
    EXPECT_EQ(Get("A/SFFILES.BBS"), Crlf(c.order)) << c.mode;
  }
}

TEST_F(TidySort, EmptyAndOneEntryListsStillPrintTheSortText) {
  // Neither list gives the sort anything to move, so both must come back unchanged.
  for (const std::string& list : {std::string(), kAlpha}) {
    Put("A/SFFILES.BBS", Crlf(list));
    Result r = Tidylist({"BBS.CFG", "/NT", "/NC"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Loading File. . . . .DONE!\nSorting By Name . . . . .DONE!\n"), std::string::npos);
    EXPECT_EQ(Get("A/SFFILES.BBS"), Crlf(list));
  }
}

}  // namespace
}  // namespace e2e
