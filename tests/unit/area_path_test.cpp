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
    EXPECT_TRUE(bbs::AreaDirectory(c.line, dir)) << c.line;
    EXPECT_EQ(dir, c.directory) << c.line;
  }
  EXPECT_EQ(bbs::AreaFilePath("c:\\files\\", bbs::kListName), "C:\\FILES\\SFFILES.BBS");
  EXPECT_EQ(bbs::AreaFilePath("\xE4k\\", bbs::kBackupName), "\xE4K\\SFFILES.TDL");  // only a to z change
  EXPECT_EQ(bbs::AreaFilePath("\\", bbs::kTempName), "\\00000001.TMP");
}

TEST(AreaPath, DirectoryLimitIs139BytesWithItsSeparator) {
  std::string dir;
  EXPECT_TRUE(bbs::AreaDirectory(std::string(138, 'a') + "\n", dir));
  EXPECT_EQ(dir.size(), 139u);
  EXPECT_TRUE(bbs::AreaDirectory(std::string(138, 'a') + "\\\n", dir));
  EXPECT_FALSE(bbs::AreaDirectory(std::string(139, 'a') + "\n", dir));
  EXPECT_FALSE(bbs::AreaDirectory(std::string(140, 'a') + "\\", dir));
}

}  // namespace
