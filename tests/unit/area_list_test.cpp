// The names a list gives and the files of its folder that no entry names:
// the rule that LISTCHK reports UNLISTED by and LISTADD adds entries by.
#include "area_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unlisted_files.h"

namespace common {
namespace {

using platform::DirEntry;
using platform::NodeType;

AreaList ListOf(const std::string& raw) { return AreaListOf(Bytes(raw.begin(), raw.end())); }

// An entry line as the lists have them: the name padded to its 12 bytes.
std::string Entry(const std::string& name, const std::string& rest = "       1  01/01/90 a file") {
  return name + std::string(12 - name.size(), ' ') + rest + "\n";
}

DirEntry File(const std::string& name) { return DirEntry{name, NodeType::File, NodeType::Missing}; }
DirEntry Link(const std::string& name, NodeType target) { return DirEntry{name, NodeType::Link, target}; }
DirEntry Folder(const std::string& name) { return DirEntry{name, NodeType::Folder, NodeType::Missing}; }

TEST(TakeNames, OnlyEntryLinesNameFiles) {
  const AreaList list = ListOf(std::string("\xC4\xC4 header\n") + Entry("A.ZIP") +
                               "\x02 continuation\n"
                               "\n" +
                               Entry("") + Entry("LONGNAME.TXT") + "LAST");
  EXPECT_EQ(list.entries, 4u);
  ASSERT_EQ(list.named.size(), 3u);
  EXPECT_EQ(list.named[0].line, 2u);
  EXPECT_EQ(list.named[0].name, "A.ZIP");
  EXPECT_EQ(list.named[1].name, "LONGNAME.TXT");
  EXPECT_EQ(list.named[2].line, 7u);
  EXPECT_EQ(list.named[2].name, "LAST");
}

TEST(TakeNames, TheBytesAsTextModeReadsThem) {
  // CRs go wherever they stand, the first 0x1A ends the list.
  const AreaList list = ListOf("A.Z\rIP\r\n\r\nB.ZIP\r\n\x1A" + Entry("HIDDEN.ZIP"));
  EXPECT_EQ(std::string(list.text.begin(), list.text.end()), "A.ZIP\n\nB.ZIP\n");
  ASSERT_EQ(list.named.size(), 2u);
  EXPECT_EQ(list.named[0].name, "A.ZIP");
  EXPECT_EQ(list.named[1].line, 3u);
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

TEST(UnlistedFiles, DescriptionFilesLyingLooseAreNoFilesOfTheArea) {
  const AreaList list = ListOf(Entry("A.ZIP"));
  const std::vector<DirEntry> folder = {File("FILE_ID.DIZ"), File("desc.sdi"), File("Files.Bbs"),
                                        File("DESCRIPT.ION"), File("FILE_ID.TXT"), File("A.ZIP"),
                                        Link("file_id.diz", NodeType::File)};
  EXPECT_EQ(UnlistedFiles(list, folder), (std::vector<std::string_view>{"FILE_ID.TXT"}));
  for (const char* name : {"FILE_ID.DIZ", "file_id.diz", "DESC.SDI", "FILES.BBS", "descript.ion"})
    EXPECT_TRUE(IsDescriptionFile(name)) << name;
  for (const char* name : {"FILE_ID.DI", "FILE_ID.DIZ ", "SFFILES.BBS", "DESCRIPT.IO", ""})
    EXPECT_FALSE(IsDescriptionFile(name)) << name;
}

}  // namespace
}  // namespace common
