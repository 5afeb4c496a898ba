/*
 * Feeds raw area lines to the path functions and pins the paths that come out. A line is cut at
 * its line feed or NUL, gets a backslash if it does not end in one, and may then hold at most 139
 * bytes. AreaDirectory keeps the letter case, while paths built on the directory have a to z
 * raised and other bytes left as they are. MakeAreaPaths must apply the same cut and limit, and
 * give up without touching its output.
 */
#include "area_path.h"

#include <gtest/gtest.h>

namespace {

TEST(AreaPath, FromAreaLineToTheThreePaths) {
  struct Case {
    std::string line, directory;
  } cases[] = {
      {"c:\\files\n", "c:\\files\\"},
      {"C:\\FILES\\\n", "C:\\FILES\\"},
      {"C:\\FILES", "C:\\FILES\\"},           // last line of the file, no line feed
      {"\n", "\\"},                           // the root of the current drive
      {"", "\\"},
      {std::string("\0abc\n", 5), "\\"},      // a NUL ends the line
      {"D:", "D:\\"},
      {"files /\n", "files /\\"},             // blanks and slashes are kept
      {"area 1 \n", "area 1 \\"},
  };
  for (const Case& c : cases) {
    std::string dir;
    EXPECT_TRUE(common::AreaDirectory(c.line, dir)) << c.line;
    EXPECT_EQ(dir, c.directory) << c.line;
  }
  EXPECT_EQ(common::AreaFilePath("c:\\files\\", common::kListName), "C:\\FILES\\SFFILES.BBS");
  EXPECT_EQ(common::AreaFilePath("\xE4k\\", common::kBackupName), "\xE4K\\SFFILES.TDL");  // only a to z change
  EXPECT_EQ(common::AreaFilePath("\\", common::kTempName), "\\00000001.TMP");
}

TEST(AreaPath, DirectoryLimitIs139BytesWithItsSeparator) {
  std::string dir;
  EXPECT_TRUE(common::AreaDirectory(std::string(138, 'a') + "\n", dir));
  EXPECT_EQ(dir.size(), 139u);
  // 138 letters and their own backslash are 139 bytes too, as nothing is appended. With 139
  // letters the added separator makes 140, which is refused.
  EXPECT_TRUE(common::AreaDirectory(std::string(138, 'a') + "\\\n", dir));
  EXPECT_FALSE(common::AreaDirectory(std::string(139, 'a') + "\n", dir));
  EXPECT_FALSE(common::AreaDirectory(std::string(140, 'a') + "\\", dir));
}

TEST(AreaPath, TheAreaPathsAreUpperCasedAndShareTheDirectory) {
  common::AreaPaths paths;
  ASSERT_TRUE(common::MakeAreaPaths("c:\\bbs\\files\xE4\n", paths));
  EXPECT_EQ(paths.directory, "C:\\BBS\\FILES\xE4\\");
  EXPECT_EQ(paths.list, "C:\\BBS\\FILES\xE4\\SFFILES.BBS");
  EXPECT_EQ(paths.backup, "C:\\BBS\\FILES\xE4\\SFFILES.TDL");
  EXPECT_EQ(paths.temp, "C:\\BBS\\FILES\xE4\\00000001.TMP");

  // The same rule as AreaDirectory, NUL and all.
  ASSERT_TRUE(common::MakeAreaPaths(std::string("area\0junk\n", 10), paths));
  // The explicit length 10 keeps the NUL and the text behind it in the argument, so the cut seen
  // here is made by MakeAreaPaths, not by the literal.
  EXPECT_EQ(paths.list, "AREA\\SFFILES.BBS");

  const common::AreaPaths direct = common::AreaPathsOf("d:\\x\\");
  EXPECT_EQ(direct.directory, "D:\\X\\");
  EXPECT_EQ(direct.list, "D:\\X\\SFFILES.BBS");
  EXPECT_EQ(direct.backup, "D:\\X\\SFFILES.TDL");
  EXPECT_EQ(direct.temp, "D:\\X\\00000001.TMP");
}

TEST(AreaPath, MakeAreaPathsRefusesADirectoryOver139BytesAndLeavesThePathsAlone) {
  common::AreaPaths paths;
  paths.list = "untouched";
  EXPECT_FALSE(common::MakeAreaPaths(std::string(139, 'a') + "\n", paths));
  EXPECT_EQ(paths.list, "untouched");
  ASSERT_TRUE(common::MakeAreaPaths(std::string(138, 'a') + "\n", paths));
  EXPECT_EQ(paths.directory.size(), 139u);
  // 139 and the 12 of 00000001.TMP are 151, which leaves one byte of 152 for a closing NUL.
  EXPECT_EQ(paths.temp.size(), 139u + 12u) << "the longest name still fits the path buffers of 152 bytes";
}

}  // namespace
