// What TIDYLIST, run without options, would do to a list's lines that its
// sysop probably does not want: headings taken for entries, size fields that
// get their comma in the wrong place, entries without a date while the area
// sorts by date, lines cut at 256 bytes, text behind the end-of-file mark,
// continuation lines that belong to no entry, lines moved to the top, empty
// lines dropped. Pure: the list's bytes in, the findings out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listchk {

enum class LineTag { Heading, Size, Date, Cut, AfterEof, Orphan, Moved, Empty };

struct LineFinding {
  LineTag tag;
  uint64_t line;       // 1-based physical line, as text-mode reading gives them
  std::string detail;  // "(line 12: ...)": one line, ASCII only
};

// `text`: the list as DOS text mode reads it (every CR dropped, ending before
// the first 0x1A). `afterEof`: the raw bytes after that first 0x1A, empty when
// the list has none. `byDate`: TIDYLIST sorts this area by date.
//
// One line gets at most one of HEADING, CUT, SIZE and DATE, in that order of
// precedence, and none of them when its name field is blank (NO-NAME says
// so). MOVED and EMPTY are one finding per list, at the first such line.
// The findings come in line order; AFTER-EOF, at the line of the mark, last.
std::vector<LineFinding> FindLineFindings(std::string_view text, std::string_view afterEof, bool byDate);

// What follows the first 0x1A of `raw` (empty when it holds none).
std::string_view AfterFirstEof(std::string_view raw);

}  // namespace listchk
