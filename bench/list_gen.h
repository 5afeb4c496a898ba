// Realistic file-area lists for the benchmarks, the same bytes for the same
// seed on every machine (our own generator, no library distributions).
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct ListShape {
  uint64_t entries = 0;
  uint64_t seed = 1;
  bool crlf = true;           // false: the list as text-mode reading leaves it (LF only)
  uint64_t sectionEvery = 0;  // a pass-through section line every so many entries; 0 for none
};

// Appends one list to `out`: a box-drawn header, entry lines with their
// continuation lines, and now and then a section line.
void MakeList(const ListShape& shape, std::vector<uint8_t>& out);

}  // namespace bench
