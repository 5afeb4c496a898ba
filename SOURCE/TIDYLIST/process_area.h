// The work for one configured file area: load, tidy, sort and safely replace its list.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos_file.h"
#include "entry_table.h"
#include "run_options.h"
#include "sort_mode.h"

namespace tidylist {

enum class AreaResult {
  Done,
  Halt,           // message printed; the run ends with status 1
  HaltWithAlarm,  // the same, after the alarm
};

AreaResult ProcessArea(long areaNumber, std::string_view areaLine, const RunOptions& options, SortMode mode);

// Writes every entry, its first line first, then its continuation lines.
void WriteEntries(const EntryTable& table, dos::File& out);

}  // namespace tidylist
