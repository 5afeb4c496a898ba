/*
 * Sums up an area's finished entries, reports them and builds the new list in memory, writing no
 * file itself. CollectEntries has to run before Report, which prints the counts it gathers.
 */
#include "new_list.h"

#include <cstring>

#include "messages.h"
#include "say.h"
#include "text_mode.h"

namespace listadd {

using common::Fill;
using common::Say;

// Adds to the totals without clearing them, so it may run only once for each Additions.
void CollectEntries(Additions& additions) {
  for (const Candidate& c : additions.candidates) {
    if (c.recent) ++additions.recent;
    if (c.entry.empty()) continue;
    additions.entries += c.entry;
    ++additions.count;
  }
}

void Report(platform::Console& console, const Additions& additions, bool write, const std::string& folderPath) {
  Say(console, Fill(write ? text::kAdded : text::kToAdd, additions.count));
  if (!write) {
    // The lines as they would be written, one console line each.
    for (const Candidate& c : additions.candidates) {
      if (c.entry.empty()) continue;
      std::string shown;
      for (char ch : c.entry)
        if (ch != '\r') shown.push_back(ch);
      if (const char* origin = OriginName(c.origin)) shown += Fill(text::kDescriptionFrom, origin);
      Say(console, shown);
    }
  }
  Say(console, additions.notes);
  if (!additions.errors.empty()) console.Error(additions.errors);
  for (const Candidate& c : additions.candidates) {
    Say(console, c.notes);
    if (!c.reason.empty()) console.Error(c.reason);
  }
  // The inner Fill sets the count, the outer one the folder.
  if (additions.recent > 0) Say(console, Fill(Fill(text::kRecent, additions.recent), folderPath));
}

common::Bytes NewListBytes(const common::Bytes& old, const std::string& entries) {
  const void* eof = old.empty() ? nullptr : std::memchr(old.data(), platform::kEndOfFile, old.size());
  const size_t end = eof ? static_cast<size_t>(static_cast<const uint8_t*>(eof) - old.data()) : old.size();
  common::Bytes out;
  out.reserve(old.size() + entries.size() + 2);
  out.insert(out.end(), old.begin(), old.begin() + static_cast<std::ptrdiff_t>(end));
  // The text's last byte as text mode sees it: CRs do not count.
  size_t last = end;
  while (last > 0 && old[last - 1] == platform::kCr) --last;
  // Text ending in "LAST" gets a CR LF first, or the first new entry would run on from it; empty
  // text or text ending in LF gets none.
  if (last > 0 && old[last - 1] != platform::kLf) out.insert(out.end(), {platform::kCr, platform::kLf});
  out.insert(out.end(), entries.begin(), entries.end());
  // The 0x1A and whatever follows it are kept behind the new entries.
  out.insert(out.end(), old.begin() + static_cast<std::ptrdiff_t>(end), old.end());
  return out;
}

}  // namespace listadd
