#include "list_findings.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "entry_layout.h"
#include "line_class.h"
#include "parallel.h"
#include "text_mode.h"

namespace common {
namespace {

// The offsets of an entry line as TIDYLIST's tidying uses them.
constexpr size_t kDropped = layout::kDropped;          // the separator step drops it
constexpr size_t kSeparator = layout::kSeparator;      // where the comma goes
constexpr size_t kSizeEnd = layout::kSizeEnd - 1;      // last byte of the size field
constexpr size_t kMinContent = layout::kMinReformat;   // a shorter line is not reformatted
constexpr size_t kCutAt = layout::kCutOffset;          // a longer line keeps this many bytes
constexpr size_t kDateAt = layout::kDateBegin;         // MM/DD/YY at 23 to 30
constexpr size_t kDateEnd = layout::kDateBegin + layout::kDateBytes;
constexpr size_t kDecidingBytes = kDateEnd + 1;      // no rule looks further into a line, but at its length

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

// One entry line as text mode reads it, without its line feed.
struct EntryLine {
  const uint8_t* p;
  size_t n;

  uint8_t at(size_t k) const { return p[k]; }

  bool CommaAt17() const { return n > kSeparator && p[kSeparator] == ','; }
  // TIDYLIST reformats it: cut, separator step, wrapping (the last two only
  // when byte 13 is blank).
  bool Reformatted() const { return n >= kMinContent && !CommaAt17(); }
  bool GetsComma() const { return Reformatted() && IsBlank(p[kDropped]); }
  size_t CutBytes() const { return Reformatted() && n > kCutAt ? n - kCutAt : 0; }

  bool BlankName() const {
    const size_t field = std::min(n, layout::kNameBytes);
    for (size_t k = 0; k < field; ++k)
      if (!IsBlank(p[k])) return false;
    return true;
  }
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
  // The lines of a later stretch, whose line numbers count from `offset`.
  void Join(const LineGroup& later, uint64_t offset) {
    for (uint64_t k = 0; k < later.count && k < 3 && count + k < 3; ++k) first[count + k] = later.first[k] + offset;
    count += later.count;
  }
  // "lines 12, 40", "lines 12, 40, 41 and 3 more"; empty for one line.
  std::string Numbers() const {
    if (count < 2) return {};
    std::string out = "lines ";
    for (uint64_t k = 0; k < count && k < 3; ++k) {
      if (k > 0) out += ", ";
      out += std::to_string(first[k]);
    }
    if (count > 3) out += " and " + std::to_string(count - 3) + " more";
    return out;
  }
};

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The first words of the bytes a cut loses, at most about 24 bytes of them.
std::string FirstWords(const uint8_t* p, size_t n) {
  constexpr size_t kShown = 24;
  std::string out;
  size_t k = 0;
  while (k < n && IsSpace(p[k])) ++k;
  while (k < n && out.size() < kShown) {
    size_t end = k;
    while (end < n && !IsSpace(p[end])) ++end;
    if (!out.empty()) out.push_back(' ');
    const size_t room = kShown - std::min(kShown, out.size());
    AppendShown(out, p + k, std::min(end - k, room));
    if (end - k > room) {
      out += "...";
      break;
    }
    k = end;
    while (k < n && IsSpace(p[k])) ++k;
  }
  return out;
}

// Whether TIDYLIST does anything to a line that it takes for an entry
// although it is none, and what: "12 bytes cut, comma at offset 17, sorted
// among the entries".
bool Touches(size_t cut, bool comma, const TidyRun& run) { return run.sort || (run.reformat && (cut > 0 || comma)); }
std::string WhatTidylistDoes(size_t cut, bool comma, const TidyRun& run) {
  std::string out;
  auto part = [&out](const std::string& text) {
    if (!out.empty()) out += ", ";
    out += text;
  };
  if (run.reformat && cut > 0) part(Plural(cut, "byte", "bytes") + " cut");
  if (run.reformat && comma) part("comma at offset 17");
  if (run.sort) part("sorted among the entries");
  return out;
}

std::string CutDetail(const EntryLine& e) {
  const size_t lost = e.n - kCutAt;
  return Plural(lost, "byte", "bytes") + " past the first 256 cut off, from \"" + FirstWords(e.p + kCutAt, lost) +
         "\"";
}

std::string SizeDetail(const EntryLine& e) {
  const size_t fieldEnd = std::min(e.n, kSizeEnd + 1);
  const std::string field = Quoted(e.p + kDropped, fieldEnd - kDropped);
  if (!IsBlank(e.at(kDropped))) return "size field " + field + " begins at offset 13: no comma, no wrapping";
  // The separator step: bytes 14 to 17 move to 13 to 16, the comma goes to 17.
  uint8_t after[kSizeEnd + 1 - kDropped];
  std::memcpy(after, e.p + kDropped + 1, kSeparator - kDropped);
  after[kSeparator - kDropped] = ',';
  std::memcpy(after + (kSeparator - kDropped) + 1, e.p + kSeparator + 1, fieldEnd - (kSeparator + 1));
  return "size field " + field + " becomes " + Quoted(after, fieldEnd - kDropped) +
         "; right-align it to end at offset 20";
}

std::string DateDetail(const EntryLine& e) {
  if (e.n < kDateEnd) return "ends before offset 31, so no date: sorted by whatever bytes stand there";
  const std::string field = Quoted(e.p + kDateAt, kDateEnd - kDateAt);
  if (e.DateForm()) return field + " at offsets 23 to 30 is no valid date: sorted by these bytes";
  return field + " at offsets 23 to 30 is no date MM/DD/YY: sorted by these bytes";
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
    } else if (c != '\r' && c != platform::kEndOfFile) {
      text = true;
    }
  }
  return lines + (text ? 1 : 0);
}

