// The names of an area's files as they stand on disk. A list spelt in lower
// case keeps its backup and temporary file in lower case too, so that the
// programs always meet the files that TIDYLIST made.
#pragma once

#include <string>

#include "file_system.h"

namespace common {

struct AreaNames {
  std::string list, backup, temp;
};

// Fails only when the list is there but its spelling cannot be found out;
// without a list the names are the system's own.
platform::Status NamesSpeltLike(platform::Folder& folder, AreaNames& names);

}  // namespace common
