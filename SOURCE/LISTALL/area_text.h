// One area's list as text mode reads it, and the identity of the area's
// folder, which no output may be written into.
#pragma once

#include <string>

#include "bytes.h"
#include "file_system.h"

namespace listall {

struct AreaText {
  common::Bytes text;          // CRs dropped, nothing from the first 0x1A on
  platform::FileInfo folder;   // type Missing when the folder could not be opened
};

// Opens the folder as the other programs do and reads its SFFILES.BBS, never
// through a link, others kept from writing it meanwhile.
platform::Status ReadAreaText(platform::FileSystem& files, const std::string& directory, AreaText& area);

}  // namespace listall
