// Unit tests of entry line tidying:
// ReformatEntryLine (guard, cut, separator step, mend, wrapping) and
// CapitalizeLine.
//
// Every call runs on a heap copy of exactly `length` bytes, so that the
// sanitizers catch any access at or beyond line[length], and once more inside
// a buffer with guard bytes on both sides, which must stay as they were.

#include "tidy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using common::CapitalizeLine;
using common::ReformatEntryLine;

constexpr uint8_t LF = 0x0A;
constexpr uint8_t BRK = 0x02;
constexpr uint8_t kGuardByte = 0xA5;
constexpr size_t kGuardBytes = 32;

// ---- helpers ---------------------------------------------------------------

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes B(const char* s, size_t n) { return B(std::string_view(s, n)); }

// Readable form for failure messages: printable ASCII as is, others as \xNN.
std::string Show(const Bytes& b) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (uint8_t c : b) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A real entry line: 12-byte name at 0..11, blank at 12, the 8-byte size field
// at 13..20 (right-aligned), blanks at 21 and 22, MM/DD/YY at 23..30, blank at
// 31, then the description, filled with 'x' from 32 up to `content` bytes.
// `at` overrides single bytes; a line feed follows when `lf`. A `content`
// below 32 truncates the fixed fields.
Bytes Entry(size_t content, const std::map<size_t, uint8_t>& at = {}, bool lf = true,
            std::string_view size8 = "  123456", std::string_view name12 = "FILENAME.ZIP",
            std::string_view date = "12/31/95") {
  std::string s(name12);
  s.resize(12, ' ');
  s += ' ';
  s += size8;
  s += "  ";
  s += date;
  s += ' ';
  if (s.size() != 32) ADD_FAILURE() << "bad entry template";
  s.resize(content, 'x');
  Bytes b = B(s);
  for (const auto& [pos, byte] : at)
    if (pos < content) b[pos] = byte;
  if (lf) b.push_back(LF);
  return b;
}

// An entry line whose description (from offset 32) is `desc`.
Bytes EntryDesc(std::string_view desc, bool lf = true, std::string_view size8 = "  123456",
                std::string_view name12 = "FILENAME.ZIP") {
  Bytes b = Entry(32, {}, false, size8, name12);
  b.insert(b.end(), desc.begin(), desc.end());
  if (lf) b.push_back(LF);
  return b;
}

std::map<size_t, uint8_t> Every(size_t first, size_t step, size_t end, uint8_t byte = ' ') {
  std::map<size_t, uint8_t> m;
  for (size_t i = first; i < end; i += step) m[i] = byte;
  return m;
}

Bytes With2(Bytes b, size_t count, uint8_t byte) {
  b.insert(b.end(), count, byte);
  return b;
}

std::map<size_t, uint8_t> With(std::map<size_t, uint8_t> m, const std::map<size_t, uint8_t>& more) {
  for (const auto& [pos, byte] : more) m[pos] = byte;
  return m;
}

// Runs `op` on an exact-size heap copy of `in` (the sanitizers see any access
// beyond it) and on a copy framed by guard bytes (which must stay unchanged);
// both results must agree. Returns the line as `op` left it, `length` bytes.
template <typename Op>
Bytes RunChecked(const Bytes& in, Op op) {
  const uint64_t length = static_cast<uint64_t>(in.size());

  std::unique_ptr<uint8_t[]> exact(new uint8_t[length]);
  if (length) std::memcpy(exact.get(), in.data(), length);
  uint64_t exactLength = length;
  op(exact.get(), exactLength);
  EXPECT_LE(exactLength, length) << "a line must never grow";
  Bytes result(exact.get(), exact.get() + exactLength);

  Bytes framed(kGuardBytes + length + kGuardBytes, kGuardByte);
  if (length) std::memcpy(framed.data() + kGuardBytes, in.data(), length);
  uint64_t framedLength = length;
  op(framed.data() + kGuardBytes, framedLength);
  for (size_t i = 0; i < kGuardBytes; ++i) {
    EXPECT_EQ(framed[i], kGuardByte) << "byte written before the line at -" << (kGuardBytes - i);
    EXPECT_EQ(framed[kGuardBytes + length + i], kGuardByte) << "byte written at line[length + " << i << "]";
  }
  EXPECT_EQ(framedLength, exactLength);
  const Bytes framedResult(framed.begin() + kGuardBytes, framed.begin() + kGuardBytes + framedLength);
  EXPECT_TRUE(framedResult == result) << Show(framedResult) << " differs from " << Show(result);
  return result;
}

