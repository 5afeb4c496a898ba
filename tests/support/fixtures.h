// The configurations and lists that the fault and crash tests run on.
#pragma once

#include <string>

#include "areas.h"

namespace fault {

// Three areas with every kind of line: entries to reformat, capitalize and
// sort, continuation lines, pass-through lines between entries, empty lines,
// a last line without a line feed, a list spelt in lower case, stale backups
// and a stale temporary file. The third list is larger than one write block.
Fixture ThreeAreas();

// `areaCount` areas of `entriesPerArea` entries each (with continuation and
// pass-through lines), every file name different, so that the new list of
// each is a fixed point of the tool.
Fixture LargeAreas(int areaCount, int entriesPerArea);

// The bytes of a list as it stands on disk: each line feed as CR LF.
std::string Crlf(const std::string& text);

}  // namespace fault
