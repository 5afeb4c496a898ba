// Entry line tidying: the cut, the size separator, the wrapping of
// long descriptions with break bytes, and the capitalization of words.
//
// Every line is a span of `length` bytes inside a larger buffer: no byte at or
// beyond line[length] is ever read or written, and NUL bytes are ordinary
// bytes of neither character class.

#include "tidy.h"

#include "entry_layout.h"

#include <array>
#include <cstring>

namespace common {
namespace {

using namespace layout;

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kApostrophe = 0x27;

constexpr uint64_t kFirstScan = 76;    // start of the first wrapping scan
constexpr uint64_t kLowestScan = 35;   // lowest offset that a wrapping scan examines
constexpr uint64_t kNextScan = 42;     // from the found space to the next scan start

// Character classes over the 256 byte values (code page 437, no locale).
constexpr bool IsSpaceByte(unsigned b) { return (b >= 0x09 && b <= 0x0D) || b == 0x20; }
constexpr bool IsPunctByte(unsigned b) {
  return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
         (b >= 0x7B && b <= 0x7E);
}

constexpr std::array<bool, 256> MakeSpaceClass() {
  std::array<bool, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = IsSpaceByte(b);
  return t;
}

// The byte in front of a word start: space class, the break byte, or
// punctuation class except the apostrophe.
constexpr std::array<bool, 256> MakeQualifies() {
  std::array<bool, 256> t{};
  for (unsigned b = 0; b < 256; ++b)
    t[b] = IsSpaceByte(b) || b == kBreak || (IsPunctByte(b) && b != kApostrophe);
  return t;
}

// Branch-free capitalizing: 0xFF for a byte that a word start follows, and
// the 0x20 that upper-casing takes away (from a to z only).
constexpr std::array<uint8_t, 256> MakeWordStartMask() {
  std::array<uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b)
    t[b] = MakeQualifies()[b] ? 0xFF : 0x00;
  return t;
}
constexpr std::array<uint8_t, 256> MakeCaseBit() {
  std::array<uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = (b >= 0x61 && b <= 0x7A) ? 0x20 : 0x00;
  return t;
}

#if defined(__GNUC__)
// Capitalizing 16 bytes at a time, with the classes as byte ranges; the tables
// above stay the definition, and the tests hold the two to each other.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

inline Bytes16 Load16(const uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, 16);
  return v;
}

// 0xFF where lo <= v <= hi, as unsigned bytes.
inline Bytes16 InRange(Bytes16 v, uint8_t lo, uint8_t hi) {
  return static_cast<Bytes16>(static_cast<Bytes16>(v - lo) <= static_cast<uint8_t>(hi - lo));
}

// 0xFF where the byte is one that a word start follows.
inline Bytes16 Qualifies(Bytes16 b) {
  return static_cast<Bytes16>(b == kBreak) | InRange(b, 0x09, 0x0D) |
         (InRange(b, 0x20, 0x2F) & static_cast<Bytes16>(b != kApostrophe)) | InRange(b, 0x3A, 0x40) |
         InRange(b, 0x5B, 0x60) | InRange(b, 0x7B, 0x7E);
}
#endif

constexpr std::array<bool, 256> kSpaceClass = MakeSpaceClass();
constexpr std::array<uint8_t, 256> kWordStartMask = MakeWordStartMask();
constexpr std::array<uint8_t, 256> kCaseBit = MakeCaseBit();
constexpr std::array<bool, 256> kQualifies = MakeQualifies();

static_assert(kSpaceClass[0x09] && kSpaceClass[0x0A] && kSpaceClass[0x0D] && kSpaceClass[0x20]);
static_assert(!kSpaceClass[0x00] && !kSpaceClass[0x02] && !kSpaceClass[0x0E] && !kSpaceClass[0xFF]);
static_assert(kQualifies[0x02] && kQualifies['('] && kQualifies['-'] && kQualifies['~']);
static_assert(!kQualifies[0x27] && !kQualifies['a'] && !kQualifies['0'] && !kQualifies[0x00]);
static_assert(!kQualifies[0x7F] && !kQualifies[0x80] && !kQualifies[0xFF]);
static_assert(kWordStartMask[0x02] == 0xFF && kWordStartMask[0x27] == 0 && kCaseBit['a'] == 0x20 && kCaseBit['A'] == 0);
static_assert(kCaseBit['z'] == 0x20 && kCaseBit['Z'] == 0 && kCaseBit[0xE9] == 0 && kCaseBit['{'] == 0);

}  // namespace