// A nameless entry line, kept small: a list in another format has thousands.
struct NoNameLine {
  uint64_t line;
  size_t cut;
  bool comma;
};

}  // namespace

std::string_view AfterFirstEof(std::string_view raw) {
  const size_t at = raw.find(static_cast<char>(platform::kEndOfFile));
  return at == std::string_view::npos ? std::string_view() : raw.substr(at + 1);
}

namespace {

// Whether a finding of the kind damages the list; SIZE does only where the
// comma goes into the field.
bool DamagingTag(ListTag tag) {
  switch (tag) {
    case ListTag::NoName:
    case ListTag::Heading:
    case ListTag::Cut:
    case ListTag::Size:
    case ListTag::Moved:
    case ListTag::Format:
      return true;
    case ListTag::Date:
    case ListTag::AfterEof:
    case ListTag::Orphan:
    case ListTag::Empty:
      break;
  }
  return false;
}

}  // namespace

namespace {

// One stretch of whole lines of the list, looked at on its own: the
// findings that depend only on the line, with line numbers counted within
// the stretch, and what the stretches before it decide about the rest.
struct PartScan {
  uint64_t lines = 0;           // as text mode reads them
  bool endsInLineFeed = true;   // its last line has one (or it has none)
  uint64_t firstEntry = 0;      // the line of its first entry line; 0 for none
  uint64_t firstNamed = 0;      // the line of its first entry line with a name; 0 for none
  uint64_t linesAfterNamed = 0, noNamesAfterNamed = 0;
  std::vector<ListFinding> found;  // in line order; ORPHAN only before its first entry
  std::vector<NoNameLine> noNames;
  LineGroup movedBefore, movedAfter;  // pass-through lines before and after its first entry
  LineGroup empty;
};

void ScanPart(const uint8_t* raw, size_t pos, size_t end, const TidyRun& run, bool full, PartScan& part) {
  Bytes crless;  // a line with a CR inside it, as text mode reads it
  uint64_t number = 0;
  while (pos < end) {
    const void* lf = std::memchr(raw + pos, '\n', end - pos);
    const size_t lineEnd = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - raw) : end;
    size_t bodyEnd = lineEnd;
    while (bodyEnd > pos && raw[bodyEnd - 1] == platform::kCr) --bodyEnd;
    const uint8_t* p = raw + pos;
    size_t n = bodyEnd - pos;
    pos = lf ? lineEnd + 1 : end;
    // A CR within the line shifts the bytes behind it. Only the first bytes
    // decide a line's findings, and its length only past 256 bytes: a CR
    // further on in a shorter line leaves it at least as long as they are.
    const size_t head = std::min(n, kDecidingBytes);
    if (std::memchr(p, platform::kCr, n > kCutAt ? n : head)) {
      crless.assign(p, p + n);
      n = platform::DropCrs(crless.data(), n);
      p = crless.data();
    }
    if (n == 0 && !lf) break;  // CRs only: nothing that text mode reads
    ++number;
    part.endsInLineFeed = lf != nullptr;
    if (part.firstNamed > 0) ++part.linesAfterNamed;

    switch (ClassOf(n > 0 ? p[0] : platform::kLf)) {
      case LineClass::Entry: {
        if (part.firstEntry == 0) part.firstEntry = number;
        const EntryLine e{p, n};
        if (e.BlankName()) {
          part.noNames.push_back({number, e.CutBytes(), e.GetsComma()});
          if (part.firstNamed > 0) ++part.noNamesAfterNamed;
          break;
        }
        if (part.firstNamed == 0) part.firstNamed = number;
        if (!e.DateForm() && !e.HasSizeField()) {
          // Taken for an entry although it is none: a heading.
          if (Touches(e.CutBytes(), e.GetsComma(), run))
            part.found.push_back({ListTag::Heading, number,
                                  full ? "no size or date, yet an entry: " +
                                             WhatTidylistDoes(e.CutBytes(), e.GetsComma(), run)
                                       : std::string(),
                                  {}});
          break;
        }
        if (run.reformat && e.CutBytes() > 0)
          part.found.push_back({ListTag::Cut, number, full ? CutDetail(e) : std::string(), {}});
        else if (run.reformat && e.Reformatted() &&
                 (!IsBlank(e.at(kDropped)) || !(e.BlankAfter13() || e.RightAlignedSize()))) {
          part.found.push_back({ListTag::Size, number, full ? SizeDetail(e) : std::string(), {}});
          // Byte 13 not blank: the line gets no comma and is left as it is.
          part.found.back().damages = IsBlank(e.at(kDropped));
        } else if (run.sort && run.byDate && !e.ValidDate())
          part.found.push_back({ListTag::Date, number, full ? DateDetail(e) : std::string(), {}});
        break;
      }
      case LineClass::Continuation:
        // An orphan unless an earlier stretch has an entry line.
        if (part.firstEntry == 0)
          part.found.push_back(
              {ListTag::Orphan, number,
               full ? "a continuation line above the first entry: it stays at the top, apart from the entries"
                    : std::string(),
               {}});
        break;
      case LineClass::Empty:
        part.empty.Add(number);
        break;
      case LineClass::PassThrough:
        (part.firstEntry == 0 ? part.movedBefore : part.movedAfter).Add(number);
        break;
    }
  }
  part.lines = number;
}

}  // namespace

