// LISTCHK's check of one list against its folder, without a file system: the
// names a list gives, the files no entry names, and the findings in order.
#include "area_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listchk {
namespace {

using platform::DirEntry;
using platform::NodeType;

AreaList ListOf(const std::string& text) {
  AreaList list;
  list.text.assign(text.begin(), text.end());
  TakeNames(list);
  return list;
}

// An entry line as the lists have them: the name padded to its 12 bytes.
std::string Entry(const std::string& name, const std::string& rest = "       1  01/01/90 a file") {
  return name + std::string(12 - name.size(), ' ') + rest + "\n";
}

DirEntry File(const std::string& name) { return DirEntry{name, NodeType::File, NodeType::Missing}; }
DirEntry Link(const std::string& name, NodeType target) { return DirEntry{name, NodeType::Link, target}; }
DirEntry Folder(const std::string& name) { return DirEntry{name, NodeType::Folder, NodeType::Missing}; }

TEST(TakeNames, OnlyEntryLinesNameFiles) {
  const AreaList list = ListOf(
      std::string("\xC4\xC4 header\n")
      + Entry("A.ZIP") +
      "\x02 continuation\n"
      "\n"
      + Entry("") + Entry("LONGNAME.TXT") +
      "LAST");
  EXPECT_EQ(list.entries, 4u);
  ASSERT_EQ(list.named.size(), 3u);
  EXPECT_EQ(list.named[0].line, 2u);
  EXPECT_EQ(list.named[0].name, "A.ZIP");
  EXPECT_EQ(list.named[1].name, "LONGNAME.TXT");
  EXPECT_EQ(list.named[2].line, 7u);
  EXPECT_EQ(list.named[2].name, "LAST");
  EXPECT_EQ(list.unnamed, std::vector<uint64_t>{5});
}

TEST(UnlistedFiles, WhatNoEntryNames) {
  const AreaList list = ListOf(Entry("A.ZIP") + Entry("b.zip"));
  const std::vector<DirEntry> folder = {
      File("C.ZIP"),        File("a.zip"),  // listed in another letter case
      File("B.ZIP"),        File("sffiles.bbs"), File("SFFILES.TDL"), File("00000001.tmp"),
      Folder("SUB"),        Link("TOFILE.ZIP", NodeType::File), Link("TODIR", NodeType::Folder),
      Link("GONE.ZIP", NodeType::Missing), File("0.TXT")};
  EXPECT_EQ(UnlistedFiles(list, folder), (std::vector<std::string_view>{"0.TXT", "C.ZIP", "TOFILE.ZIP"}));
}

TEST(CheckArea, FindingsInListOrderThenUnlisted) {
  const AreaList list =
      ListOf(Entry("GONE.ZIP") + Entry("HERE.ZIP") + Entry("gone.zip") + Entry("") + Entry("DIR.ZIP") + Entry("LINK.ZIP"));
  const std::vector<DirEntry> folder = {File("here.zip"), Folder("DIR.ZIP"), Link("LINK.ZIP", NodeType::Missing),
                                        File("NEW.ZIP")};
  Report report;
  const std::vector<DistinctName> names = CheckArea("/srv/area/", "SFFILES.BBS", list, folder, {}, report);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0].spelling, "GONE.ZIP");
  EXPECT_EQ(names[1].line, 2u);
  const std::string out = report.TakePending();
  const std::vector<std::string> order = {"MISSING    /srv/area/GONE.ZIP", "DUPLICATE  /srv/area/GONE.ZIP (lines 1, 3)",
                                          "NO-NAME    /srv/area/SFFILES.BBS (line 4)", "MISSING    /srv/area/DIR.ZIP (not a file)",
                                          "MISSING    /srv/area/LINK.ZIP (dangling link)",
                                          "UNLISTED   /srv/area/NEW.ZIP"};
  size_t at = 0;
  for (const std::string& piece : order) {
    const size_t found = out.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << " not after offset " << at << " in\n" << out;
    at = found + piece.size();
  }
  EXPECT_EQ(out.find("HERE.ZIP"), std::string::npos) << out;
  EXPECT_TRUE(report.FoundAnything());
}

TEST(CheckArea, ACleanAreaGivesNothing) {
  const AreaList list = ListOf("\xC4 header\n" + Entry("A.ZIP") + "\x02 more\n" + Entry("B.ZIP"));
  Report report;
  CheckArea("/a/", "SFFILES.BBS", list, {File("A.ZIP"), File("b.zip"), File("SFFILES.BBS")}, {}, report);
  EXPECT_EQ(report.TakePending(), "");
  EXPECT_FALSE(report.FoundAnything());
}

}  // namespace
}  // namespace listchk
