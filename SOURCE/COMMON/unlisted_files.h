// Which files of an area folder want an entry in its list: the rule that
// LISTCHK reports UNLISTED by and LISTADD adds entries by.
#pragma once

#include <string_view>
#include <vector>

#include "area_list.h"
#include "file_system.h"

namespace common {

// The description files that uploads bring and that lie loose in a folder
// (FILE_ID.DIZ, DESC.SDI, FILES.BBS, DESCRIPT.ION, in any letter case): no
// files of the area, never listed.
bool IsDescriptionFile(std::string_view name);

// The list, its backup and the temporary file, in any letter case.
bool IsListToolFile(std::string_view name);

// The files in `folder` that no entry of `list` names, sorted bytewise as
// spelt on disk: files and links to files, but not the list tools' own files
// and no description file, and no name that equals a listed one without
// regard to letter case.
std::vector<std::string_view> UnlistedFiles(const AreaList& list, const std::vector<platform::DirEntry>& folder);

}  // namespace common