std::vector<ListFinding> FindListFindings(std::string_view rawList, const TidyRun& run, Details details,
                                          WorkPool* pool, uint64_t partBytes) {
  const bool full = details == Details::Full;
  // DOS text mode ends the list at its first 0x1A and drops every CR; the
  // line feeds, and so the line numbers, stay where they are.
  const uint8_t* const raw = reinterpret_cast<const uint8_t*>(rawList.data());
  const size_t size = rawList.size();
  const size_t count =
      pool && size >= 2 * partBytes ? static_cast<size_t>(std::min<uint64_t>(size / partBytes, 256)) : 1;
  std::vector<size_t> marks(count, std::string_view::npos);
  ForEachPart(pool, count, [&](size_t k) {
    const size_t begin = size * k / count, end = size * (k + 1) / count;
    marks[k] = rawList.substr(begin, end - begin).find(static_cast<char>(platform::kEndOfFile));
    if (marks[k] != std::string_view::npos) marks[k] += begin;
  });
  const size_t eof = *std::min_element(marks.begin(), marks.end());
  const size_t end = eof == std::string_view::npos ? size : eof;

  // Stretches of whole lines: each boundary moved to behind the next line feed.
  std::vector<size_t> bounds(count + 1, end);
  bounds[0] = 0;
  for (size_t k = 1; k < count; ++k) {
    size_t at = std::max(bounds[k - 1], end * k / count);
    if (at > 0 && at < end && raw[at - 1] != '\n') {
      const void* lf = std::memchr(raw + at, '\n', end - at);
      at = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - raw) + 1 : end;
    }
    bounds[k] = at;
  }
  std::vector<PartScan> parts(count);
  ForEachPart(pool, count, [&](size_t k) { ScanPart(raw, bounds[k], bounds[k + 1], run, full, parts[k]); });

  // The stretches joined in order, their line numbers counted from the
  // list's start. What an earlier stretch holds decides the orphans, the
  // moved lines before a stretch's first entry, and where another format's
  // lines are counted from.
  std::vector<ListFinding> out;
  std::vector<NoNameLine> noNames;
  LineGroup moved, empty;
  bool anyEntry = false, named = false;
  uint64_t offset = 0, linesAfterNamed = 0, noNamesAfterNamed = 0;
  bool endsInLineFeed = true;
  for (PartScan& part : parts) {
    for (ListFinding& f : part.found) {
      if (f.tag == ListTag::Orphan && anyEntry) continue;
      f.line += offset;
      if (f.tag != ListTag::Size) f.damages = DamagingTag(f.tag);
      out.push_back(std::move(f));
    }
    for (const NoNameLine& nn : part.noNames) noNames.push_back({nn.line + offset, nn.cut, nn.comma});
    if (anyEntry) moved.Join(part.movedBefore, offset);
    moved.Join(part.movedAfter, offset);
    empty.Join(part.empty, offset);
    if (named) {
      linesAfterNamed += part.lines;
      noNamesAfterNamed += part.noNames.size();
    } else if (part.firstNamed > 0) {
      named = true;
      linesAfterNamed = part.linesAfterNamed;
      noNamesAfterNamed = part.noNamesAfterNamed;
    }
    anyEntry = anyEntry || part.firstEntry > 0;
    if (part.lines > 0) endsInLineFeed = part.endsInLineFeed;
    offset += part.lines;
    std::vector<ListFinding>().swap(part.found);
    std::vector<NoNameLine>().swap(part.noNames);
  }
  const uint64_t number = offset;

  // Nameless lines stand before the other findings of their line; a list
  // whose lines after the first named entry are mostly nameless has its
  // descriptions on lines of their own, which the sort tears from their files.
  std::vector<ListFinding> lineWide;
  const bool otherFormat = run.sort && !noNames.empty() && 2 * noNamesAfterNamed > linesAfterNamed;
  if (otherFormat) {
    lineWide.push_back({ListTag::Format, noNames.front().line,
                        full ? "not an SFFILES.BBS list: its descriptions are indented lines, which TIDYLIST would "
                               "separate from their files"
                             : std::string(),
                        {}});
  } else if (!noNames.empty()) {
    std::vector<ListFinding> merged;
    merged.reserve(out.size() + noNames.size());
    size_t f = 0;
    for (const NoNameLine& nn : noNames) {
      while (f < out.size() && out[f].line < nn.line) merged.push_back(std::move(out[f++]));
      if (!Touches(nn.cut, nn.comma, run)) continue;
      merged.push_back({ListTag::NoName, nn.line,
                        full ? "an entry without a name: " + WhatTidylistDoes(nn.cut, nn.comma, run) : std::string(),
                        {}});
      merged.back().damages = true;
    }
    while (f < out.size()) merged.push_back(std::move(out[f++]));
    out.swap(merged);
  }

  // The list-wide findings stand at their first line, after that line's own.
  if (moved.count > 0)
    lineWide.push_back({ListTag::Moved, moved.first[0],
                        full ? (moved.count == 1 ? "a pass-through line below an entry: TIDYLIST moves it to the top"
                                                 : "pass-through lines below entries: TIDYLIST moves them to the top")
                             : std::string(),
                        full ? moved.Numbers() : std::string()});
  if (empty.count > 0)
    lineWide.push_back({ListTag::Empty, empty.first[0],
                        full ? (empty.count == 1 ? "an empty line: TIDYLIST drops it" : "empty lines: TIDYLIST drops them")
                             : std::string(),
                        full ? empty.Numbers() : std::string()});
  for (ListFinding& f : lineWide) {
    f.damages = DamagingTag(f.tag);
    const auto at = std::upper_bound(out.begin(), out.end(), f.line,
                                     [](uint64_t line, const ListFinding& g) { return line < g.line; });
    out.insert(at, std::move(f));
  }

  if (eof != std::string_view::npos) {
    if (const uint64_t lines = LinesWithText(rawList.substr(eof + 1)); lines > 0) {
      // The mark stands on the line after the last line feed.
      const uint64_t markLine = endsInLineFeed ? number + 1 : number;
      out.push_back({ListTag::AfterEof, markLine,
                     full ? Plural(lines, "line", "lines") + " after the end-of-file mark 0x1A: kept behind it, unseen "
                                                             "by DOS programs"
                          : std::string(),
                     {}});
    }
  }
  return out;
}

}  // namespace common
