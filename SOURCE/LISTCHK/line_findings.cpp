#include "line_findings.h"

#include <algorithm>
#include <cstring>

#include "entry_layout.h"
#include "line_class.h"
#include "lines.h"
#include "text_mode.h"
#include "list_names.h"

namespace listchk {
namespace {

// The offsets of an entry line as TIDYLIST's tidying uses them.
constexpr size_t kDropped = common::layout::kDropped;          // the separator step drops it
constexpr size_t kSeparator = common::layout::kSeparator;      // where the comma goes
constexpr size_t kSizeEnd = common::layout::kSizeEnd - 1;      // last byte of the size field
constexpr size_t kMinContent = common::layout::kMinReformat;   // a shorter line is not reformatted
constexpr size_t kCutAt = common::layout::kCutOffset;          // a longer line keeps this many bytes
constexpr size_t kDateAt = common::layout::kDateBegin;         // MM/DD/YY at 23 to 30
constexpr size_t kDateEnd = common::layout::kDateBegin + common::layout::kDateBytes;

constexpr uint8_t kEndOfFile = platform::kEndOfFile;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsBlank(uint8_t c) { return c == ' '; }
// The bytes that separate words, as TIDYLIST's wrapping sees them.
bool IsSpace(uint8_t c) { return (c >= 0x09 && c <= 0x0D) || c == ' '; }

// Bytes as a detail may show them: printable ASCII as is, anything else as "?".
void AppendShown(std::string& out, const uint8_t* p, size_t n) {
  for (size_t k = 0; k < n; ++k) out.push_back(p[k] >= 0x20 && p[k] <= 0x7E ? static_cast<char>(p[k]) : '?');
}

std::string Quoted(const uint8_t* p, size_t n) {
  std::string out = "\"";
  AppendShown(out, p, n);
  out += "\"";
  return out;
}

// One entry line, without its line feed.
struct EntryLine {
  const uint8_t* p;
  size_t n;

  uint8_t at(size_t k) const { return p[k]; }

  bool CommaAt17() const { return n > kSeparator && p[kSeparator] == ','; }
  // TIDYLIST reformats it: cut, separator step, wrapping (the last two only
  // when byte 13 is blank).
  bool Reformatted() const { return n >= kMinContent && !CommaAt17(); }

  // Blanks, then at least one digit up to offset 20, and no digit after it.
  bool RightAlignedSize() const {
    if (n <= kSizeEnd) return false;
    size_t k = kDropped;
    while (k <= kSizeEnd && IsBlank(p[k])) ++k;
    if (k > kSizeEnd) return false;
    while (k <= kSizeEnd && IsDigit(p[k])) ++k;
    return k > kSizeEnd && (n == kSizeEnd + 1 || !IsDigit(p[kSizeEnd + 1]));
  }
  // Bytes 14 to 20, as far as the line has them, are blanks.
  bool BlankAfter13() const {
    for (size_t k = kDropped + 1; k <= kSizeEnd && k < n; ++k)
      if (!IsBlank(p[k])) return false;
    return true;
  }
  bool HasSizeField() const { return CommaAt17() || RightAlignedSize(); }

