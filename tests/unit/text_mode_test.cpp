// DOS text mode over files in memory, with blocks from one byte up, so that
// every boundary case meets a block edge somewhere.
#include "text_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "test_file.h"

namespace {

using testing_support::TestFile;

// N counts the NUL the compiler adds to a literal, so N - 1 bytes are kept, embedded NULs
// included. Bytes("\0\n") has N = 3 and gives two bytes; building the string from a plain pointer
// would stop at the first NUL and give none.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Borrows the string's storage, so the pointer lasts only as long as the string. A temporary such
// as U(std::string("x")) lives until the end of the full expression, which covers the call it is
// passed to.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Reads lines until the end or an error: each piece, then "<0>" or "<-1>".
std::vector<std::string> ReadPieces(platform::TextReader& reader, int bound) {
  std::vector<std::string> pieces;
  // The '#' fill lets the first NUL check below tell a stored NUL from an untouched byte. The 8
  // spare bytes keep that check inside the vector if a piece runs slightly over the bound, since
  // the length check before it does not stop the loop.
  std::vector<char> buffer(static_cast<size_t>(bound) + 8, '#');
  // A reader that never reports an end stops here after 10000 pieces, and the missing end mark
  // then makes the caller's comparison fail.
  for (int guard = 0; guard < 10000; ++guard) {
    long n = reader.ReadLine(buffer.data(), bound);
    if (n <= 0) {
      pieces.push_back(n == 0 ? "<0>" : "<-1>");
      break;
    }
    EXPECT_LE(n, bound - 1);
    EXPECT_EQ(buffer[static_cast<size_t>(n)], '\0') << "NUL after the stored bytes";
    pieces.emplace_back(buffer.data(), static_cast<size_t>(n));
  }
  return pieces;
}

// Size 1 puts a block edge between any two bytes, 2, 3 and 7 shift the edges about, and 65536
// holds each input of the case tables whole.
const size_t kBlockSizes[] = {1, 2, 3, 7, 1 << 16};

TEST(DropCrs, DropsEveryCrInPlaceAndKeepsTheRest) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"no cr", "no cr"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"\r\r\r", ""},
      {"\rstart", "start"},
      {"end\r", "end"},
      {Bytes("\r\0\r\x1A\r\n\r"), Bytes("\0\x1A\n")},  // nothing else is special here
      {std::string(100000, '\r') + "x" + std::string(3, '\r'), "x"},
  };
  // DropCrs returns the new length and the vector is not resized, so just the first `left` bytes
  // are compared. In "a\r\nb\r\n" six bytes go in and four count.
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.in.begin(), c.in.end());
    const size_t left = platform::DropCrs(bytes.data(), bytes.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(left)), c.out) << c.in.size();
  }
}

// The bound includes the closing NUL, so a piece holds at most bound - 1 bytes, its LF among them.
// With bound 20, 45 letters and CR LF come back as 19, 19, then 7 letters with the LF.
struct LineCase {
  const char* name;
  int bound;
  std::string input;
  std::vector<std::string> pieces;  // what ReadLine returns in turn, ending in "<0>"
};

