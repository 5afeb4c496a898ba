// What a TIDYLIST run would do to a list's lines that its sysop probably
// does not want: headings and nameless lines taken for entries, size fields
// that get their comma in the wrong place, entries without a date while the
// area sorts by date, lines cut at 256 bytes, text behind the end-of-file
// mark, continuation lines that belong to no entry, lines moved to the top,
// empty lines dropped, and a list in another board's format. The one place
// of these rules: LISTCHK reports them, and TIDYLIST can hold back a list
// that a run would damage. Pure: the list's bytes in, the findings out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tuning.h"

namespace common {

// The switches of a TIDYLIST run that change what it does to lines. A run
// without options is the default.
struct TidyRun {
  bool sort = true;        // off with /NS
  bool reformat = true;    // off with /NT
  bool capitalize = true;  // off with /NC (changes no finding)
  bool byDate = false;     // the configuration sorts by date
};

enum class ListTag { NoName, Heading, Cut, Size, Date, AfterEof, Orphan, Moved, Empty, Format };

struct ListFinding {
  ListTag tag;
  uint64_t line = 0;   // 1-based physical line, as text-mode reading gives them
  std::string detail;  // what TIDYLIST does, one line of printable ASCII, no line number
  std::string lines;   // a finding for several lines: "lines 12, 40, 41 and 3 more"; else empty
  bool damages = false;  // see Damages
};

enum class Details { Full, None };

class WorkPool;

// Below twice this many bytes a list is looked at in one part: more threads
// would cost more than they save.
using tuning::kFindingPartBytes;

// `rawList`: the list's bytes as they stand on disk (CRs, an end-of-file
// mark and what follows it included). With Details::None the findings come
// without their texts, for a caller that only counts them. A pool shares the
// lines out in parts; the findings are the same with or without one.
//
// One line gets at most one of NO-NAME, HEADING, CUT, SIZE and DATE, the
// first in that order that the run's options leave. With /NT nothing is cut
// and no comma added: no CUT or SIZE, and HEADING and NO-NAME only where
// the line is sorted among the entries. With /NS nothing is sorted: no DATE
// or FORMAT, and HEADING and NO-NAME only where the line gets a comma or is
// cut. MOVED and EMPTY are one finding per list, at the first such line. A
// list of which more than half the lines after the first named entry are
// nameless gets one FORMAT at its first nameless line instead of their
// NO-NAME findings. The findings come in line order; AFTER-EOF, at the line
// of the mark, last.
std::vector<ListFinding> FindListFindings(std::string_view rawList, const TidyRun& run,
                                          Details details = Details::Full, WorkPool* pool = nullptr,
                                          uint64_t partBytes = kFindingPartBytes);

// Whether what the finding says TIDYLIST does loses bytes, moves a line
// away from the entry it belongs to, or puts a comma into what is no size:
// CUT, NO-NAME, HEADING, MOVED, FORMAT, and SIZE where the comma goes into
// the field (a size field that begins at offset 13 gets none, and its line
// stays as it is). DATE, EMPTY, ORPHAN and AFTER-EOF never do.
inline bool Damages(const ListFinding& finding) { return finding.damages; }

// What follows the first 0x1A of `raw` (empty when it holds none).
std::string_view AfterFirstEof(std::string_view raw);

}  // namespace common
