/*
 * Reads an area's list into memory as raw bytes. ReadRawList opens the file through the folder,
 * then appends block after block until a read yields nothing, and StatusOf turns a failure to open
 * into the matching ListStatus. A failure during reading has its own status, ReadError.
 */
#include "read_list.h"

#include <memory>

#include "area_path.h"

namespace listchk {
namespace {

ListStatus StatusOf(platform::Failure why) {
  switch (why) {
    case platform::Failure::NotFound:
      return ListStatus::NotFound;
    case platform::Failure::Ambiguous:
      return ListStatus::Ambiguous;
    case platform::Failure::Busy:
    case platform::Failure::Denied:
      return ListStatus::Denied;
    case platform::Failure::NotAFile:
      return ListStatus::NotAFile;
    case platform::Failure::IsLink:
      return ListStatus::IsLink;
    default:
      return ListStatus::OpenFailed;
  }
}

}  // namespace

ListStatus ReadRawList(platform::Folder& folder, common::Bytes& raw) {
  raw.clear();
  std::unique_ptr<platform::File> in;
  const platform::Status opened = folder.OpenRead(common::kListName, platform::Share::DenyWrite, in);
  if (!opened.ok()) return StatusOf(opened.failure());
  platform::FileInfo info;
  // The size is a hint that saves reallocations; if Info fails, the vector grows as blocks arrive.
  if (in->Info(info).ok()) raw.reserve(static_cast<size_t>(info.size));
  uint8_t block[1 << 16];
  for (;;) {
    size_t got = 0;
    // After ReadError `raw` still holds the blocks read before the failure.
    if (!in->Read(block, sizeof block, got).ok()) return ListStatus::ReadError;
    if (got == 0) break;
    raw.insert(raw.end(), block, block + got);
  }
  return ListStatus::Read;
}

}  // namespace listchk
