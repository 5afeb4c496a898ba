#include "new_entry.h"

#include <array>
#include <vector>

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
void AppendTidied(std::string& out, std::string& line, bool entry) {
  line.push_back('\n');
  std::vector<uint8_t> bytes(line.begin(), line.end());
  uint64_t length = bytes.size();
  if (entry) common::ReformatEntryLine(bytes.data(), length);
  common::CapitalizeLine(bytes.data(), length, entry ? kEntryCapitalize : 0);
  // The tidying keeps the line feed at the end: drop it for the CR LF.
  out.append(reinterpret_cast<const char*>(bytes.data()), length - 1);
  out.append("\r\n");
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

std::string FormatEntry(std::string_view name, uint64_t size, Date date,
                        const std::vector<std::string>& description) {
  if (!IsDosName(name) || size > kLargestSize) return {};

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
  // Offsets 31 and 32 blank, the description from 33.
  const std::string_view first = description.empty() ? kNoDescription : std::string_view(description[0]);
  if (!first.empty()) {
    line.append("  ");
    AppendText(line, first);
  }

  std::string out;
  AppendTidied(out, line, true);
  for (size_t k = 1; k < description.size(); ++k) {
    std::string more{kBreak, ' '};
    AppendText(more, description[k]);
    AppendTidied(out, more, false);
  }
  return out;
}

}  // namespace listadd