std::vector<LineCase> LineCases() {
  // Four of these are one byte shorter than the bounds they are used with (20, 50, 150, 260), so
  // the text alone fills a piece and the LF has to come as a piece of its own.
  const std::string a45(45, 'a'), b49(49, 'b'), c149(149, 'c'), d19(19, 'd'), e259(259, 'e');
  // Literals are split after \x1A where a letter from a to f follows, because a hex escape takes
  // in every hex digit after it.
  return {
      {"empty file", 50, "", {"<0>"}},
      {"lines end in LF, CR LF dropped to LF", 50, "ab\r\ncd\r\n", {"ab\n", "cd\n", "<0>"}},
      {"bound 20 cuts a long line into pieces", 20, a45 + "\r\n",
       {a45.substr(0, 19), a45.substr(19, 19), a45.substr(38) + "\n", "<0>"}},
      {"bound 20, exactly 19 bytes then LF", 20, d19 + "\nx\n", {d19, "\n", "x\n", "<0>"}},
      {"bound 50, exactly 49 bytes then CR LF", 50, b49 + "\r\n", {b49, "\n", "<0>"}},
      {"bound 150, exactly 149 bytes then LF", 150, c149 + "\n", {c149, "\n", "<0>"}},
      {"bound 150, a 150-byte line", 150, c149 + "c\n", {c149, "c\n", "<0>"}},
      {"bound 260 takes 259 bytes", 260, e259 + "e\n", {e259, "e\n", "<0>"}},
      {"CR inside a line dropped", 50, "a\rb\r\rc\n", {"abc\n", "<0>"}},
      {"lines of CRs only become bare LFs", 50, "\r\r\n\r\nx\r", {"\n", "\n", "x", "<0>"}},
      {"a file of CRs only is empty", 50, "\r\r\r\r", {"<0>"}},
      {"CRs do not count against the bound", 5, "ab\r\r\r\rcd\r\nz", {"abcd", "\n", "z", "<0>"}},
      {"0x1A ends the file mid-line", 50, "ab\ncd\x1A" "ef\ngh\n", {"ab\n", "cd", "<0>"}},
      {"0x1A at the start", 50, "\x1A" "ab\n", {"<0>"}},
      {"0x1A right after LF", 50, "ab\n\x1A\x1A\n", {"ab\n", "<0>"}},
      {"NUL bytes are ordinary", 50, Bytes("a\0b\n\0\n"), {Bytes("a\0b\n"), Bytes("\0\n"), "<0>"}},
      {"last line without LF", 50, "ab\ncd", {"ab\n", "cd", "<0>"}},
      {"other control bytes and 0x80..0xFF kept", 50, "\x02\x09\xFE\xFF\x1B\n", {"\x02\x09\xFE\xFF\x1B\n", "<0>"}},
  };
}

TEST(TextReaderTest, ReadLineCutsAndConvertsAtEveryBlockSize) {
  for (const LineCase& c : LineCases()) {
    for (size_t block : kBlockSizes) {
      for (size_t chunk : {size_t{1}, SIZE_MAX}) {
        // Reading uses the file up, so each block and chunk pair gets a fresh file and reader: ten
        // runs per case.
        TestFile file(c.input, chunk);
        platform::TextReader reader(file, block);
        EXPECT_EQ(ReadPieces(reader, c.bound), c.pieces) << c.name << ", block " << block << ", chunk " << chunk;
        // The end stays the end.
        char buffer[8];
        // In the 0x1A cases there are still bytes behind the mark, so this also checks that a
        // further call does not carry on past it.
        EXPECT_EQ(reader.ReadLine(buffer, sizeof buffer), 0) << c.name;
        EXPECT_TRUE(reader.status().ok()) << c.name;
      }
    }
  }
}

// Bound 1 has room for the NUL alone, so ReadLine returns 0 with the file still unread; here 0
// does not mean the end. The final ReadPieces gets the whole line and so proves no byte was
// consumed.
TEST(TextReaderTest, BoundsOfOneAndBelowStoreNothing) {
  TestFile file("abc\n");
  platform::TextReader reader(file);
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(reader.ReadLine(buffer, 1), 0);
  EXPECT_EQ(buffer[0], '\0');
  buffer[0] = '#';
  EXPECT_EQ(reader.ReadLine(buffer, 0), 0);
  EXPECT_EQ(reader.ReadLine(buffer, -5), 0);
  EXPECT_EQ(buffer[0], '#') << "a bound of 0 or less leaves the buffer alone";
  EXPECT_EQ(ReadPieces(reader, 50), (std::vector<std::string>{"abc\n", "<0>"})) << "nothing was taken";
}

TEST(TextReaderTest, ReadErrorComesAfterTheBytesReadBeforeIt) {
  for (size_t block : kBlockSizes) {
    // Six good bytes, then errors.
    TestFile file("abc\r\nde-never", 1);
    // The six good bytes are "abc\r\nd". The call that meets the error still returns the "d" it
    // has gathered, and the next call reports -1.
    file.failReadAt = 6;
    platform::TextReader reader(file, block);
    EXPECT_EQ(ReadPieces(reader, 50), (std::vector<std::string>{"abc\n", "d", "<-1>"})) << block;
    const size_t calls = file.readCalls;
    char buffer[8];
    EXPECT_EQ(reader.ReadLine(buffer, sizeof buffer), -1) << "the error sticks";
    EXPECT_EQ(file.readCalls, calls) << "and the file is not asked again";
    EXPECT_FALSE(reader.status().ok());
    EXPECT_EQ(reader.status().code(), EIO);
    EXPECT_EQ(reader.status().path(), file.path());
  }
  TestFile atOnce("abc\n");
  atOnce.failReadAt = 0;
  platform::TextReader reader(atOnce);
  EXPECT_EQ(ReadPieces(reader, 50), (std::vector<std::string>{"<-1>"}));
}

