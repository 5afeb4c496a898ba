#include "new_entry.h"

#include <algorithm>
#include <array>
#include <vector>

#include "clean_description.h"
#include "dos_name.h"
#include "entry_layout.h"
#include "list_date.h"
#include "tidy.h"

namespace listadd {
namespace {

constexpr size_t kNameField = common::layout::kNameBytes;
constexpr size_t kSizeWidth = common::layout::kSizeEnd - common::layout::kSizeBegin;  // right-aligned
constexpr uint64_t kEntryCapitalize = common::layout::kDescription;  // where TIDYLIST capitalizes an entry line from
constexpr char kBreak = static_cast<char>(common::layout::kBreak);
// The description bytes that an entry line holds before TIDYLIST would cut it.
constexpr size_t kEntryLineRoom = common::layout::kCutOffset - common::layout::kNewDescription;
// Those of a continuation line, behind its break byte and blank.
constexpr size_t kContinuationRoom = kLineWidth - 2;

constexpr std::array<bool, 256> MakeNameBytes() {
  std::array<bool, 256> t{};
  for (unsigned b = 'A'; b <= 'Z'; ++b) t[b] = true;
  for (unsigned b = 'a'; b <= 'z'; ++b) t[b] = true;
  for (unsigned b = '0'; b <= '9'; ++b) t[b] = true;
  for (char c : std::string_view("!#$%&'()-@^_`{}~")) t[static_cast<uint8_t>(c)] = true;
  return t;
}
constexpr std::array<bool, 256> kNameBytes = MakeNameBytes();

bool AllNameBytes(std::string_view part) {
  for (char c : part)
    if (!kNameBytes[static_cast<uint8_t>(c)]) return false;
  return true;
}

void AppendTwoDigits(std::string& out, int value) {
  const int v = ((value % 100) + 100) % 100;
  out.push_back(static_cast<char>('0' + v / 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

// Lines are expected cleaned; a line end, 0x1A or other control byte left in
// one would break the list apart, so it becomes a blank here as well.
void AppendText(std::string& out, std::string_view text) {
  for (char c : text) {
    const uint8_t b = static_cast<uint8_t>(c);
    out.push_back((b < 0x20 && b != 0x09) || b == 0x7F ? ' ' : c);
  }
}

// The line (ending in LF, as TIDYLIST holds a line) as TIDYLIST's tidying
// leaves it, appended with CR LF.
void AppendTidied(std::string& out, std::string& line, bool entry, bool capitalize) {
  line.push_back('\n');
  std::vector<uint8_t> bytes(line.begin(), line.end());
  uint64_t length = bytes.size();
  if (entry) common::ReformatEntryLine(bytes.data(), length);
  if (capitalize) common::CapitalizeLine(bytes.data(), length, entry ? kEntryCapitalize : 0);
  // The tidying keeps the line feed at the end: drop it for the CR LF.
  out.append(reinterpret_cast<const char*>(bytes.data()), length - 1);
  out.append("\r\n");
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where `text`, longer than `room`, is broken: the last blank at or before
// offset `room` with text in front of it, else `room` itself. `head` is what
// stays, its trailing blanks gone; `rest` follows the blanks at the break.
void BreakAt(std::string_view text, size_t room, std::string_view& head, std::string_view& rest) {
  for (size_t at = room; at > 0; --at) {
    if (!IsBlank(text[at])) continue;
    size_t end = at;
    while (end > 0 && IsBlank(text[end - 1])) --end;
    if (end == 0) break;  // only blanks in front of it
    size_t next = at;
    while (next < text.size() && IsBlank(text[next])) ++next;
    head = text.substr(0, end);
    rest = text.substr(next);
    return;
  }
  head = text.substr(0, room);
  rest = text.substr(room);
}

// One description line as continuation texts of at most kContinuationRoom bytes.
void AppendPieces(std::vector<std::string_view>& pieces, std::string_view text) {
  while (text.size() > kContinuationRoom) {
    std::string_view head, rest;
    BreakAt(text, kContinuationRoom, head, rest);
    pieces.push_back(head);
    text = rest;
    if (text.empty()) return;
  }
  pieces.push_back(text);
}

}  // namespace

bool IsDosName(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8 || !AllNameBytes(base)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view ext = name.substr(dot + 1);
  return !ext.empty() && ext.size() <= 3 && AllNameBytes(ext);  // a second dot is no name byte
}

FittedDate FitDate(Date date) {
  if (date.year < common::kFirstListYear) return {{common::kFirstListYear, 1, 1}, DateFit::BeforeRange};
  if (date.year > common::kLastListYear) return {{common::kLastListYear, 12, 31}, DateFit::AfterRange};
  return {date, DateFit::Fits};
}

NewEntry FormatEntry(std::string_view name, uint64_t size, Date date, const std::vector<std::string>& description,
                     bool capitalize) {
  NewEntry entry;
  if (!IsDosName(name) || size > kLargestSize) return entry;

  std::string line;
  for (char c : name) line.push_back(static_cast<char>(platform::UpperAZ(static_cast<uint8_t>(c))));
  line.append(kNameField - name.size(), ' ');
  line.push_back(' ');
  const std::string digits = std::to_string(size);
  line.append(kSizeWidth - digits.size(), ' ');
  line.append(digits);
  line.append("  ");
  const Date shown = FitDate(date).date;
  AppendTwoDigits(line, shown.month);
  line.push_back('/');
  AppendTwoDigits(line, shown.day);
  line.push_back('/');
  AppendTwoDigits(line, shown.year);

  // The first line on the entry line, as far as it fits; the rest and every
  // further line in continuation lines.
  std::string_view first = description.empty() ? kNoDescription : std::string_view(description[0]);
  std::vector<std::string_view> pieces;
  if (first.size() > kEntryLineRoom) {
    std::string_view rest;
    BreakAt(first, kEntryLineRoom, first, rest);
    if (!rest.empty()) AppendPieces(pieces, rest);
  }
  for (size_t k = 1; k < description.size(); ++k) AppendPieces(pieces, description[k]);
  // Offsets 31 and 32 blank, the description from 33.
  if (!first.empty()) {
    line.append("  ");
    AppendText(line, first);
  }

  size_t kept = std::min(pieces.size(), kMaxEntryLines - 1);
  for (size_t k = kept; k < pieces.size() && !entry.textLeftOut; ++k) entry.textLeftOut = !pieces[k].empty();
  while (entry.textLeftOut && kept > 0 && pieces[kept - 1].empty()) --kept;  // no empty line last

  AppendTidied(entry.lines, line, true, capitalize);
  for (size_t k = 0; k < kept; ++k) {
    std::string more{kBreak, ' '};
    AppendText(more, pieces[k]);
    AppendTidied(entry.lines, more, false, capitalize);
  }
  return entry;
}

}  // namespace listadd