Bytes Reformat(const Bytes& in) {
  Bytes out = RunChecked(in, [](uint8_t* line, uint64_t& length) { ReformatEntryLine(line, length); });
  // Every line that had a line feed, and every cut line, still ends in one.
  // (The guard comma at 17 keeps even a long line without line feed as it is.)
  if ((!in.empty() && in.back() == LF) || (in.size() >= 257 && in[17] != ',')) {
    EXPECT_FALSE(out.empty());
    if (!out.empty()) {
      EXPECT_EQ(out.back(), LF) << "the line feed must stay the last byte";
    }
  }
  return out;
}

Bytes Capitalize(const Bytes& in, uint64_t start) {
  return RunChecked(in, [start](uint8_t* line, uint64_t& length) {
    const uint64_t before = length;
    CapitalizeLine(line, length, start);
    EXPECT_EQ(length, before);
  });
}

Bytes Tidy(const Bytes& in) { return Capitalize(Reformat(in), 32); }

// ---- reference classes, written from the documented ranges ---------------

bool RefSpace(unsigned b) { return b == 0x09 || b == 0x0A || b == 0x0B || b == 0x0C || b == 0x0D || b == 0x20; }
bool RefPunct(unsigned b) {
  return (0x21 <= b && b <= 0x2F) || (0x3A <= b && b <= 0x40) || (0x5B <= b && b <= 0x60) ||
         (0x7B <= b && b <= 0x7E);
}
bool RefQualifies(unsigned b) { return RefSpace(b) || b == 0x02 || (RefPunct(b) && b != 0x27); }
uint8_t RefUpper(uint8_t b) { return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 0x20) : b; }

// ---- worked examples of wrapping (A to D) ----------------------------------

struct WrapRow {
  const char* name;
  Bytes in;
  Bytes want;
};

void CheckRows(const std::vector<WrapRow>& rows) {
  for (const WrapRow& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Show(Reformat(r.in)), Show(r.want));
  }
}

// The size "  123456" at 13..20 becomes " 123,456" in every line that gets the
// separator step.
constexpr std::string_view kSizeIn = "  123456";
constexpr std::string_view kSizeOut = " 123,456";

TEST(ReformatEntryLine, WorkedExamplesOfWrapping) {
  const auto cSpaces = Every(32, 5, 200);  // four-letter words from 33 on
  std::vector<WrapRow> rows = {
      {"A: one break at 72, length unchanged",
       Entry(100, {{40, ' '}, {52, ' '}, {64, ' '}, {72, ' '}, {85, ' '}}, true, kSizeIn),
       Entry(100, {{40, ' '}, {52, ' '}, {64, ' '}, {72, BRK}, {85, ' '}}, true, kSizeOut)},
      {"B: breaks at 75 and 109, one byte shorter",
       Entry(120, {{75, ' '}, {76, ' '}, {110, ' '}}, true, kSizeIn),
       Entry(119, {{75, BRK}, {109, BRK}}, true, kSizeOut)},
      {"C: four breaks at 72, 112, 152, 192",
       Entry(200, cSpaces, true, kSizeIn),
       Entry(200, With(cSpaces, {{72, BRK}, {112, BRK}, {152, BRK}, {192, BRK}}), true, kSizeOut)},
      {"D: 77 bytes before the line feed are not wrapped",
       Entry(77, {{40, ' '}, {60, ' '}, {76, ' '}}, true, kSizeIn),
       Entry(77, {{40, ' '}, {60, ' '}, {76, ' '}}, true, kSizeOut)},
      {"D: 78 bytes with a space at 76 break at 76",
       Entry(78, {{40, ' '}, {60, ' '}, {76, ' '}}, true, kSizeIn),
       Entry(78, {{40, ' '}, {60, ' '}, {76, BRK}}, true, kSizeOut)},
  };
  CheckRows(rows);
}

// ---- separator step, one to eight digits, and the mend ----------------------

TEST(ReformatEntryLine, SeparatorTable) {
  struct Row {
    std::string_view in, want;
  };
  const Row rows[] = {
      {"       5", "    ,  5"},  // 1 digit: four spaces, comma, 18..20 as before
      {"      42", "    , 42"},  // 2 digits
      {"     123", "    ,123"},  // 3 digits: comma directly in front
      {"    1234", "   1,234"},  // 4 digits
      {"   12345", "  12,345"},  // 5 digits
      {"  123456", " 123,456"},  // 6 digits
      {" 1234567", "1234,567"},  // 7 digits
      {"12345678", "12345678"},  // 8 digits: the mend keeps the line as it is
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.in));
    // A short description: the separator step alone.
    EXPECT_EQ(Show(Reformat(Entry(60, {{45, ' '}}, true, r.in))), Show(Entry(60, {{45, ' '}}, true, r.want)));
    // A long description: wrapping too, except where the mend stops the step.
    const bool mended = r.in[0] != ' ';
    EXPECT_EQ(Show(Reformat(Entry(100, {{72, ' '}}, true, r.in))),
              Show(Entry(100, {{72, mended ? uint8_t(' ') : BRK}}, true, r.want)));
  }
}

