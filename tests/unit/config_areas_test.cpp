// The area lines of a configuration file, as CLEARSAV and LISTCHK read them,
// over a file in memory at many block sizes: the header, the line bounds,
// the notes of the lines that cannot be used, 0x1A and read errors.
#include "config_areas.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "program_texts.h"
#include "say.h"
#include "test_file.h"

namespace {

using common::ConfigAreas;
using testing_support::TestFile;

template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N includes the NUL that ends the literal, so N - 1 drops that one and keeps those inside. A
  // string made from a plain pointer would stop at the first.
  return std::string(literal, N - 1);
}

// Three lines, 27 bytes with their line ends. ConfigAreas takes three reads as the header,
// whatever they hold, so file contents built on this start their area lines at the fourth.
const std::string kHeader = "My BBS\r\nThe Sysop\r\nDATE-D\r\n";

// Turns an answer into one string, so that a whole run can be compared as a list and a mismatch is
// readable. On the way it checks that an area carries no note and a skipped line no directory.
std::string Describe(const ConfigAreas::Line& line) {
  switch (line.kind) {
    case ConfigAreas::Kind::Area:
      EXPECT_TRUE(line.note.empty());
      return "area [" + line.line + "] in [" + line.directory + "]";
    case ConfigAreas::Kind::Skipped:
      EXPECT_TRUE(line.directory.empty());
      return "skipped [" + line.line + "]: " + line.note;
    case ConfigAreas::Kind::End:
      return "end";
    case ConfigAreas::Kind::ReadError:
      return "read error";
  }
  // Reached only by a value outside the enumeration; no expected list holds this text, so it fails
  // the comparison.
  return "?";
}

// Must build the same text as the Area branch of Describe. The line keeps its line feed if it had
// one, and the directory ends in its separator.
std::string Area(const std::string& line, const std::string& directory) {
  return "area [" + line + "] in [" + directory + "]";
}
// An overlong line is reported by its first 149 characters. The brackets hold all of them, but the
// note stops at a NUL, as Shown does.
std::string TooLong(const std::string& firstRead) {
  return "skipped [" + firstRead + "]: " + common::Fill(common::text::LineTooLong(), ConfigAreas::Shown(firstRead));
}
// Unlike in TooLong, the line was read whole, so the brackets hold its line feed too, while the
// note leaves it out.
std::string DirectoryTooLong(const std::string& line) {
  return "skipped [" + line + "]: " + common::Fill(common::text::DirectoryTooLong(), ConfigAreas::Shown(line));
}
const std::string kEnd = "end";
const std::string kReadError = "read error";

// Every answer of Next() up to End or ReadError, and then three more of the
// same: the reader never goes on after either.
std::vector<std::string> ReadAreas(TestFile& file, size_t block, int* readErrorCode = nullptr) {
  platform::TextReader reader(file, block);
  ConfigAreas areas(reader);
  std::vector<std::string> got;
  // The bound ends the test with a wrong list, rather than hanging it, if neither End nor
  // ReadError ever comes.
  for (int guard = 0; guard < 1000; ++guard) {
    got.push_back(Describe(areas.Next()));
    if (got.back() == kEnd || got.back() == kReadError) break;
  }
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Describe(areas.Next()), got.back()) << "after " << got.back();
  // The answer says only that reading failed; the error number has to be asked of the reader,
  // before it goes out of scope.
  if (readErrorCode) *readErrorCode = reader.status().code();
  return got;
}

// One read takes up to 149 characters, so blocks of 149, 150 and 151 bytes end at and just behind
// that bound. Small ones split CR LF pairs and names, and the largest holds each file whole.
const size_t kBlockSizes[] = {1, 2, 3, 7, 149, 150, 151, 1 << 16};

struct Case {
  const char* name;
  std::string file;
  std::vector<std::string> areas;
};