  bool DateForm() const {
    if (n < kDateEnd) return false;
    const uint8_t* d = p + kDateAt;
    return IsDigit(d[0]) && IsDigit(d[1]) && d[2] == '/' && IsDigit(d[3]) && IsDigit(d[4]) && d[5] == '/' &&
           IsDigit(d[6]) && IsDigit(d[7]);
  }
  bool ValidDate() const {
    if (!DateForm()) return false;
    const uint8_t* d = p + kDateAt;
    const int month = (d[0] - '0') * 10 + (d[1] - '0');
    const int day = (d[3] - '0') * 10 + (d[4] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
  }
};

// Up to three line numbers of a kind, and how many there are in all.
struct LineGroup {
  uint64_t first[3] = {};
  uint64_t count = 0;
  void Add(uint64_t line) {
    if (count < 3) first[count] = line;
    ++count;
  }
  // "line 12", "lines 12, 40", "lines 12, 40, 41 and 3 more"
  std::string Numbers() const {
    std::string out = count == 1 ? "line " : "lines ";
    for (uint64_t k = 0; k < count && k < 3; ++k) {
      if (k > 0) out += ", ";
      out += std::to_string(first[k]);
    }
    if (count > 3) out += " and " + std::to_string(count - 3) + " more";
    return out;
  }
  // The detail of the one finding for the whole group: "(lines 12, 40: what ...)".
  // Built by appending: a literal in front of the numbers makes GCC's
  // optimizer warn of an overlapping copy that is not there.
  std::string Detail(const char* one, const char* many, const char* rest) const {
    std::string out(1, '(');
    out += Numbers();
    out += count == 1 ? one : many;
    out += rest;
    out += ')';
    return out;
  }
};

std::string LineLabel(uint64_t line) { return "(line " + std::to_string(line) + ": "; }

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The first three words of the bytes a cut loses, each shown at most 20 bytes long.
std::string FirstWords(const uint8_t* p, size_t n) {
  constexpr size_t kWordShown = 20;
  std::string out;
  size_t k = 0;
  for (int word = 0; word < 3; ++word) {
    while (k < n && IsSpace(p[k])) ++k;
    if (k == n) break;
    size_t end = k;
    while (end < n && !IsSpace(p[end])) ++end;
    if (word > 0) out.push_back(' ');
    AppendShown(out, p + k, std::min(end - k, kWordShown));
    if (end - k > kWordShown) out += "...";
    k = end;
  }
  return out;
}

std::string HeadingDetail(const EntryLine& e, uint64_t line, bool atTop) {
  std::string what;
  if (!e.Reformatted()) {
    what = "it stays as it is (shorter than 18 bytes)";
  } else {
    if (e.n > kCutAt) what = "it is cut to 256 bytes, ";
    what += IsBlank(e.at(kDropped)) ? "it gets a comma at offset 17" : "it gets no comma (byte 13 is not blank)";
  }
  std::string out = LineLabel(line) +
                    "no size at offsets 13 to 20 and no date at 23 to 30, yet TIDYLIST takes it for an entry: " +
                    what + " and is sorted among the entries; ";
  if (atTop)
    out += "to keep it at the top as it is, begin it with a pass-through byte such as a box-drawing byte or a tab)";
  else
    out += "a heading between entries cannot keep its place: begun with a box-drawing byte or a tab, it moves to "
           "the top of the list)";
  return out;
}

std::string CutDetail(const EntryLine& e, uint64_t line) {
  const size_t lost = e.n - kCutAt;
  return LineLabel(line) + Plural(lost, "byte", "bytes") + " past the first 256 are cut off by TIDYLIST, from \"" +
         FirstWords(e.p + kCutAt, lost) + "\"; put them on continuation lines (first byte 0x02) below it)";
}

std::string SizeDetail(const EntryLine& e, uint64_t line) {
  const size_t fieldEnd = std::min(e.n, kSizeEnd + 1);
  const std::string field = Quoted(e.p + kDropped, fieldEnd - kDropped);
  if (!IsBlank(e.at(kDropped)))
    return LineLabel(line) + "the size field " + field +
           " does not begin with a blank at offset 13: TIDYLIST leaves this line without a comma in its size and "
           "does not wrap it; a size of at most 7 digits ending at offset 20 gets its comma)";
  // The separator step: bytes 14 to 17 move to 13 to 16, the comma goes to 17.
  uint8_t after[kSizeEnd + 1 - kDropped];
  std::memcpy(after, e.p + kDropped + 1, kSeparator - kDropped);
  after[kSeparator - kDropped] = ',';
  std::memcpy(after + (kSeparator - kDropped) + 1, e.p + kSeparator + 1, fieldEnd - (kSeparator + 1));
  return LineLabel(line) + "the size field " + field + " becomes " + Quoted(after, fieldEnd - kDropped) +
         ": TIDYLIST puts its comma at offset 17 whatever the digits; right-align the size to end at offset 20)";
}

std::string DateDetail(const EntryLine& e, uint64_t line) {
  std::string what;
  if (e.n < kDateEnd)
    what = "the line ends before offset 31, so it has no date";
  else if (e.DateForm())
    what = Quoted(e.p + kDateAt, kDateEnd - kDateAt) + " at offsets 23 to 30 is no date (month 01 to 12, day 01 to 31)";
  else
    what = Quoted(e.p + kDateAt, kDateEnd - kDateAt) + " at offsets 23 to 30 is no date MM/DD/YY";
  return LineLabel(line) + what +
         ": sorting by date, TIDYLIST places this entry by whatever bytes stand there; write its date there as "
         "MM/DD/YY)";
}

// The lines behind the mark that hold anything but line ends and further marks.
uint64_t LinesWithText(std::string_view bytes) {
  uint64_t lines = 0;
  bool text = false;
  for (const char ch : bytes) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == '\n') {
      if (text) ++lines;
      text = false;
    } else if (c != '\r' && c != kEndOfFile) {
      text = true;
    }
  }
  return lines + (text ? 1 : 0);
}

}  // namespace

