#include "area_text.h"

#include <cstring>
#include <memory>

#include "area_path.h"
#include "dos_name.h"
#include "text_mode.h"

namespace listall {

platform::Status ReadAreaText(platform::FileSystem& files, const std::string& directory, AreaText& area) {
  area.text.clear();
  area.folder = platform::FileInfo();
  std::unique_ptr<platform::Folder> folder;
  platform::Status s = files.OpenFolder(platform::UpperCasedAZ(directory), folder);
  if (!s.ok()) return s;
  platform::FileInfo info;
  if (folder->Info(info).ok()) area.folder = info;

  std::unique_ptr<platform::File> list;
  s = folder->OpenRead(common::kListName, platform::Share::DenyWrite, list);
  if (!s.ok()) return s;
  constexpr size_t kBlock = 1 << 16;
  if (list->Info(info).ok()) area.text.reserve(static_cast<size_t>(info.size) + kBlock);
  for (;;) {
    const size_t at = area.text.size();
    area.text.resize(at + kBlock);
    size_t got = 0;
    s = list->Read(area.text.data() + at, kBlock, got);
    area.text.resize(at + got);
    if (!s.ok()) return s;
    if (got == 0) break;
    // Text mode ends the file at its first 0x1A: nothing behind it is read.
    if (const void* eof = std::memchr(area.text.data() + at, platform::kEndOfFile, got)) {
      area.text.resize(static_cast<size_t>(static_cast<const uint8_t*>(eof) - area.text.data()));
      break;
    }
  }
  area.text.resize(platform::DropCrs(area.text.data(), area.text.size()));
  return platform::Status();  // read whole: how the close of a file only read goes does not matter
}

}  // namespace listall
