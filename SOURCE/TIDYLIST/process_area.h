// The work for one configured file area: load, tidy, sort and safely replace its list.
#pragma once

#include <string_view>

#include "list_replacement.h"
#include "run_options.h"
#include "sort_mode.h"

namespace tidylist {

enum class AreaResult {
  Done,
  Halt,           // message printed; the run ends with status 1
  HaltWithAlarm,  // the same, after the alarm
};

AreaResult ProcessArea(const bbs::Context& context, long areaNumber, std::string_view areaLine,
                       const RunOptions& options, SortMode mode);

}  // namespace tidylist