TEST(TextReaderTest, NothingAfterThe0x1AIsEverAskedFor) {
  // The read error stands behind the mark: it is never met.
  TestFile file("ab\x1A" "cd", 3);
  // The mark is the third byte, so one read of three brings in "ab" and the mark; a second read
  // would start at offset 3 and fail.
  file.failReadAt = 3;
  platform::TextReader reader(file, 3);
  EXPECT_EQ(ReadPieces(reader, 50), (std::vector<std::string>{"ab", "<0>"}));
  EXPECT_TRUE(reader.status().ok());
}

TEST(TextReaderTest, ReadsInLargeBlocks) {
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "short\r\n";
  TestFile file(input);
  platform::TextReader reader(file);
  char buffer[64];
  while (reader.ReadLine(buffer, sizeof buffer) > 0) {
  }
  EXPECT_GE(file.largestAsk, size_t{1} << 16);
  // The input is 20000 * 7 = 140000 bytes, which gives 140000 / 65536 + 2 = 4 reads at most: three
  // for the data and one to find the end.
  EXPECT_LE(file.readCalls, input.size() / (1 << 16) + 2) << "never a read per line";
}

// Shared by the Write and WriteLine tests, where the same input can need different output: an
// empty input gives nothing from Write but CR LF from WriteLine.
struct WriteCase {
  const char* name;
  std::string input;
  std::string output;
};

TEST(TextWriterTest, EachLineFeedBecomesCrLfAndNothingElseChanges) {
  const std::vector<WriteCase> cases = {
      {"plain lines", "ab\ncd\n", "ab\r\ncd\r\n"},
      {"no LF at the end", "ab\ncd", "ab\r\ncd"},
      {"only LFs", "\n\n", "\r\n\r\n"},
      {"a CR already there stays", "a\r\n\r", "a\r\r\n\r"},
      {"NUL, 0x1A and high bytes are ordinary", Bytes("\0\x1A\xFE\n\0"), Bytes("\0\x1A\xFE\r\n\0")},
      {"nothing", "", ""},
  };
  for (const WriteCase& c : cases) {
    for (size_t block : kBlockSizes) {
      // Whole, and one byte per call.
      for (bool byByte : {false, true}) {
        TestFile file;
        platform::TextWriter writer(file, block);
        if (byByte) {
          for (char ch : c.input) ASSERT_TRUE(writer.Write(reinterpret_cast<const uint8_t*>(&ch), 1));
        } else {
          ASSERT_TRUE(writer.Write(U(c.input), c.input.size()));
        }
        // The writer may still hold a partly filled block, so the file is compared only after
        // Flush.
        ASSERT_TRUE(writer.Flush());
        EXPECT_EQ(file.written, c.output) << c.name << ", block " << block << (byByte ? ", by byte" : "");
        // The count is of bytes after conversion: "ab\ncd\n" is 6 bytes in and 8 counted.
        EXPECT_EQ(writer.written(), c.output.size()) << c.name;
        // Blocks of 1, 2 and 3 are allowed writes of up to 4 bytes; for larger blocks the block
        // size is the limit.
        EXPECT_LE(file.largestWrite, std::max<size_t>(block, 4));
      }
    }
  }
}

// One LF at the end of the input stands for the line end and is not doubled, so "abc" and "abc\n"
// give the same bytes.
TEST(TextWriterTest, WriteLineEndsEveryLineInCrLf) {
  const std::vector<WriteCase> cases = {
      {"with its LF", "abc\n", "abc\r\n"},
      {"without one", "abc", "abc\r\n"},
      {"a bare LF", "\n", "\r\n"},
      {"nothing at all", "", "\r\n"},
      {"NUL and high bytes", Bytes("\0\xFE\x02"), Bytes("\0\xFE\x02\r\n")},
      {"longer than a block", std::string(40, 'x') + "\n", std::string(40, 'x') + "\r\n"},
  };
  for (const WriteCase& c : cases) {
    for (size_t block : kBlockSizes) {
      TestFile file;
      platform::TextWriter writer(file, block);
      // Twice, so that the second line starts where the first one ended.
      for (int k = 0; k < 2; ++k) ASSERT_TRUE(writer.WriteLine(U(c.input), c.input.size()));
      ASSERT_TRUE(writer.Flush());
      EXPECT_EQ(file.written, c.output + c.output) << c.name << ", block " << block;
      EXPECT_EQ(writer.written(), 2 * c.output.size()) << c.name;
      EXPECT_LE(file.largestWrite, std::max<size_t>(block, 4));
    }
  }
}

