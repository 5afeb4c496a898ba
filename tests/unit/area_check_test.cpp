// LISTCHK's check of one list against its folder, without a file system: the
// findings in order, on the console and for editors.
#include "area_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listchk {
namespace {

using platform::DirEntry;
using platform::NodeType;

common::AreaList ListOf(const std::string& text) { return common::AreaListOf(common::Bytes(text.begin(), text.end())); }

// CheckArea doesn't look for these findings itself: it is given them and merges them with its own.
std::vector<common::ListFinding> FindingsOf(const std::string& text) {
  return common::FindListFindings(text, common::TidyRun());
}

// An entry line as the lists have them: the name padded to its 12 bytes.
std::string Entry(const std::string& name, const std::string& rest = "        1  01/01/90 a file") {
  // The name may have at most 12 bytes; a longer one would make the subtraction wrap to a huge
  // count. An empty name gives 12 blanks, an entry without a name.
  return name + std::string(12 - name.size(), ' ') + rest + "\n";
}

// The third field is the type a link leads to. Files and folders have no target and carry Missing
// there; for a link, Missing means that it dangles.
DirEntry File(const std::string& name) { return DirEntry{name, NodeType::File, NodeType::Missing}; }
DirEntry Link(const std::string& name, NodeType target) { return DirEntry{name, NodeType::Link, target}; }
DirEntry Folder(const std::string& name) { return DirEntry{name, NodeType::Folder, NodeType::Missing}; }

TEST(CheckArea, FindingsInListOrderThenUnlisted) {
  const std::string text =
      Entry("GONE.ZIP") + Entry("HERE.ZIP") + Entry("gone.zip") + Entry("") + Entry("DIR.ZIP") + Entry("LINK.ZIP");
  const common::AreaList list = ListOf(text);
  const std::vector<DirEntry> folder = {File("here.zip"), Folder("DIR.ZIP"), Link("LINK.ZIP", NodeType::Missing),
                                        File("NEW.ZIP"), File("FILE_ID.DIZ")};
  Report report;
  const std::vector<DistinctName> names =
      CheckArea("/srv/area/", "SFFILES.BBS", list, folder, FindingsOf(text), report);
  // GONE, HERE, DIR and LINK: the repeat joins the first entry, which keeps its spelling and line,
  // and the nameless entry isn't counted.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0].spelling, "GONE.ZIP");
  EXPECT_EQ(names[1].line, 2u);
  const std::string out = report.TakePending();
  const std::vector<std::string> order = {"MISSING    /srv/area/GONE.ZIP", "DUPLICATE  /srv/area/GONE.ZIP (lines 1, 3)",
                                          "NO-NAME    /srv/area/SFFILES.BBS (line 4: an entry without a name: "
                                          "comma at offset 17, sorted among the entries)",
                                          "MISSING    /srv/area/DIR.ZIP (not a file)",
                                          "MISSING    /srv/area/LINK.ZIP (dangling link)",
                                          "UNLISTED   /srv/area/NEW.ZIP"};
  // Each search starts where the last match ended, so the order is tested as well as the presence.
  size_t at = 0;
  for (const std::string& piece : order) {
    const size_t found = out.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << " not after offset " << at << " in\n" << out;
    at = found + piece.size();
  }
  // here.zip in the folder satisfies HERE.ZIP in the list, and a FILE_ID.DIZ that no entry names
  // is not reported as unlisted.
  EXPECT_EQ(out.find("HERE.ZIP"), std::string::npos) << out;
  EXPECT_EQ(out.find("FILE_ID.DIZ"), std::string::npos) << out;
  EXPECT_TRUE(report.FoundAnything());
}

TEST(CheckArea, TheSameFindingsForEditors) {
  // The list's own line for the findings of a name, no line for a file
  // that no entry names.
  const std::string text = Entry("GONE.ZIP") + "Files for the games\n" + Entry("GONE.ZIP") + "\n" + Entry("DIR.ZIP");
  Report report(ReportFormat::Gnu);
  CheckArea("/srv/area/", "sffiles.bbs", ListOf(text), {Folder("DIR.ZIP"), File("NEW.ZIP")}, FindingsOf(text), report);
  EXPECT_EQ(report.TakePending(),
            "/srv/area/sffiles.bbs:1: MISSING: GONE.ZIP\n"
            "/srv/area/sffiles.bbs:1: DUPLICATE: GONE.ZIP (lines 1, 3)\n"
            "/srv/area/sffiles.bbs:2: MISSING: Files for th\n"
            "/srv/area/sffiles.bbs:2: HEADING: no size or date, yet an entry: comma at offset 17, sorted among the "
            "entries\n"
            "/srv/area/sffiles.bbs:4: EMPTY: an empty line: TIDYLIST drops it\n"
            "/srv/area/sffiles.bbs:5: MISSING: DIR.ZIP (not a file)\n"
            "/srv/area/NEW.ZIP: UNLISTED: no entry of sffiles.bbs names it\n");
}

TEST(CheckArea, ACleanAreaGivesNothing) {
  // Lines that begin with 0xC4 or 0x02 are not entries, so neither is looked up in the folder. The
  // list's own file there is not reported as unlisted.
  const std::string text = "\xC4 header\n" + Entry("A.ZIP") + "\x02 more\n" + Entry("B.ZIP");
  Report report;
  CheckArea("/a/", "SFFILES.BBS", ListOf(text), {File("A.ZIP"), File("b.zip"), File("SFFILES.BBS")}, FindingsOf(text),
            report);
  EXPECT_EQ(report.TakePending(), "");
  EXPECT_FALSE(report.FoundAnything());
}

}  // namespace
}  // namespace listchk