TEST(ReformatEntryLine, MendLeavesLinesWithDataAtOffset13) {
  const Bytes text = B(
      "This is a line of text that happens to begin with a letter and runs on for "
      "quite a while, well past seventy-eight bytes.\n");
  ASSERT_NE(text[13], ' ');
  const Bytes longName = EntryDesc(" the description is long enough to be wrapped at a space, it is more than 78 bytes",
                                   true, "   12345", "VERYLONGNAME");
  Bytes longNameLine = longName;
  longNameLine[12] = '.';
  longNameLine[13] = 'Z';  // "VERYLONGNAME.Z" runs into the size field
  const Bytes eightDigits = Entry(150, Every(35, 7, 150), true, "12345678");
  for (const Bytes* in : {&text, static_cast<const Bytes*>(&longNameLine), &eightDigits}) {
    SCOPED_TRACE(Show(*in));
    EXPECT_EQ(Show(Reformat(*in)), Show(*in));
  }
  // The guard and the cut stay as they are: a 300-byte line with an
  // eight-digit size is cut and gets nothing more.
  Bytes cutIn = Entry(300, Every(35, 7, 300), true, "12345678");
  Bytes cutWant(cutIn.begin(), cutIn.begin() + 256);
  cutWant.push_back(LF);
  EXPECT_EQ(Show(Reformat(cutIn)), Show(cutWant));
}

// ---- wrap limits 76, 77, 78, 79 with and without a line feed ----------------

TEST(ReformatEntryLine, WrapLimits) {
  struct Row {
    size_t content;
    bool lf;
    bool wraps;
  };
  const Row rows[] = {
      {76, true, false}, {77, true, false}, {78, true, true}, {79, true, true},
      {76, false, false}, {77, false, false}, {78, false, false}, {79, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.content) + (r.lf ? " bytes and a line feed" : " bytes, no line feed"));
    const std::map<size_t, uint8_t> spaces = {{50, ' '}, {74, ' '}, {76, ' '}};
    const std::map<size_t, uint8_t> want = r.wraps ? With(spaces, {{76, BRK}}) : spaces;
    EXPECT_EQ(Show(Reformat(Entry(r.content, spaces, r.lf, kSizeIn))), Show(Entry(r.content, want, r.lf, kSizeOut)));
  }
}

// ---- the cut ---------------------------------------------------------------

TEST(ReformatEntryLine, Cut) {
  struct Row {
    size_t total;  // bytes of the line, its line feed included when it has one
    bool lf;
  };
  const Row rows[] = {
      {256, true}, {257, true}, {258, true}, {259, true}, {300, true}, {301, true},
      {256, false}, {257, false}, {258, false}, {300, false},
  };
  for (const Row& r : rows) {
    const size_t content = r.lf ? r.total - 1 : r.total;
    SCOPED_TRACE(std::to_string(r.total) + (r.lf ? " bytes with line feed" : " bytes without line feed"));
    // No space at 35 or above: the wrapping finds no break place.
    const Bytes in = Entry(content, {}, r.lf, kSizeIn);
    ASSERT_EQ(in.size(), r.total);
    const Bytes want = r.total >= 257 ? Entry(256, {}, true, kSizeOut) : Entry(content, {}, r.lf, kSizeOut);
    EXPECT_EQ(Show(Reformat(in)), Show(want));

    // With the guard comma at 17 the line is left alone, whatever its length.
    const Bytes guarded = Entry(content, Every(35, 6, content), r.lf, "  12,345");
    EXPECT_EQ(Show(Reformat(guarded)), Show(guarded));
  }
}

TEST(ReformatEntryLine, CutLineIsWrappedWithLTakenAfterTheCut) {
  // 300 bytes before the line feed, spaces every fifth byte: after the cut L is
  // 255, so the breaks are at 72, 112, 152, 192 and 232 (next start 274).
  const auto spaces = Every(32, 5, 300);
  Bytes want = Entry(256, With(spaces, {{72, BRK}, {112, BRK}, {152, BRK}, {192, BRK}, {232, BRK}}), true, kSizeOut);
  EXPECT_EQ(Show(Reformat(Entry(300, spaces, true, kSizeIn))), Show(want));
  // Without a line feed the cut gives the same line.
  EXPECT_EQ(Show(Reformat(Entry(300, spaces, false, kSizeIn))), Show(want));
}