std::vector<Case> Cases() {
  // The lengths lie on either side of two bounds. 138 letters and a separator are 139, the longest
  // directory. 148 letters and a line feed fill one read of 149, while 149 letters fill it without
  // the line feed, so the line counts as overlong unless the file ends there. In the header, a
  // title of 149 takes one read and its line feed a second; Sysop is then the third, and the line
  // meant as the date becomes an area.
  const std::string d138(138, 'd'), d139(139, 'd'), l148(148, 'L'), l149(149, 'L'), t149(149, 'T'), t148(148, 'T');
  return {
      {"an empty file", "", {kEnd}},
      {"a header alone", kHeader, {kEnd}},
      {"a file that ends within its header", "My BBS\r\nThe Sysop", {kEnd}},
      {"areas behind the header", kHeader + "C:\\FILES\\ONE\r\nc:\\files\\two\\\r\n",
       {Area("C:\\FILES\\ONE\n", "C:\\FILES\\ONE\\"), Area("c:\\files\\two\\\n", "c:\\files\\two\\"), kEnd}},
      {"the header is skipped whatever it holds", "C:\\ONE\r\nC:\\TWO\r\nC:\\THREE\r\nC:\\AREA\r\n",
       {Area("C:\\AREA\n", "C:\\AREA\\"), kEnd}},
      {"header lines longer than the driver's bounds take one read each",
       std::string(100, 'T') + "\r\n" + std::string(60, 'S') + "\r\nDATE-A\r\nC:\\AREA\r\n",
       {Area("C:\\AREA\n", "C:\\AREA\\"), kEnd}},
      {"a header line of 148 characters takes one read", t148 + "\r\nSysop\r\nDATE-D\r\nC:\\AREA\r\n",
       {Area("C:\\AREA\n", "C:\\AREA\\"), kEnd}},
      {"a header line of 149 characters takes two reads", t149 + "\r\nSysop\r\nC:\\THIRD\r\nC:\\AREA\r\n",
       {Area("C:\\THIRD\n", "C:\\THIRD\\"), Area("C:\\AREA\n", "C:\\AREA\\"), kEnd}},
      {"a header line of 300 characters takes all three reads", std::string(300, 'T') + "\r\nSysop\r\nDATE-D\r\n",
       {Area("Sysop\n", "Sysop\\"), Area("DATE-D\n", "DATE-D\\"), kEnd}},
      {"an area line of 148 characters is read whole", kHeader + l148 + "\r\nC:\\NEXT\r\n",
       {DirectoryTooLong(l148 + "\n"), Area("C:\\NEXT\n", "C:\\NEXT\\"), kEnd}},
      {"a longer one is skipped whole", kHeader + l149 + "\r\nC:\\NEXT\r\n",
       {TooLong(l149), Area("C:\\NEXT\n", "C:\\NEXT\\"), kEnd}},
      {"however long it is", kHeader + std::string(1000, 'L') + "\r\nC:\\NEXT\r\n" + std::string(298, 'M') + "\r\n",
       {TooLong(l149), Area("C:\\NEXT\n", "C:\\NEXT\\"), TooLong(std::string(149, 'M')), kEnd}},
      {"an overlong line cut by 0x1A", kHeader + l149 + "more\x1A" "C:\\GONE\r\n", {TooLong(l149), kEnd}},
      {"an overlong last line without a line feed", kHeader + l149 + "more", {TooLong(l149), kEnd}},
      {"a last line of exactly 149 characters is whole", kHeader + l149, {DirectoryTooLong(l149), kEnd}},
      {"a directory of 139 characters with its separator", kHeader + d138 + "\r\n" + d138 + "\\\r\n",
       {Area(d138 + "\n", d138 + "\\"), Area(d138 + "\\\n", d138 + "\\"), kEnd}},
      {"a longer directory is skipped with its note", kHeader + d139 + "\r\n" + d139 + "\\\r\nC:\\NEXT\r\n",
       {DirectoryTooLong(d139 + "\n"), DirectoryTooLong(d139 + "\\\n"), Area("C:\\NEXT\n", "C:\\NEXT\\"), kEnd}},
      {"a NUL ends the directory but not the line", kHeader + Bytes("C:\\FI\0LES\r\n"),
       {Area(Bytes("C:\\FI\0LES\n"), "C:\\FI\\"), kEnd}},
      {"a NUL early in a long line leaves a short directory", kHeader + "C:\\" + std::string(1, '\0') + l148.substr(4) + "\r\n",
       {Area("C:\\" + std::string(1, '\0') + l148.substr(4) + "\n", "C:\\"), kEnd}},
      {"the notes show a line up to its NUL", kHeader + "C:\\X" + std::string(1, '\0') + l149 + "\r\n",
       {TooLong("C:\\X" + std::string(1, '\0') + l149.substr(5)), kEnd}},
      {"a last line without a line feed", kHeader + "C:\\ONE\r\nC:\\LAST",
       {Area("C:\\ONE\n", "C:\\ONE\\"), Area("C:\\LAST", "C:\\LAST\\"), kEnd}},
      {"CRs are dropped wherever they stand", kHeader + "C:\\A\rB\r\r\n\r\nC:\\C\n",
       {Area("C:\\AB\n", "C:\\AB\\"), Area("\n", "\\"), Area("C:\\C\n", "C:\\C\\"), kEnd}},
      {"CRs do not count against the bound", kHeader + std::string(148, '\r') + l148 + "\r\n",
       {DirectoryTooLong(l148 + "\n"), kEnd}},
      {"0x1A in the header", "My BBS\r\nThe Sy\x1Asop\r\nDATE-D\r\nC:\\AREA\r\n", {kEnd}},
      {"0x1A right after the header", kHeader + "\x1A" "C:\\AREA\r\n", {kEnd}},
      {"0x1A in the middle of an area line", kHeader + "C:\\ONE\r\nC:\\TW\x1AO\r\nC:\\THREE\r\n",
       {Area("C:\\ONE\n", "C:\\ONE\\"), Area("C:\\TW", "C:\\TW\\"), kEnd}},
      {"0x1A after the last line", kHeader + "C:\\ONE\r\n\x1A", {Area("C:\\ONE\n", "C:\\ONE\\"), kEnd}},
  };
}