// The raw piece sits between a Write and a WriteLine, which shows that its bare LF stays bare
// while both neighbours still convert, and that all three keep their order in the output.
TEST(TextWriterTest, WriteRawPassesBytesAsTheyStand) {
  for (size_t block : kBlockSizes) {
    TestFile file;
    platform::TextWriter writer(file, block);
    ASSERT_TRUE(writer.Write(U(std::string("a\n")), 2));
    const std::string raw = Bytes("\x1A" "b\nc\r\0");
    ASSERT_TRUE(writer.WriteRaw(U(raw), raw.size()));
    ASSERT_TRUE(writer.WriteLine(U(std::string("d")), 1));
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(file.written, Bytes("a\r\n\x1A" "b\nc\r\0d\r\n")) << block;
    EXPECT_EQ(writer.written(), file.written.size());
  }
}

TEST(TextWriterTest, LargeWritesCrossBlocksInLargeBlocks) {
  std::string input, expected;
  uint32_t x = 12345;
  for (size_t i = 0; i < 3'500'000; ++i) {
    // Unsigned arithmetic wraps, so the fixed seed gives the same bytes on every run. The top byte
    // is used because the low bits of such a generator repeat quickly.
    x = x * 1103515245u + 12345u;
    char c = static_cast<char>(x >> 24);
    input.push_back(c);
    if (c == '\n') expected.push_back('\r');
    expected.push_back(c);
  }
  TestFile file;
  platform::TextWriter writer(file);
  // In uneven pieces, some larger than a block.
  size_t at = 0, piece = 1;
  while (at < input.size()) {
    size_t n = std::min(piece, input.size() - at);
    ASSERT_TRUE(writer.Write(U(input) + at, n));
    at += n;
    // The remainder plus one stays between 1 and 1,500,001, so the loop always advances. The sizes
    // run 1, 8, 57, 400 and so on, and later reach 1,054,238, more than the 1,048,576-byte block.
    piece = piece * 7 % 1'500'001 + 1;
  }
  ASSERT_TRUE(writer.Flush());
  EXPECT_TRUE(file.written == expected);  // not printed: megabytes
  EXPECT_EQ(file.largestWrite, size_t{1} << 20);
  // This is division rounded up: 3,500,000 bytes would take 4 writes, three full blocks and a
  // remainder.
  EXPECT_EQ(file.writeCalls, (expected.size() + (1 << 20) - 1) / (1 << 20)) << "full blocks only, then the rest";
}

TEST(TextWriterTest, FailureSticks) {
  TestFile file;
  // With blocks of 4 the output splits as "abc\r", then "\ndef". The first reaches the file and
  // the second fails, so the file ends between a CR and its LF.
  file.failWriteCall = 2;  // the second block write fails
  platform::TextWriter writer(file, 4);
  const std::string text = "abc\ndef\nghi\n";
  EXPECT_FALSE(writer.Write(U(text), text.size()));
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(writer.status().code(), EIO);
  EXPECT_EQ(writer.status().path(), file.path());
  const size_t calls = file.writeCalls;
  EXPECT_FALSE(writer.Write(U(std::string("x")), 1));
  EXPECT_FALSE(writer.WriteLine(U(std::string("x")), 1));
  EXPECT_FALSE(writer.WriteRaw(U(std::string("x")), 1));
  EXPECT_FALSE(writer.Flush());
  EXPECT_EQ(file.writeCalls, calls) << "nothing more is written after a failure";
  EXPECT_EQ(file.written, "abc\r");

  // Three bytes fit in the default block, so Write succeeds and the error shows only at Flush.
  // Only the first file write is set to fail, so the second false from Flush comes from the
  // remembered failure.
  TestFile atFlush;
  atFlush.failWriteCall = 1;
  platform::TextWriter late(atFlush);
  EXPECT_TRUE(late.Write(U(std::string("x\n")), 2));
  EXPECT_FALSE(late.Flush());
  EXPECT_FALSE(late.Flush());
  EXPECT_FALSE(late.Write(U(std::string("y")), 1));
  EXPECT_TRUE(late.failed());
  EXPECT_EQ(atFlush.written, "");
}

}  // namespace