TEST(ReformatEntryLine, GuardLeavesLongLinesAlone) {
  for (size_t content : {60u, 78u, 100u, 200u, 256u, 257u, 400u}) {
    SCOPED_TRACE(content);
    for (bool lf : {true, false}) {
      // A line the tool wrote before: comma at 17, spaces all along.
      const Bytes guarded = Entry(content, Every(33, 4, content), lf, "  12,345");
      EXPECT_EQ(Show(Reformat(guarded)), Show(guarded));
      // The guard comes first, also where byte 13 is not a blank.
      const Bytes guarded8 = Entry(content, Every(33, 4, content), lf, "1234,567");
      EXPECT_EQ(Show(Reformat(guarded8)), Show(guarded8));
    }
  }
}

// ---- the break place: two, three spaces, tabs and other space-class bytes ---

TEST(ReformatEntryLine, BreakPlace) {
  std::vector<WrapRow> rows = {
      {"two spaces become one break byte", Entry(100, {{69, ' '}, {70, ' '}}, true, kSizeIn),
       Entry(99, {{69, BRK}}, true, kSizeOut)},
      {"three spaces leave one space in front", Entry(100, {{68, ' '}, {69, ' '}, {70, ' '}}, true, kSizeIn),
       Entry(99, {{68, ' '}, {69, BRK}}, true, kSizeOut)},
      {"a tab becomes the break byte", Entry(100, {{70, '\t'}}, true, kSizeIn),
       Entry(100, {{70, BRK}}, true, kSizeOut)},
      {"a space in front of a tab is deleted", Entry(100, {{69, ' '}, {70, '\t'}}, true, kSizeIn),
       Entry(99, {{69, BRK}}, true, kSizeOut)},
      {"a tab in front of a space is deleted", Entry(100, {{69, '\t'}, {70, ' '}}, true, kSizeIn),
       Entry(99, {{69, BRK}}, true, kSizeOut)},
      {"vertical tab", Entry(100, {{70, 0x0B}}, true, kSizeIn), Entry(100, {{70, BRK}}, true, kSizeOut)},
      {"form feed", Entry(100, {{70, 0x0C}}, true, kSizeIn), Entry(100, {{70, BRK}}, true, kSizeOut)},
      {"carriage return", Entry(100, {{70, 0x0D}}, true, kSizeIn), Entry(100, {{70, BRK}}, true, kSizeOut)},
      {"NUL is no break place", Entry(100, {{60, ' '}, {70, 0x00}}, true, kSizeIn),
       Entry(100, {{60, BRK}, {70, 0x00}}, true, kSizeOut)},
      {"0x02 is no break place", Entry(100, {{60, ' '}, {70, BRK}}, true, kSizeIn),
       Entry(100, {{60, BRK}, {70, BRK}}, true, kSizeOut)},
      {"0xFF is no break place", Entry(100, {{60, ' '}, {70, 0xFF}}, true, kSizeIn),
       Entry(100, {{60, BRK}, {70, 0xFF}}, true, kSizeOut)},
      {"a space at 35 is found", Entry(100, {{35, ' '}}, true, kSizeIn), Entry(100, {{35, BRK}}, true, kSizeOut)},
      {"a space at 34 in front of 35 is deleted", Entry(100, {{34, ' '}, {35, ' '}}, true, kSizeIn),
       Entry(99, {{34, BRK}}, true, kSizeOut)},
      {"a space at 34 alone is never examined", Entry(100, {{34, ' '}}, true, kSizeIn),
       Entry(100, {{34, ' '}}, true, kSizeOut)},
      {"a space at 77 is above the first start", Entry(100, {{77, ' '}}, true, kSizeIn),
       Entry(100, {{77, ' '}}, true, kSizeOut)},
      {"spaces at 76 and 77: the second scan finds 77", Entry(200, {{76, ' '}, {77, ' '}}, true, kSizeIn),
       Entry(200, {{76, BRK}, {77, BRK}}, true, kSizeOut)},
  };
  CheckRows(rows);
}

// ---- scans that find no space end the wrapping -------------------------------

