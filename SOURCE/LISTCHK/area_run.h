// One area from its directory to its findings: the list read once, the
// folder listed once, the two compared.
#pragma once

#include <string>

#include "also_in.h"
#include "file_system.h"
#include "report.h"

namespace listchk {

// Never creates, renames or deletes a file: an area without its list is only
// told how to get it back. `byDate`: TIDYLIST sorts the areas by date.
// `directory` is the area directory as its configuration line gives it.
void RunArea(platform::FileSystem& files, const std::string& directory, bool byDate, Report& report, AlsoIn& alsoIn);

}  // namespace listchk
