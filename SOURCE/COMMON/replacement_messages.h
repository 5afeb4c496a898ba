// The one place where what a list replacement did becomes console text: the
// messages on standard output, in order, each failure with its reason on
// standard error.
#pragma once

#include "area_path.h"
#include "console.h"
#include "replacement_outcome.h"

namespace common {

// `midLine`: the console is in the middle of a line, so the first message
// begins a new one. Returns whether it still is.
bool SayOutcome(platform::Console& console, std::string_view program, const AreaPaths& paths, const Outcome& outcome,
                bool midLine);
// The events [from, to) only.
bool SayEvents(platform::Console& console, std::string_view program, const AreaPaths& paths, const Outcome& outcome,
               size_t from, size_t to, bool midLine);

}  // namespace common