TEST(ReformatEntryLine, NoSpaceRunsEndTheWrapping) {
  std::vector<WrapRow> rows = {
      {"no space at all", Entry(250, {}, true, kSizeIn), Entry(250, {}, true, kSizeOut)},
      {"no space from 76 down to 35, spaces below and above",
       Entry(250, {{20, ' '}, {33, ' '}, {34, ' '}, {77, ' '}, {100, ' '}, {200, ' '}}, true, kSizeIn),
       Entry(250, {{20, ' '}, {33, ' '}, {34, ' '}, {77, ' '}, {100, ' '}, {200, ' '}}, true, kSizeOut)},
      {"the second scan never goes below the first break",
       Entry(200, {{40, ' '}, {60, ' '}, {150, ' '}}, true, kSizeIn),
       Entry(200, {{40, ' '}, {60, BRK}, {150, ' '}}, true, kSizeOut)},
      {"the second scan stops above a break that moved left by its deletion",
       Entry(200, {{40, ' '}, {75, ' '}, {76, ' '}, {160, ' '}}, true, kSizeIn),
       Entry(199, {{40, ' '}, {75, BRK}, {159, ' '}}, true, kSizeOut)},
      {"the third scan finds nothing: two breaks are kept",
       Entry(250, With(Every(36, 8, 120), {{200, ' '}}), true, kSizeIn),
       // first scan from 76: 76 (36+40); second from 118: 116; third from 158: none above 116.
       Entry(250, With(Every(36, 8, 120), {{76, BRK}, {116, BRK}, {200, ' '}}), true, kSizeOut)},
      {"a line of tabs only is not a no-space run",
       Entry(100, Every(32, 1, 100, '\t'), true, kSizeIn),
       // 76 is the break, 75 is deleted; the next start is 118 > 98: done.
       Entry(99, With(Every(32, 1, 99, '\t'), {{75, BRK}}), true, kSizeOut)},
  };
  CheckRows(rows);
}

// ---- repeated deletions bring the next start to the line's end ---------------

TEST(ReformatEntryLine, RepeatedDeletionsReachTheLineFeed) {
  std::vector<WrapRow> rows = {
      // L = 161. Breaks at 76 (75 deleted, start 118) and 118 (117 deleted,
      // start 160). The line now holds 160 bytes and its line feed at 160: the
      // start has reached the line feed, so the wrapping ends. The space in
      // front of the line feed stays a space and the line feed stays last.
      {"two deletions: start on the line feed",
       Entry(162, {{75, ' '}, {76, ' '}, {118, ' '}, {119, ' '}, {161, ' '}}, true, kSizeIn),
       Entry(160, {{75, BRK}, {117, BRK}, {159, ' '}}, true, kSizeOut)},
      // L = 203. Three deletions; the fourth start, 202, lies beyond the line
      // feed that now stands at 201.
      {"three deletions: start behind the line feed",
       Entry(204, {{75, ' '}, {76, ' '}, {118, ' '}, {119, ' '}, {161, ' '}, {162, ' '}, {203, ' '}}, true, kSizeIn),
       Entry(201, {{75, BRK}, {117, BRK}, {159, BRK}, {200, ' '}}, true, kSizeOut)},
      // Without a line feed the last byte may be examined: L = 161, after two
      // deletions the line has 161 bytes and the start 160 is its last byte.
      {"no line feed, two deletions: the last byte is a break place",
       Entry(163, {{75, ' '}, {76, ' '}, {118, ' '}, {119, ' '}, {162, ' '}}, false, kSizeIn),
       Entry(161, {{75, BRK}, {117, BRK}, {160, BRK}}, false, kSizeOut)},
      // L = 203; after three deletions the line has 202 bytes and the start
      // 202 is its end: done, the space in its last byte stays.
      {"no line feed, three deletions: start at the end",
       Entry(205, {{75, ' '}, {76, ' '}, {118, ' '}, {119, ' '}, {161, ' '}, {162, ' '}, {204, ' '}}, false, kSizeIn),
       Entry(202, {{75, BRK}, {117, BRK}, {159, BRK}, {201, ' '}}, false, kSizeOut)},
      // A cut line holds a line feed at 256 even where it had none before.
      // L = 255. Breaks at 76 and 118 (each deleting the space in front), then
      // at 160, 202 and 212 (current offsets); the next start, 254, is the line
      // feed of the 254 bytes that remain: done.
      {"cut without line feed, then two deletions: start on the new line feed",
       Entry(300, {{75, ' '}, {76, ' '}, {118, ' '}, {119, ' '}, {162, ' '}, {204, ' '}, {214, ' '}, {255, ' '}},
             false, kSizeIn),
       Entry(254, {{75, BRK}, {117, BRK}, {160, BRK}, {202, BRK}, {212, BRK}, {253, ' '}}, true, kSizeOut)},
      {"cut with line feed, then two deletions: start on the line feed",
       Entry(300, {{75, ' '}, {76, ' '}, {118, ' '}, {119, ' '}, {162, ' '}, {204, ' '}, {214, ' '}, {255, ' '}},
             true, kSizeIn),
       Entry(254, {{75, BRK}, {117, BRK}, {160, BRK}, {202, BRK}, {212, BRK}, {253, ' '}}, true, kSizeOut)},
  };
  CheckRows(rows);
}

// ---- short lines -------------------------------------------------------------