std::string_view AfterFirstEof(std::string_view raw) {
  const size_t at = raw.find(static_cast<char>(kEndOfFile));
  return at == std::string_view::npos ? std::string_view() : raw.substr(at + 1);
}

std::vector<LineFinding> FindLineFindings(std::string_view text, std::string_view afterEof, bool byDate) {
  std::vector<LineFinding> out;
  LineGroup moved, empty;
  bool anyEntry = false;   // an entry line above: continuation lines belong to it, pass-through lines move
  bool realEntry = false;  // an entry line above that is neither a heading nor nameless

  const uint8_t* const base = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  uint64_t number = 0;
  common::ForEachLine(base, size, [&](uint64_t pos, uint64_t length) {
    const uint8_t* line = base + pos;
    const size_t content = static_cast<size_t>(line[length - 1] == '\n' ? length - 1 : length);
    ++number;

    switch (common::ClassOf(line[0])) {
      case common::LineClass::Entry: {
        anyEntry = true;
        const EntryLine e{line, content};
        if (NameField(std::string_view(reinterpret_cast<const char*>(line), content)).empty()) break;
        if (!e.DateForm() && !e.HasSizeField()) {
          out.push_back({LineTag::Heading, number, HeadingDetail(e, number, !realEntry)});
          break;
        }
        realEntry = true;
        if (e.Reformatted() && e.n > kCutAt)
          out.push_back({LineTag::Cut, number, CutDetail(e, number)});
        else if (e.Reformatted() && (!IsBlank(e.at(kDropped)) || !(e.BlankAfter13() || e.RightAlignedSize())))
          out.push_back({LineTag::Size, number, SizeDetail(e, number)});
        else if (byDate && !e.ValidDate())
          out.push_back({LineTag::Date, number, DateDetail(e, number)});
        break;
      }
      case common::LineClass::Continuation:
        if (!anyEntry)
          out.push_back({LineTag::Orphan, number,
                         LineLabel(number) +
                             "a continuation line (first byte 0x02) above the first entry line belongs to no "
                             "entry: TIDYLIST leaves it at the top, apart from the entries; put it below the "
                             "entry it describes)"});
        break;
      case common::LineClass::Empty:
        empty.Add(number);
        break;
      case common::LineClass::PassThrough:
        if (anyEntry) moved.Add(number);
        break;
    }
  });

  // The list-wide findings stand at their first line, after that line's own.
  auto insert = [&out](LineFinding f) {
    const auto at = std::upper_bound(out.begin(), out.end(), f.line,
                                     [](uint64_t line, const LineFinding& g) { return line < g.line; });
    out.insert(at, std::move(f));
  };
  if (moved.count > 0)
    insert({LineTag::Moved, moved.first[0],
            moved.Detail(": a pass-through line below an entry line: TIDYLIST moves it",
                         ": pass-through lines below entry lines: TIDYLIST moves them",
                         " to the top of the list, with /NS too; only at the top can such a line keep its place")});
  if (empty.count > 0)
    insert({LineTag::Empty, empty.first[0],
            empty.Detail(": an empty line: TIDYLIST drops it", ": empty lines: TIDYLIST drops them",
                         "; a line holding only a tab stays, above the first entry only")});

  if (const uint64_t lines = LinesWithText(afterEof); lines > 0) {
    // The mark stands on the line after the last line feed.
    const uint64_t markLine = (size == 0 || base[size - 1] == '\n') ? number + 1 : number;
    out.push_back({LineTag::AfterEof, markLine,
                   LineLabel(markLine) + Plural(lines, "line", "lines") + " after the end-of-file mark 0x1A: TIDYLIST keeps " +
                       (lines == 1 ? "it" : "them") + " behind the mark, unseen by DOS programs; remove the mark to make " +
                       (lines == 1 ? "it" : "them") + " part of the list)"});
  }
  return out;
}

}  // namespace listchk
