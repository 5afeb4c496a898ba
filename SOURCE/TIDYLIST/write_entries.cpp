#include "write_entries.h"

namespace tidylist {

void WriteEntries(const EntryTable& table, dos::TextWriter& out) {
  // After a sort the lines are visited in no order of their own: ask for the
  // lines a few entries ahead so that the memory is there when they are written.
  constexpr size_t kAhead = 16;
  const size_t count = table.file.size();
  for (size_t n = 0; n < count; ++n) {
    if (n + kAhead < count) {
      const uint8_t* ahead = table.line(table.at(n + kAhead));
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    const Entry& e = table.at(n);
    out.WriteLine(table.line(e), e.lineLength);
    const LineSpan* c = table.continuations.data() + e.firstContinuation;
    for (uint32_t k = 0; k < e.continuationCount; ++k) out.WriteLine(table.text.data() + c[k].offset, c[k].length);
  }
}

void WriteNewList(const EntryTable& table, dos::TextWriter& out) {
  for (const LineSpan& s : table.passThrough) out.WriteLine(table.text.data() + s.offset, s.length);
  WriteEntries(table, out);
  if (!table.afterEof.empty()) {
    // DOS programs still see exactly the lines they saw; nothing is lost.
    out.WriteRaw(&dos::kEndOfFile, 1);
    out.WriteRaw(table.afterEof.data(), table.afterEof.size());
  }
}

}  // namespace tidylist
