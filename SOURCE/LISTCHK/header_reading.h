// The configuration file's three header lines as TIDYLIST reads them (reads
// with the bounds 50, 20 and 20: at most 49, 19 and 19 bytes, a longer line
// read in pieces whose rest counts as the next line) against the way CLEARSAV
// and LISTCHK read them (three reads with the bound 150). A header line over
// TIDYLIST's bound makes TIDYLIST take its areas from another line than the
// others do. Pure: the configuration's bytes in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace listchk {

struct HeaderReading {
  bool byDate = false;   // TIDYLIST sorts by date: its third read is DATE-D or DATE-A
  bool differs = false;  // TIDYLIST's area lines begin elsewhere than CLEARSAV's and LISTCHK's
  std::string detail;    // when they differ: "(line 1: 49 characters, ...)", one line, ASCII only
  uint64_t line = 0;     // when they differ: the header line that is too long
};

// `text`: the configuration as text mode reads it (CRs dropped, ending before
// the first 0x1A), whole or at least as far as four reads of 150 go: the
// three header lines and a byte of the first area line, if there is one.
HeaderReading ReadHeader(std::string_view text);

}  // namespace listchk