TEST(ReformatEntryLine, ShortLinesKeepTheirBytes) {
  const Bytes templates[] = {
      Entry(32, {}, false, "     123"),      // "FILENAME.ZIP      123  12/31/95 "
      Entry(32, {}, false, "12,34567"),      // a comma at 16
      B("                                "),  // blanks only
      B("a b,c d,e f,g h,i j,k l,m n,o p,q "),
      With2(B("\x02\x00\t", 3), 31, ','),
  };
  for (const Bytes& t : templates) {
    for (size_t content = 0; content < 18; ++content) {
      for (bool lf : {true, false}) {
        Bytes in(t.begin(), t.begin() + content);
        if (lf) in.push_back(LF);
        SCOPED_TRACE(Show(in));
        EXPECT_EQ(Show(Reformat(in)), Show(in));
        EXPECT_EQ(Show(Tidy(in)), Show(in));
      }
    }
  }
  // 18 bytes before the line end: the line has its own byte at 17 and gets the
  // separator step.
  EXPECT_EQ(Show(Reformat(B("FILENAME.ZIP   123\n"))), Show(B("FILENAME.ZIP  123,\n")));
  EXPECT_EQ(Show(Reformat(B("FILENAME.ZIP   123"))), Show(B("FILENAME.ZIP  123,")));
  EXPECT_EQ(Show(Reformat(B("FILENAME.ZIP  123,\n"))), Show(B("FILENAME.ZIP  123,\n")));
}

// ---- capitalization ----------------------------------------------------------

TEST(CapitalizeLine, DocumentedRows) {
  struct Row {
    Bytes in;
    uint64_t start;
    Bytes want;
  };
  const Row rows[] = {
      {EntryDesc(" a nice game (for kids), e-mail o'clock c:\\dos"), 32,
       EntryDesc(" A Nice Game (For Kids), E-Mail O'clock C:\\Dos")},
      {B("\x02the best (and only) game, ver 2.0-beta; don't miss it\n"), 0,
       B("\x02The Best (And Only) Game, Ver 2.0-Beta; Don't Miss It\n")},
      // Without a line feed the rows come out the same.
      {EntryDesc(" a nice game (for kids), e-mail o'clock c:\\dos", false), 32,
       EntryDesc(" A Nice Game (For Kids), E-Mail O'clock C:\\Dos", false)},
      {B("\x02the best (and only) game, ver 2.0-beta; don't miss it"), 0,
       B("\x02The Best (And Only) Game, Ver 2.0-Beta; Don't Miss It")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Show(r.in));
    EXPECT_EQ(Show(Capitalize(r.in, r.start)), Show(r.want));
  }
}

TEST(CapitalizeLine, EntryLineFieldsAndBounds) {
  struct Row {
    const char* name;
    Bytes in, want;
  };
  const Row rows[] = {
      {"name, size and date are never touched",
       EntryDesc(" word", true, "   1,234", "a-b c.d(e)f"),
       EntryDesc(" Word", true, "   1,234", "a-b c.d(e)f")},
      {"a word at offset 32 keeps its case", EntryDesc("abc def"), EntryDesc("abc Def")},
      {"32 bytes before the line feed: nothing", Entry(32, {{31, ' '}}), Entry(32, {{31, ' '}})},
      {"33 bytes before the line feed: nothing", Entry(33, {{32, ' '}}), Entry(33, {{32, ' '}})},
      {"34 bytes: the byte at 33 is upper-cased", EntryDesc(" a"), EntryDesc(" A")},
      {"34 bytes, no line feed", EntryDesc(" a", false), EntryDesc(" A", false)},
      {"last byte qualifies, no line feed", EntryDesc(" ab (", false), EntryDesc(" Ab (", false)},
      {"break bytes made by wrapping start words", EntryDesc(" one\x02two\x02" "three"),
       EntryDesc(" One\x02Two\x02Three")},
      {"a short line is untouched", B("readme.txt a b\n"), B("readme.txt a b\n")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Show(Capitalize(r.in, 32)), Show(r.want));
  }
}

TEST(CapitalizeLine, ContinuationLines) {
  struct Row {
    Bytes in, want;
  };
  const Row rows[] = {
      {B("\x02"), B("\x02")},
      {B("\x02\n"), B("\x02\n")},
      {B("\x02" "a"), B("\x02" "A")},
      {B("\x02" "a\n"), B("\x02" "A\n")},
      {B("\x02\"quoted\" well-known and/or v.next 2.0\n"), B("\x02\"Quoted\" Well-Known And/Or V.Next 2.0\n")},
      {B("\x02" "don't o'clock 'quoted' rock'n'roll\n"), B("\x02" "Don't O'clock 'quoted' Rock'n'roll\n")},
      {B("\x02" "a\0b c\0\0d\n", 10), B("\x02" "A\0b C\0\0d\n", 10)},
      {B("\x02" "a\tb\x0b" "c\x0c" "d\re\n"), B("\x02" "A\tB\x0b" "C\x0c" "D\rE\n")},
      {B("\x02" "x[y]z{w}v|u~t@s`r^q_p\n"), B("\x02" "X[Y]Z{W}V|U~T@S`R^Q_P\n")},
      {B("\x02" "a\x7f" "b\x01" "c\x1f" "d\n"), B("\x02" "A\x7f" "b\x01" "c\x1f" "d\n")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Show(r.in));
    EXPECT_EQ(Show(Capitalize(r.in, 0)), Show(r.want));
  }
}