TEST(ConfigAreas, ReadsTheAreaLinesAtEveryBlockSize) {
  for (const Case& c : Cases()) {
    for (size_t block : kBlockSizes) {
      // The answers must be equal for every pair of block and chunk, so that nothing depends on
      // where the data happens to be split. Each pair gets a file and reader of its own, since a
      // run leaves both at their end.
      for (size_t chunk : {size_t{1}, size_t{5}, SIZE_MAX}) {
        TestFile file(c.file, chunk);
        EXPECT_EQ(ReadAreas(file, block), c.areas) << c.name << ", block " << block << ", chunk " << chunk;
      }
    }
  }
}

TEST(ConfigAreas, ReadsNothingBeforeTheFirstCall) {
  TestFile file(kHeader + "C:\\AREA\r\n");
  platform::TextReader reader(file);
  ConfigAreas areas(reader);
  // Checked between construction and the first Next(), so it fails if either constructor reads
  // ahead.
  EXPECT_EQ(file.readCalls, 0u);
  EXPECT_EQ(Describe(areas.Next()), Area("C:\\AREA\n", "C:\\AREA\\"));
}

struct ErrorCase {
  const char* name;
  std::string file;
  size_t failAt;  // the bytes that can be read before every read fails
  std::vector<std::string> areas;
};

TEST(ConfigAreas, AReadErrorStopsTheAreasForGood) {
  const std::string l149(149, 'L');
  // Each line is 8 bytes with its line end. Failing at header + 8 is thus the start of C:\TWO, +
  // 11 is behind its "C:\", and + 14 is behind the whole name but before its CR LF.
  const std::string areas = "C:\\ONE\r\nC:\\TWO\r\n";
  const std::vector<ErrorCase> cases = {
      {"at the start", kHeader + areas, 0, {kReadError}},
      {"in the header", kHeader + areas, 12, {kReadError}},
      {"at the end of the header", kHeader + areas, kHeader.size(), {kReadError}},
      {"at the start of an area line", kHeader + areas, kHeader.size() + 8, {Area("C:\\ONE\n", "C:\\ONE\\"), kReadError}},
      // What was read of the line is no area: its directory may be another one.
      {"in the middle of an area line", kHeader + areas, kHeader.size() + 11,
       {Area("C:\\ONE\n", "C:\\ONE\\"), kReadError}},
      {"before the line feed of an area line", kHeader + areas, kHeader.size() + 14,
       {Area("C:\\ONE\n", "C:\\ONE\\"), kReadError}},
      {"in the rest of an overlong line", kHeader + l149 + "rest of it\r\nC:\\TWO\r\n", kHeader.size() + 153,
       {kReadError}},
      {"right behind the first read of an overlong line", kHeader + l149 + "rest\r\nC:\\TWO\r\n",
       kHeader.size() + 149, {kReadError}},
  };
  // A line cut by an error is dropped even if its name looks complete, unlike a last line cut by
  // the end of the file, which counts as an area. An overlong line is reported only once its rest
  // has been read, so an error there replaces the note: at header + 153 just the four letters of
  // "rest" were read.
  for (const ErrorCase& c : cases) {
    for (size_t block : kBlockSizes) {
      for (size_t chunk : {size_t{1}, SIZE_MAX}) {
        TestFile file(c.file, chunk);
        file.failReadAt = c.failAt;
        // Starts at 0, so a reader that lost its error would show up as a mismatch with EIO.
        int code = 0;
        EXPECT_EQ(ReadAreas(file, block, &code), c.areas) << c.name << ", block " << block << ", chunk " << chunk;
        EXPECT_EQ(code, EIO) << c.name << ": the reader keeps why";
      }
    }
  }
}

TEST(ConfigAreas, ShownStopsAtTheNulAndLeavesTheLineFeedOut) {
  EXPECT_EQ(ConfigAreas::Shown("C:\\AREA\n"), "C:\\AREA");
  EXPECT_EQ(ConfigAreas::Shown("C:\\AREA"), "C:\\AREA");
  EXPECT_EQ(ConfigAreas::Shown(Bytes("C:\\A\0REA\n")), "C:\\A");
  EXPECT_EQ(ConfigAreas::Shown("\n"), "");
  EXPECT_EQ(ConfigAreas::Shown(""), "");
}

TEST(ConfigAreas, TheNotesSayWhatTheBoundsAre) {
  // The text says 148, not 149, because the line feed takes up the last place of a read. The dots
  // mark that only the start of the line is shown.
  EXPECT_EQ(common::Fill(common::text::LineTooLong(), "C:\\X"),
            "* NOTE: Area C:\\X... Skipped: Its Line Is Longer Than 148 Characters!!\n");
  EXPECT_EQ(common::Fill(common::text::DirectoryTooLong(), "C:\\X"),
            "* NOTE: Area C:\\X Skipped: Its Directory Is Longer Than 139 Characters!!\n");
}

}  // namespace
