/*
 * Loads an area's list into memory, reduces it to what text mode shows and records the name on
 * each entry line. The names are views into the text buffer, so ReadList finishes every change to
 * that buffer before TakeNames runs, and the text must stay unaltered while the names are in use.
 * A failed open or read returns its status before any name is taken.
 */
#include "list_names.h"

#include <cstring>
#include <memory>

#include "area_path.h"
#include "text_mode.h"
#include "line_class.h"
#include "lines.h"
#include "line_findings.h"
#include "short_name.h"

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

std::string_view NameField(std::string_view line) {
  // The line feed goes first, or a short line such as "A.TXT\n" would keep it in its name; after
  // that only blanks are trimmed, not tabs.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::string_view field = line.substr(0, kNameField);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

void TakeNames(AreaList& list) {
  list.named.clear();
  list.unnamed.clear();
  list.entries = 0;
  const char* base = reinterpret_cast<const char*>(list.text.data());
  uint64_t number = 0;
  common::ForEachLine(list.text.data(), list.text.size(), [&](uint64_t pos, uint64_t length) {
    const char* line = base + pos;
    // Counted before the class test, so skipped lines still advance the physical line number.
    ++number;
    // Only entry lines name files, by the rule by which TIDYLIST files them.
    if (common::ClassOf(static_cast<uint8_t>(line[0])) != common::LineClass::Entry) return;
    ++list.entries;
    const std::string_view name = NameField(std::string_view(line, static_cast<size_t>(length)));
    if (name.empty())
      list.unnamed.push_back(number);
    else
      list.named.push_back(ListedName{number, name});
  });
}

ListStatus ReadList(platform::Folder& folder, AreaList& list) {
  list = AreaList();
  std::unique_ptr<platform::File> in;
  const platform::Status opened = folder.OpenRead(common::kListName, platform::Share::DenyWrite, in);
  if (!opened.ok()) return StatusOf(opened.failure());
  platform::FileInfo info;
  // The size only saves reallocations; the read loop decides where the list ends.
  if (in->Info(info).ok()) list.text.reserve(static_cast<size_t>(info.size));
  // Raw, then as DOS text mode reads it: the first 0x1A ends it, CRs go.
  uint8_t block[1 << 16];
  for (;;) {
    size_t got = 0;
    if (!in->Read(block, sizeof block, got).ok()) return ListStatus::ReadError;
    if (got == 0) break;
    list.text.insert(list.text.end(), block, block + got);
  }
  in.reset();
  // Cut before the CRs go, so the tail stays raw: "A\r\n", 0x1A, "B\r\n" gives at = 3, afterEof
  // "B\r\n" and text "A\n".
  if (const void* eof = list.text.empty() ? nullptr : std::memchr(list.text.data(), platform::kEndOfFile, list.text.size())) {
    const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(eof) - list.text.data());
    list.afterEof.assign(reinterpret_cast<const char*>(list.text.data()) + at + 1, list.text.size() - at - 1);
    list.text.resize(at);
  }
  list.text.resize(platform::DropCrs(list.text.data(), list.text.size()));
  TakeNames(list);
  return ListStatus::Read;
}

}  // namespace listchk
