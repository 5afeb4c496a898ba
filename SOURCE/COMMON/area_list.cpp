/*
 * Turns the raw bytes of a list into its text-mode form and an index of the file names in it.
 * AreaListOf settles the text first, then TakeNames walks its lines and stores views into it.
 */
#include "area_list.h"

#include <cstring>
#include <utility>

#include "entry_layout.h"
#include "line_class.h"
#include "lines.h"
#include "text_mode.h"

namespace common {

std::string_view NameField(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::string_view field = line.substr(0, layout::kNameBytes);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

void TakeNames(AreaList& list) {
  list.named.clear();
  list.entries = 0;
  const char* base = reinterpret_cast<const char*>(list.text.data());
  uint64_t number = 0;
  ForEachLine(list.text.data(), list.text.size(), [&](uint64_t pos, uint64_t length) {
    const char* line = base + pos;
    // Counted before the filter, so skipped lines keep later numbers physical.
    ++number;
    // Only entry lines name files, by the rule by which TIDYLIST files them.
    if (ClassOf(static_cast<uint8_t>(line[0])) != LineClass::Entry) return;
    ++list.entries;
    const std::string_view name = NameField(std::string_view(line, static_cast<size_t>(length)));
    // A blank name field still counts in entries, so entries may exceed named.size().
    if (!name.empty()) list.named.push_back(ListedName{number, name});
  });
}

AreaList AreaListOf(Bytes raw) {
  AreaList list;
  list.text = std::move(raw);
  Bytes& text = list.text;
  if (const void* eof = text.empty() ? nullptr : std::memchr(text.data(), platform::kEndOfFile, text.size()))
    text.resize(static_cast<size_t>(static_cast<const uint8_t*>(eof) - text.data()));
  text.resize(platform::DropCrs(text.data(), text.size()));
  // Must come last: names point into text, and resizing or dropping CRs afterwards would leave
  // them wrong.
  TakeNames(list);
  return list;
}

}  // namespace common
