// The work for one configured file area: load, tidy, sort and safely replace its list.
#pragma once

#include <string_view>

#include "entry_table.h"
#include "list_replacement.h"
#include "run_options.h"
#include "sort_mode.h"

namespace tidylist {

enum class AreaResult {
  Done,
  Halt,           // message printed; the run ends with status 1
  HaltWithAlarm,  // the same, after the alarm
};

AreaResult ProcessArea(const common::Context& context, long areaNumber, std::string_view areaLine,
                       const RunOptions& options, SortMode mode);

// The middle of an area, for ProcessArea and for an area prepared ahead:
// the loading text, the list read, loaded and tidied, and sorted with its
// texts. False after a read error (its message said).
bool LoadAndSort(const common::Context& context, common::ListReplacement& replacement, EntryTable& table,
                 const RunOptions& options, SortMode mode, common::WorkPool* pool);

// The stop when memory runs out in an area.
AreaResult StopOutOfMemory(const common::Context& context, common::ListReplacement& replacement);

}  // namespace tidylist
