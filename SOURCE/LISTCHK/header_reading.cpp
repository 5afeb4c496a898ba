#include "header_reading.h"

#include <algorithm>

#include "config_bounds.h"
#include "dos_name.h"

namespace listchk {
namespace {

constexpr int kTidylistBounds[3] = {common::kTitleBound, common::kSysopBound, common::kSortModeBound};
constexpr int kOtherBound = common::kAreaLineBound;  // CLEARSAV's and LISTCHK's, for every line

// What one read with `bound` takes from `pos` on: at most bound - 1 bytes,
// up to and including a line feed.
size_t ReadAt(std::string_view text, size_t pos, int bound) {
  const size_t limit = static_cast<size_t>(bound) - 1;
  size_t n = 0;
  while (pos + n < text.size() && n < limit)
    if (text[pos + n++] == '\n') break;
  return n;
}

uint64_t LineOf(std::string_view text, size_t offset) {
  return 1 + static_cast<uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Where the area lines begin: "at line 4", or within a line.
std::string From(std::string_view text, size_t offset) {
  const std::string line = std::to_string(LineOf(text, offset));
  if (offset == 0 || text[offset - 1] == '\n') return "at line " + line;
  return "in the middle of line " + line;
}

}  // namespace

HeaderReading ReadHeader(std::string_view text) {
  HeaderReading out;
  size_t tidylist = 0;
  size_t pieceAt = std::string_view::npos;  // the first read that ended within a line
  int pieceRead = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t n = ReadAt(text, tidylist, kTidylistBounds[k]);
    if (n == 0) return out;  // TIDYLIST stops: the file ends within its header
    if (k == 2) {
      // Compared whole, as a C string: up to a NUL byte.
      std::string_view sort = text.substr(tidylist, n);
      sort = sort.substr(0, sort.find('\0'));
      out.byDate = platform::EqualIgnoringCaseAZ(sort, "DATE-D\n") || platform::EqualIgnoringCaseAZ(sort, "DATE-A\n");
    }
    if (pieceAt == std::string_view::npos && text[tidylist + n - 1] != '\n') {
      pieceAt = tidylist;
      pieceRead = k;
    }
    tidylist += n;
  }

  size_t others = 0;
  for (int k = 0; k < 3; ++k) others += ReadAt(text, others, kOtherBound);
  if (others == tidylist) return out;

  // Only a read that stopped within a line can make the two differ, and every
  // read before it ended a line: it began line pieceRead + 1.
  out.differs = true;
  const size_t lineFeed = text.find('\n', pieceAt);
  const size_t characters = (lineFeed == std::string_view::npos ? text.size() : lineFeed) - pieceAt;
  const std::string line = std::to_string(pieceRead + 1);
  const std::string most = std::to_string(kTidylistBounds[pieceRead] - 2);
  out.line = static_cast<uint64_t>(pieceRead + 1);
  out.detail = "(line " + line + ": " + std::to_string(characters) + " characters, over " + most +
               ": TIDYLIST's areas begin " + From(text, tidylist) +
               (others == text.size() ? std::string(", the others find none") : ", the others' " + From(text, others)) +
               ")";
  return out;
}

}  // namespace listchk