TEST(CapitalizeLine, HighBytes) {
  // Accented letters and box drawing are of neither class: they are never
  // changed and never start a word.
  const Bytes in = B("\x02" "\x82tude caf\x82 \xa4" "and \xb3x\xc4y \xe9z \x80" "a\xff" "b\n");
  EXPECT_EQ(Show(Capitalize(in, 0)), Show(B("\x02" "\x82tude Caf\x82 \xa4" "and \xb3x\xc4y \xe9z \x80" "a\xff" "b\n")));
  const Bytes in2 = EntryDesc(" \x82tude \x94" "ber \xda\xc4\xc4 box");
  EXPECT_EQ(Show(Capitalize(in2, 32)), Show(EntryDesc(" \x82tude \x94" "ber \xda\xc4\xc4 Box")));
}

TEST(CapitalizeLine, EveryByteValue) {
  for (unsigned b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const uint8_t byte = static_cast<uint8_t>(b);
    // The byte after the leading 0x02 is upper-cased (a to z only); the 'a'
    // after it is upper-cased exactly when the byte qualifies.
    const Bytes in = {BRK, byte, 'a', 'b', LF};
    const Bytes want = {BRK, RefUpper(byte), static_cast<uint8_t>(RefQualifies(b) ? 'A' : 'a'), 'b', LF};
    EXPECT_EQ(Show(Capitalize(in, 0)), Show(want));
    // In an entry line the byte at 32 is examined but never changed.
    Bytes entry = Entry(32, {}, false);
    entry.insert(entry.end(), {byte, 'q', LF});
    Bytes entryWant = Entry(32, {}, false);
    entryWant.insert(entryWant.end(), {byte, static_cast<uint8_t>(RefQualifies(b) ? 'Q' : 'q'), LF});
    EXPECT_EQ(Show(Capitalize(entry, 32)), Show(entryWant));
  }
}

TEST(CapitalizeLine, StartAtOrBeyondTheEnd) {
  for (uint64_t start : {uint64_t{10}, uint64_t{11}, uint64_t{12}, uint64_t{100}}) {
    const Bytes in = B("abc def g\n");  // 10 bytes
    EXPECT_EQ(Show(Capitalize(in, start)), Show(in));
  }
  EXPECT_EQ(Show(Capitalize(B(""), 0)), "");
  EXPECT_EQ(Show(Capitalize(B(" "), 0)), " ");
  EXPECT_EQ(Show(Capitalize(B(" a"), 0)), " A");
}

// ---- idempotence -------------------------------------------------------------

std::vector<Bytes> SampleLines() {
  std::vector<Bytes> lines = {
      Entry(100, {{40, ' '}, {52, ' '}, {64, ' '}, {72, ' '}, {85, ' '}}),
      Entry(120, {{75, ' '}, {76, ' '}, {110, ' '}}),
      Entry(200, Every(32, 5, 200)),
      Entry(78, {{76, ' '}}),
      Entry(79, {{76, ' '}}, false),
      Entry(162, {{75, ' '}, {76, ' '}, {118, ' '}, {119, ' '}, {161, ' '}}),
      Entry(205, {{75, ' '}, {76, ' '}, {118, ' '}, {119, ' '}, {161, ' '}, {162, ' '}, {204, ' '}}, false),
      Entry(300, Every(32, 5, 300)),
      Entry(300, Every(32, 5, 300), false),
      Entry(300, Every(35, 7, 300), true, "12345678"),
      Entry(150, Every(35, 3, 150), true, "12345678"),
      EntryDesc(" a nice game (for kids), e-mail o'clock c:\\dos, and a few more words to pass seventy-eight"),
      EntryDesc("  two  spaces  between  words,  all  the  way  along  the  description  line  here"),
      B("This is a line of text that happens to begin with a letter and runs on for quite a while.\n"),
      B("FILENAME.ZIP   123\n"),
      B("short one\n"),
      B("short one"),
      B("\n"),
      B(""),
  };
  for (size_t n = 0; n < 18; ++n) lines.push_back(Entry(n));
  return lines;
}

