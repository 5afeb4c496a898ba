// Reading one area's list for the check: its bytes as they stand on disk,
// read once, with others kept from writing it meanwhile.
#pragma once

#include "bytes.h"
#include "file_system.h"

namespace listchk {

enum class ListStatus { Read, NotFound, Ambiguous, Denied, NotAFile, IsLink, OpenFailed, ReadError };

// Opens the area's list denying others to write it and reads it in one pass.
// `raw` is emptied first.
ListStatus ReadRawList(platform::Folder& folder, common::Bytes& raw);

}  // namespace listchk