void ReformatEntryLine(uint8_t* line, uint64_t& length) {
  bool hasLineFeed = length > 0 && line[length - 1] == kLineFeed;
  const uint64_t content = hasLineFeed ? length - 1 : length;

  // A short line has no byte of its own at offset 17: no guard test, no
  // separator step, no wrapping (and it is far too short to be cut).
  if (content < kMinReformat) return;

  // 1. Guard: a line already reformatted is left alone.
  if (line[kSeparator] == kComma) return;

  // 2. Cut: keep the first 256 bytes and end them in a line feed. The loader
  //    keeps the physical line whole, so nothing remains to be read and dropped.
  if (length >= kCutLength) {
    line[kCutOffset] = kLineFeed;
    length = kCutLength;
    hasLineFeed = true;
  }

  // Mend: the separator step would drop a byte that is not a blank (an
  // eight-digit size, a long name, a line of text). Such a line gets neither
  // the separator step nor wrapping.
  if (line[kDropped] != kBlank) return;

  // 3. Separator step: bytes 14 to 17 move to 13 to 16, a comma goes to 17.
  std::memmove(line + kDropped, line + kDropped + 1, kSeparator - kDropped);
  line[kSeparator] = kComma;

  // 4. Wrapping. L is taken once and kept through the deletions.
  const uint64_t limit = length - 2;  // length >= 18 here
  uint64_t current = length;          // the line's length as the deletions shorten it
  uint64_t start = kFirstScan;
  uint64_t lowest = kLowestScan;      // a scan never goes below this offset
  while (limit > start) {
    // The scan never examines the line feed or anything behind it.
    const uint64_t end = hasLineFeed ? current - 1 : current;  // first offset not examinable
    if (start >= end) break;

    uint64_t q = start;
    while (!kSpaceClass[line[q]] && q > lowest) --q;
    if (!kSpaceClass[line[q]]) break;  // no break place above the previous break: done
    // q >= lowest >= 35 here, so q - 1 is a byte of the line.
    line[q] = kBreak;
    uint64_t breakAt = q;
    if (kSpaceClass[line[q - 1]]) {
      std::memmove(line + q - 1, line + q, current - q);
      --current;
      breakAt = q - 1;
    }
    start = q + kNextScan;  // from the offset where the space was found
    lowest = breakAt + 1;   // never at or below the break byte just made
  }
  length = current;
}

void CapitalizeLine(uint8_t* line, uint64_t length, uint64_t start) {
  if (start >= length) return;
  // Upper-casing never changes whether a byte qualifies, so each byte may be
  // decided from the one before it whether that one was upper-cased or not.
  uint64_t i = start + 1;
#if defined(__GNUC__)
  if (i + 16 <= length) {
    // The next block is loaded before this one is stored: a load that overlaps
    // a store just made would wait for it.
    Bytes16 before = Load16(line + i - 1);
    Bytes16 c = Load16(line + i);
    for (;;) {
      const Bytes16 upper = c - (InRange(c, 0x61, 0x7A) & Qualifies(before) & 0x20);
      const bool more = i + 32 <= length;
      Bytes16 nextBefore{}, nextC{};
      if (more) {
        nextBefore = Load16(line + i + 15);
        nextC = Load16(line + i + 16);
      }
      std::memcpy(line + i, &upper, 16);
      i += 16;
      if (!more) break;
      before = nextBefore;
      c = nextC;
    }
  }
#endif
  uint8_t before = line[i - 1];
  for (; i < length; ++i) {
    const uint8_t c = line[i];
    line[i] = static_cast<uint8_t>(c - (kCaseBit[c] & kWordStartMask[before]));
    before = c;
  }
}

}  // namespace common
