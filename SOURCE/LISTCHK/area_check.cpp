#include "area_check.h"

#include <algorithm>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <utility>

#include "area_path.h"

namespace listchk {
namespace {

// What stands in the folder under a name, in the order in which one of two
// spellings of it wins over the other: a file over anything, and a dangling
// link, which says what to mend, over a folder.
enum class OnDisk : uint8_t { Absent, NotAFile, Dangling, File };

OnDisk OnDiskOf(const platform::DirEntry& e) {
  const platform::NodeType type = e.type == platform::NodeType::Link ? e.target : e.type;
  if (type == platform::NodeType::File) return OnDisk::File;
  if (e.type == platform::NodeType::Link && type == platform::NodeType::Missing) return OnDisk::Dangling;
  return OnDisk::NotAFile;
}

struct Slot {
  OnDisk disk = OnDisk::Absent;
  bool listed = false;
  int64_t repeats = -1;  // index into the area's repeats, when listed again
};

// The names the list tools keep for themselves: never files of the area.
const char* ToolFileDetail(const ShortName& folded) {
  const std::string_view name = folded.view();
  if (name == common::kListName) return "(the name of the list itself)";
  if (name == common::kBackupName) return "(the name of the list's backup)";
  if (name == common::kTempName) return "(the name of the temporary list)";
  return nullptr;
}

std::string LineNumbers(uint64_t first, const std::vector<uint64_t>& more = {}) {
  std::string out = more.empty() ? "(line " : "(lines ";
  out += std::to_string(first);
  for (uint64_t line : more) out += ", " + std::to_string(line);
  out += ")";
  return out;
}

Tag TagOf(LineTag tag) {
  switch (tag) {
    case LineTag::Heading:
      return Tag::Heading;
    case LineTag::Size:
      return Tag::Size;
    case LineTag::Date:
      return Tag::Date;
    case LineTag::Cut:
      return Tag::Cut;
    case LineTag::AfterEof:
      return Tag::AfterEof;
    case LineTag::Orphan:
      return Tag::Orphan;
    case LineTag::Moved:
      return Tag::Moved;
    case LineTag::Empty:
      break;
  }
  return Tag::Empty;
}

}  // namespace

std::vector<std::string_view> UnlistedFiles(const AreaList& list, const std::vector<platform::DirEntry>& folder) {
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_map<ShortName, bool, ShortNameHash> listed(&arena);
  listed.reserve(list.named.size());
  for (const ListedName& n : list.named) {
    ShortName key;
    ShortName::Folded(n.name, key);  // a name field holds at most 12 bytes
    listed[key] = true;
  }
  std::vector<std::string_view> unlisted;
  for (const platform::DirEntry& e : folder) {
    if (OnDiskOf(e) != OnDisk::File) continue;
    ShortName key;
    // A name longer than 12 bytes cannot be in any entry line: it stays unlisted.
    if (ShortName::Folded(e.name, key) && (ToolFileDetail(key) || listed.count(key))) continue;
    unlisted.push_back(e.name);
  }
  std::sort(unlisted.begin(), unlisted.end());  // string_view compares bytes as unsigned
  return unlisted;
}

std::vector<DistinctName> CheckArea(std::string_view folderPath, std::string_view listName, const AreaList& list,
                                    const std::vector<platform::DirEntry>& folder, const std::vector<LineFinding>& lines,
                                    Report& report) {
  // The table lives for this area only: its nodes come from one arena that
  // goes as a whole, sized once so that it never rehashes.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_map<ShortName, Slot, ShortNameHash> slots(&arena);
  slots.reserve(folder.size() + list.named.size());

  // What stands in the folder under each name that a list could hold.
  for (const platform::DirEntry& e : folder) {
    ShortName key;
    if (!ShortName::Folded(e.name, key)) continue;
    Slot& slot = slots[key];
    slot.disk = std::max(slot.disk, OnDiskOf(e));
  }

  std::vector<DistinctName> distinct;
  std::vector<Slot*> distinctSlots;
  std::vector<std::vector<uint64_t>> repeats;  // the lines after the first that name a file
  for (const ListedName& n : list.named) {
    ShortName key;
    ShortName::Folded(n.name, key);  // a name field holds at most 12 bytes
    Slot& slot = slots[key];
    if (!slot.listed) {
      slot.listed = true;
      distinct.push_back(DistinctName{key, n.name, n.line});
      distinctSlots.push_back(&slot);  // nodes stay where they are
      continue;
    }
    if (slot.repeats < 0) {
      slot.repeats = static_cast<int64_t>(repeats.size());
      repeats.emplace_back();
    }
    repeats[static_cast<size_t>(slot.repeats)].push_back(n.line);
  }

  // The list's findings in list order: the distinct names, the blank name
  // fields and the line findings merged by line number. A line finding never
  // shares its line with a blank name field but for AFTER-EOF, which comes last.
  size_t u = 0, f = 0;
  auto noNamesBefore = [&](uint64_t line) {
    for (;;) {
      const bool noName = u < list.unnamed.size() && list.unnamed[u] < line;
      const bool lineFinding = f < lines.size() && lines[f].line < line;
      if (noName && (!lineFinding || list.unnamed[u] <= lines[f].line)) {
        report.Add(Tag::NoName, folderPath, listName, LineNumbers(list.unnamed[u++]));
      } else if (lineFinding) {
        report.Add(TagOf(lines[f].tag), folderPath, listName, lines[f].detail);
        ++f;
      } else {
        break;
      }
    }
  };
  for (size_t i = 0; i < distinct.size(); ++i) {
    const DistinctName& d = distinct[i];
    const Slot& slot = *distinctSlots[i];
    noNamesBefore(d.line);
    if (const char* tool = ToolFileDetail(d.key))
      report.Add(Tag::Missing, folderPath, d.spelling, tool);
    else if (slot.disk == OnDisk::NotAFile)
      report.Add(Tag::Missing, folderPath, d.spelling, "(not a file)");
    else if (slot.disk == OnDisk::Dangling)
      report.Add(Tag::Missing, folderPath, d.spelling, "(dangling link)");
    else if (slot.disk == OnDisk::Absent)
      report.Add(Tag::Missing, folderPath, d.spelling);
    if (slot.repeats >= 0)
      report.Add(Tag::Duplicate, folderPath, d.spelling,
                 LineNumbers(d.line, repeats[static_cast<size_t>(slot.repeats)]));
  }
  noNamesBefore(UINT64_MAX);

  for (std::string_view name : UnlistedFiles(list, folder)) report.Add(Tag::Unlisted, folderPath, name);

  return distinct;
}

}  // namespace listchk
