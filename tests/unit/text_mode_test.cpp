// DOS text mode over in-memory sources and sinks, with blocks from one byte
// up, so that every boundary case meets a block edge somewhere.
#include "text_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Hands out `data` at most `chunk` bytes per call; after `failAt` bytes every
// further call is an error.
class MemorySource : public dos::ByteSource {
 public:
  explicit MemorySource(std::string data, size_t chunk = SIZE_MAX, size_t failAt = SIZE_MAX)
      : data_(std::move(data)), chunk_(chunk), failAt_(failAt) {}
  long ReadBlock(uint8_t* out, size_t n) override {
    ++calls;
    largestAsk = std::max(largestAsk, n);
    if (pos_ >= failAt_) return -1;
    size_t k = std::min({n, chunk_, data_.size() - pos_, failAt_ - pos_});
    std::memcpy(out, data_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }
  size_t calls = 0;
  size_t largestAsk = 0;

 private:
  std::string data_;
  size_t pos_ = 0;
  size_t chunk_, failAt_;
};

class MemorySink : public dos::ByteSink {
 public:
  explicit MemorySink(size_t failOnCall = SIZE_MAX) : failOnCall_(failOnCall) {}
  bool WriteBlock(const uint8_t* data, size_t n) override {
    if (++calls >= failOnCall_) return false;
    largestBlock = std::max(largestBlock, n);
    bytes.append(reinterpret_cast<const char*>(data), n);
    return true;
  }
  std::string bytes;
  size_t calls = 0;
  size_t largestBlock = 0;

 private:
  size_t failOnCall_;
};

// Reads lines until the end or an error: each piece, then "<0>" or "<-1>".
std::vector<std::string> ReadPieces(dos::TextReader& reader, int bound) {
  std::vector<std::string> pieces;
  std::vector<char> buffer(static_cast<size_t>(bound) + 8, '#');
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

const size_t kBlockSizes[] = {1, 2, 3, 7, 1 << 16};

struct LineCase {
  const char* name;
  int bound;
  std::string input;
  std::vector<std::string> pieces;  // what ReadLine returns in turn, ending in "<0>"
};

std::vector<LineCase> LineCases() {
  const std::string a45(45, 'a'), b49(49, 'b'), c149(149, 'c'), d19(19, 'd'), e259(259, 'e');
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
        MemorySource source(c.input, chunk);
        dos::TextReader reader(source, block);
        EXPECT_EQ(ReadPieces(reader, c.bound), c.pieces) << c.name << ", block " << block << ", chunk " << chunk;
        // The end stays the end.
        char buffer[8];
        EXPECT_EQ(reader.ReadLine(buffer, sizeof buffer), 0) << c.name;
      }
    }
  }
}

TEST(TextReaderTest, ReadErrorComesAfterTheBytesReadBeforeIt) {
  for (size_t block : kBlockSizes) {
    // Six good bytes, then errors.
    MemorySource source("abc\r\nde-never", 1, 6);
    dos::TextReader reader(source, block);
    EXPECT_EQ(ReadPieces(reader, 50), (std::vector<std::string>{"abc\n", "d", "<-1>"})) << block;
    char buffer[8];
    EXPECT_EQ(reader.ReadLine(buffer, sizeof buffer), -1) << "the error sticks";
    EXPECT_TRUE(reader.failed());
    std::vector<uint8_t> rest;
    EXPECT_FALSE(reader.ReadRest(rest));
  }
  MemorySource atOnce("abc\n", SIZE_MAX, 0);
  dos::TextReader reader(atOnce);
  EXPECT_EQ(ReadPieces(reader, 50), (std::vector<std::string>{"<-1>"}));
}

std::string TextOf(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    if (c == '\x1A') break;
    if (c != '\r') out.push_back(c);
  }
  return out;
}

TEST(TextReaderTest, ReadRestConvertsWhatIsLeftWithAnyHint) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i) + (i % 7 ? "\r\n" : "\r\r\n");
  const std::vector<std::string> inputs = {"", "ab\r\ncd", "\r\r\r", "x\r\ny\x1Az\r\n", Bytes("\0\r\n\0"), big,
                                           big + "\x1A" + big};
  for (const std::string& input : inputs) {
    const std::string expected = TextOf(input);
    for (size_t block : kBlockSizes) {
      // No hint, the exact size, too small (the file grew), too large.
      for (size_t hint : {size_t{0}, input.size(), input.size() / 2 + 1, input.size() + 100}) {
        MemorySource source(input, block == 1 ? 3 : SIZE_MAX);
        dos::TextReader reader(source, block);
        std::vector<uint8_t> out = {'>', '>'};  // appended to, not replaced
        ASSERT_TRUE(reader.ReadRest(out, hint));
        EXPECT_EQ(std::string(out.begin(), out.end()), ">>" + expected)
            << "input size " << input.size() << ", block " << block << ", hint " << hint;
        char buffer[8];
        EXPECT_EQ(reader.ReadLine(buffer, sizeof buffer), 0);
      }
    }
  }
}

