/*
 * Builds a list as raw bytes in memory, with one Rng behind all its random choices. MakeList seeds
 * it, writes the box header and then loops over the entries, filling fixed-width fields from the
 * Make helpers and appending them through a Writer to the caller's vector. The helpers share that
 * one generator, so the sequence of draws is part of the output: an added, dropped or moved draw
 * changes what follows it for the same seed.
 */
#include "list_gen.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace bench {
namespace {

// splitmix64: tiny, fast and fully specified, so a seed means the same list everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    // Unsigned overflow wraps, and since the step is odd the state runs through all 2^64 values
    // before it repeats.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  uint64_t Below(uint64_t n) { return static_cast<uint64_t>((static_cast<unsigned __int128>(Next()) * n) >> 64); }
  // Uniform in [lo, hi].
  uint64_t Between(uint64_t lo, uint64_t hi) { return lo + Below(hi - lo + 1); }
  // Takes one draw whichever way it falls. Below gives 0 for n = 1 and for n = 0, so both are
  // true.
  bool OneIn(uint64_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

// A hex escape swallows every hex digit behind it: \x8F ends where it should only because v is not
// one. Adding or moving words changes the lists of existing seeds.
const char* const kWords[] = {
    "the", "best", "game", "for", "kids", "and", "adults", "shareware", "version", "utility", "disk",
    "editor", "with", "full", "source", "code", "in", "pascal", "assembler", "fast", "small", "new",
    "update", "fixes", "bugs", "of", "previous", "release", "requires", "vga", "ega", "cga", "mouse",
    "sound", "blaster", "support", "registered", "demo", "levels", "graphics", "adventure", "arcade",
    "puzzle", "strategy", "terminal", "program", "zmodem", "protocol", "bbs", "door", "sysop", "tool",
    "list", "files", "areas", "archive", "viewer", "menu", "system", "hard", "drive", "cache", "memory",
    "manager", "printer", "driver", "fonts", "clip", "art", "collection", "pictures", "scanned",
    "high", "resolution", "music", "player", "mod", "tracker", "samples", "virus", "scanner", "cleaner",
    "anti-virus", "dos", "windows", "os/2", "text", "database", "spreadsheet", "word", "processor",
    "checkbook", "finance", "tax", "calendar", "address", "book", "recipes", "bible", "study", "ham",
    "radio", "log", "weather", "maps", "chess", "cards", "poker", "golf", "flight", "simulator",
    "o'clock", "don't", "can't", "it's", "e-mail", "w/docs", "c:\\dos", "(for", "kids)", "a", "an",
    "to", "by", "on", "is", "all", "more", "only", "free", "good", "nice", "great", "classic",
    "Tetris", "Doom", "SuperVGA", "FidoNet", "QWK", "ANSI", "RIP", "386+", "286", "640k", "v1.0",
    "v2.1", "v3.11b", "1994", "1995", "(c)", "w/", "-", "&", "+", "registration", "caf\x82", "na\x8Fve",
};
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Repeats are weights: ZIP comes up 4 times in 20. The empty string gives a name with neither dot
// nor extension.
const char* const kExtensions[] = {"ZIP", "ZIP", "ZIP", "ZIP", "ARJ", "ARJ", "LZH", "EXE", "TXT", "GIF",
                                   "ARC", "PAK", "ZOO", "DOC", "COM", "JPG", "MOD", "RAR", "",    "LST"};
constexpr size_t kExtensionCount = sizeof(kExtensions) / sizeof(kExtensions[0]);

// The alphabet stands here twice, so indexes 0 to 51 are letters, 52 to 61 digits and 62 and 63
// the marks. MakeName's Below(52) depends on this layout.
const char kNameBytes[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";

using Name = std::array<char, 12>;

class Writer {
 public:
  Writer(std::vector<uint8_t>& out, bool crlf) : out_(out), crlf_(crlf) {}
  void Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  void Str(const std::string& s) { Bytes(s.data(), s.size()); }
  void Str(const char* s) { Bytes(s, std::strlen(s)); }
  void EndLine() {
    if (crlf_) out_.push_back('\r');
    out_.push_back('\n');
  }

 private:
  std::vector<uint8_t>& out_;
  bool crlf_;
};

// The result is a field padded with spaces, without a terminating zero. The longest name, 8 + 1 +
// 3 bytes, fills it exactly, so a longer base or extension would write past its end.
Name MakeName(Rng& rng) {
  Name name;
  name.fill(' ');
  // Mostly long base names, as uploads tend to have.
  static const uint8_t kBaseLength[] = {2, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8};
  const size_t base = kBaseLength[rng.Below(sizeof(kBaseLength))];
  size_t i = 0;
  for (; i < base; ++i) {
    // Letters far more often than digits and the two marks.
    const size_t pick = rng.OneIn(8) ? rng.Below(sizeof(kNameBytes) - 1) : rng.Below(52);
    name[i] = kNameBytes[pick];
  }
  const char* ext = kExtensions[rng.Below(kExtensionCount)];
  if (*ext) {
    name[i++] = '.';
    for (; *ext; ++ext) name[i++] = *ext;
  }
  return name;
}

// Right-aligned in 8 bytes; mostly 4 to 6 digits, as archives of the time were.
std::string MakeSize(Rng& rng) {
  static const uint8_t kDigits[] = {1, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 8};
  const int digits = kDigits[rng.Below(sizeof(kDigits))];
  uint64_t low = 1;
  for (int d = 1; d < digits; ++d) low *= 10;
  // Three digits give low = 100 and a value from 100 to 999; a single digit may also be 0. Eight
  // digits end at 99999999, which still fits the field, so the subtraction below cannot go under
  // zero.
  const uint64_t value = rng.Between(digits == 1 ? 0 : low, low * 10 - 1);
  std::string s(8, ' ');
  const std::string digitsText = std::to_string(value);
  s.replace(8 - digitsText.size(), digitsText.size(), digitsText);
  return s;
}

std::string MakeDate(Rng& rng) {
  // February stops at 28, so the date exists in whichever year was drawn. The year keeps two
  // digits: 1988 becomes 88 and 2024 becomes 24.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = static_cast<int>(rng.Between(1988, 2024));
  const int month = static_cast<int>(rng.Between(1, 12));
  const int day = static_cast<int>(rng.Between(1, kDays[month - 1]));
  char date[9];
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", month, day, year % 100);
  return std::string(date, 8);
}

// Words until `length` bytes, cut to exactly that; now and then two spaces.
std::string MakeText(Rng& rng, size_t length) {
  std::string s;
  s.reserve(length + 16);
  while (s.size() < length) {
    if (!s.empty()) s += rng.OneIn(40) ? "  " : " ";
    const char* w = kWords[rng.Below(kWordCount)];
    s += w;
    if (rng.OneIn(12)) s += rng.OneIn(2) ? "," : ".";
  }
  s.resize(length);
  // The cut can fall just behind a space; the full stop keeps the text from ending in a blank at
  // the same length. The length must be at least 1, since back() needs a byte to look at.
  if (s.back() == ' ') s.back() = '.';
  return s;
}

void BoxHeader(Writer& w, Rng& rng) {
  std::string title = "  Files of this area, uploaded by our callers  ";
  title += std::to_string(rng.Below(1000));
  // Pads the title to the 60 bytes of the bars above and below it, however many digits the number
  // has.
  title.resize(60, ' ');
  w.Str("\xC9");
  w.Str(std::string(60, '\xCD'));
  w.Str("\xBB");
  w.EndLine();
  w.Str("\xBA");
  w.Str(title);
  w.Str("\xBA");
  w.EndLine();
  w.Str("\xC8");
  w.Str(std::string(60, '\xCD'));
  w.Str("\xBC");
  w.EndLine();
  w.EndLine();  // an empty line, which the tool drops
}

// Odd numbers give a ruled line, even ones a coloured line. It draws nothing from the generator,
// so the entries of a seed are the same with sections or without.
void SectionLine(Writer& w, uint64_t number) {
  if (number % 2 == 0) {
    // An ANSI colour sequence starts with ESC, a control byte.
    w.Str("\x1B[1;33m  New uploads, part ");
    w.Str(std::to_string(number));
    w.Str("\x1B[0m");
  } else {
    w.Str("\xC4\xC4\xC4 Section ");
    w.Str(std::to_string(number));
    w.Str(" ");
    w.Str(std::string(40, '\xC4'));
  }
  w.EndLine();
}

}  // namespace

void MakeList(const ListShape& shape, std::vector<uint8_t>& out) {
  Rng rng(shape.seed);
  Writer w(out, shape.crlf);
  std::vector<Name> names;
  names.reserve(shape.entries);

  BoxHeader(w, rng);
  for (uint64_t n = 0; n < shape.entries; ++n) {
    // The test for 0 comes first because it guards the remainder. With sectionEvery = 5000,
    // sections 1 and 2 stand before entries 5000 and 10000, counted from 0.
    if (shape.sectionEvery && n > 0 && n % shape.sectionEvery == 0) SectionLine(w, n / shape.sectionEvery);

    // One name in thirty is one seen before: the same archive in two versions.
    Name name = (!names.empty() && rng.OneIn(30)) ? names[rng.Below(names.size())] : MakeName(rng);
    // Repeats are stored too, so a name already used twice is twice as likely to be picked again.
    names.push_back(name);

    // Most descriptions fit on one screen line; a quarter are long and get wrapped.
    const size_t descLength = rng.OneIn(4) ? rng.Between(71, 200) : rng.Between(20, 60);
    // 0..11 name, 12 space, 13..20 size, 21..22 spaces, 23..30 date, 31 space, 32.. description
    w.Bytes(name.data(), name.size());
    w.Str(" ");
    w.Str(MakeSize(rng));
    w.Str("  ");
    w.Str(MakeDate(rng));
    w.Str(" ");
    w.Str(MakeText(rng, descLength));
    w.EndLine();

    if (rng.OneIn(5)) {
      const uint64_t more = rng.Between(1, 2);
      for (uint64_t k = 0; k < more; ++k) {
        w.Str("\x02");
        w.Str(MakeText(rng, rng.Between(20, 70)));
        w.EndLine();
      }
    }
  }
}

}  // namespace bench