TEST(Idempotence, CapitalizeTwiceEqualsOnce) {
  for (const Bytes& in : SampleLines()) {
    for (uint64_t start : {uint64_t{0}, uint64_t{32}}) {
      SCOPED_TRACE(Show(in));
      const Bytes once = Capitalize(in, start);
      EXPECT_EQ(Show(Capitalize(once, start)), Show(once));
    }
  }
}

TEST(Idempotence, ReformatAndCapitalizeTwiceChangeNothingMore) {
  for (const Bytes& in : SampleLines()) {
    SCOPED_TRACE(Show(in));
    const Bytes once = Tidy(in);
    EXPECT_EQ(Show(Tidy(once)), Show(once));
    EXPECT_EQ(Show(Reformat(once)), Show(once));
  }
}

// ---- cross-check against a plain reference of the stated rules ---------------

void RefReformat(Bytes& s) {
  bool lf = !s.empty() && s.back() == LF;
  const size_t content = lf ? s.size() - 1 : s.size();
  if (content < 18) return;
  if (s[17] == ',') return;
  if (s.size() >= 257) {
    s.resize(256);
    s.push_back(LF);
    lf = true;
  }
  if (s[13] != ' ') return;
  s.erase(s.begin() + 13);          // bytes 14..17 move to 13..16 (and 18 to 17)
  s.insert(s.begin() + 17, ',');    // the comma at 17 (and 18 back in place)
  const long L = static_cast<long>(s.size()) - 2;
  long p = 76;
  long previous = 34;  // the scan examines offsets above this one only
  while (L > p) {
    const long lastExaminable = static_cast<long>(s.size()) - (lf ? 2 : 1);
    if (p > lastExaminable) break;
    long q = -1;
    for (long i = p; i > previous; --i)
      if (RefSpace(s[i])) {
        q = i;
        break;
      }
    if (q < 0) break;
    s[q] = BRK;
    long at = q;
    if (RefSpace(s[q - 1])) {
      s.erase(s.begin() + (q - 1));
      at = q - 1;
    }
    p = q + 42;
    previous = at;
  }
}

void RefCapitalize(Bytes& s, uint64_t start) {
  const Bytes original = s;
  for (size_t i = start; i + 1 < s.size(); ++i)
    if (RefQualifies(original[i])) s[i + 1] = RefUpper(s[i + 1]);
}

// Every pair of byte values, alternating along a line long enough for the
// block-wise path, at even and odd offsets and across block edges.
TEST(CrossCheck, CapitalizeEveryPairOfBytes) {
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned c = 0; c < 256; ++c) {
      Bytes line;
      for (int k = 0; k < 23; ++k) line.insert(line.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(c)});
      for (uint64_t start : {uint64_t{0}, uint64_t{1}, uint64_t{5}}) {
        Bytes want = line;
        RefCapitalize(want, start);
        const Bytes got = Capitalize(line, start);
        ASSERT_TRUE(got == want) << "bytes " << b << ", " << c << " from " << start << "\n got  " << Show(got)
                                 << "\n want " << Show(want);
      }
    }
  }
}

TEST(CrossCheck, RandomLinesAgainstReference) {
  std::mt19937 rng(20240229);
  const uint8_t alphabet[] = {' ', ' ', ' ', ' ', ' ', 'x', 'x', 'a', 'z', '\t', ',', '\'', '.',
                              '(', BRK, 0x00, 0xE9, 0xC4, 0x0B, 0x0D, '1', 'Q'};
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 20000; ++round) {
    const size_t content = pick(8) == 0 ? pick(20) : pick(330);
    Bytes line;
    if (pick(2)) {
      const char* sizes[] = {"  123456", "12345678", "     123", "  12,345", " 1234567"};
      line = Entry(content < 32 ? content : 32, {}, false, sizes[pick(5)]);
    }
    while (line.size() < content) line.push_back(alphabet[pick(sizeof alphabet)]);
    if (pick(10) < 7) line.push_back(LF);

    Bytes want = line;
    RefReformat(want);
    RefCapitalize(want, 32);
    const Bytes got = Tidy(line);
    ASSERT_TRUE(got == want) << "input " << Show(line) << "\n got  " << Show(got) << "\n want " << Show(want);
    const Bytes again = Tidy(got);
    ASSERT_TRUE(again == got) << "input " << Show(line) << "\n second " << Show(again);

    Bytes contWant = line;
    if (!contWant.empty()) contWant[0] = BRK;
    Bytes contIn = contWant;
    RefCapitalize(contWant, 0);
    const Bytes contGot = Capitalize(contIn, 0);
    ASSERT_TRUE(contGot == contWant) << "input " << Show(contIn) << "\n got " << Show(contGot);
  }
}

}  // namespace