TEST(TextReaderTest, ReadRestTakesOverAfterReadLine) {
  const std::string input = "first line\r\nsecond\r\nthird\x1A" "gone";
  for (size_t block : kBlockSizes) {
    for (size_t hint : {size_t{0}, input.size()}) {
      MemorySource source(input);
      dos::TextReader reader(source, block);
      char buffer[6];
      ASSERT_EQ(reader.ReadLine(buffer, sizeof buffer), 5);
      std::vector<uint8_t> out;
      ASSERT_TRUE(reader.ReadRest(out, hint));
      EXPECT_EQ(std::string(out.begin(), out.end()), " line\nsecond\nthird") << block << " " << hint;
    }
  }
}

TEST(TextReaderTest, ReadRestReportsAnErrorWithAHint) {
  MemorySource source(std::string(1000, 'x'), 100, 500);
  dos::TextReader reader(source, 64);
  std::vector<uint8_t> out;
  EXPECT_FALSE(reader.ReadRest(out, 1000));
  EXPECT_TRUE(reader.failed());
}

TEST(TextReaderTest, ReadsInLargeBlocks) {
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "short\r\n";
  MemorySource source(input);
  dos::TextReader reader(source);
  char buffer[64];
  while (reader.ReadLine(buffer, sizeof buffer) > 0) {
  }
  EXPECT_GE(source.largestAsk, size_t{1} << 16);
  EXPECT_LE(source.calls, input.size() / (1 << 16) + 2) << "never a read per line";
}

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
        MemorySink sink;
        dos::TextWriter writer(sink, block);
        if (byByte) {
          for (char ch : c.input) ASSERT_TRUE(writer.Write(reinterpret_cast<const uint8_t*>(&ch), 1));
        } else {
          ASSERT_TRUE(writer.Write(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size()));
        }
        ASSERT_TRUE(writer.Flush());
        EXPECT_EQ(sink.bytes, c.output) << c.name << ", block " << block << (byByte ? ", by byte" : "");
        EXPECT_LE(sink.largestBlock, block);
      }
    }
  }
}

TEST(TextWriterTest, WriteLineEndsEveryLineInCrLf) {
  const std::vector<WriteCase> cases = {
      {"with its LF", "abc\n", "abc\r\n"},
      {"without one", "abc", "abc\r\n"},
      {"a bare LF", "\n", "\r\n"},
      {"NUL and high bytes", Bytes("\0\xFE\x02"), Bytes("\0\xFE\x02\r\n")},
      {"longer than a block", std::string(40, 'x') + "\n", std::string(40, 'x') + "\r\n"},
  };
  for (const WriteCase& c : cases) {
    for (size_t block : kBlockSizes) {
      MemorySink sink;
      dos::TextWriter writer(sink, block);
      // Twice, so that the second line starts where the first one ended.
      for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(writer.WriteLine(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size()));
      ASSERT_TRUE(writer.Flush());
      EXPECT_EQ(sink.bytes, c.output + c.output) << c.name << ", block " << block;
      EXPECT_LE(sink.largestBlock, block);
    }
  }
}

TEST(TextWriterTest, LargeWritesCrossBlocksInLargeBlocks) {
  std::string input, expected;
  uint32_t x = 12345;
  for (size_t i = 0; i < 3'500'000; ++i) {
    x = x * 1103515245u + 12345u;
    char c = static_cast<char>(x >> 24);
    input.push_back(c);
    if (c == '\n') expected.push_back('\r');
    expected.push_back(c);
  }
  MemorySink sink;
  dos::TextWriter writer(sink);
  // In uneven pieces, some larger than a block.
  size_t at = 0, piece = 1;
  while (at < input.size()) {
    size_t n = std::min(piece, input.size() - at);
    ASSERT_TRUE(writer.Write(reinterpret_cast<const uint8_t*>(input.data() + at), n));
    at += n;
    piece = piece * 7 % 1'500'001 + 1;
  }
  ASSERT_TRUE(writer.Flush());
  EXPECT_EQ(sink.bytes, expected);
  EXPECT_EQ(sink.largestBlock, size_t{1} << 20);
  EXPECT_EQ(sink.calls, (expected.size() + (1 << 20) - 1) / (1 << 20)) << "full blocks only, then the rest";
}

TEST(TextWriterTest, FailureSticks) {
  MemorySink sink(2);  // the second block write fails
  dos::TextWriter writer(sink, 4);
  const std::string text = "abc\ndef\nghi\n";
  EXPECT_FALSE(writer.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  EXPECT_TRUE(writer.failed());
  const size_t calls = sink.calls;
  EXPECT_FALSE(writer.Write(reinterpret_cast<const uint8_t*>("x"), 1));
  EXPECT_FALSE(writer.Flush());
  EXPECT_EQ(sink.calls, calls) << "nothing more is written after a failure";
  EXPECT_EQ(sink.bytes, "abc\r");

  MemorySink atFlush(1);
  dos::TextWriter late(atFlush);
  EXPECT_TRUE(late.Write(reinterpret_cast<const uint8_t*>("x\n"), 2));
  EXPECT_FALSE(late.Flush());
  EXPECT_FALSE(late.Flush());
  EXPECT_FALSE(late.Write(reinterpret_cast<const uint8_t*>("y"), 1));
}

}  // namespace
