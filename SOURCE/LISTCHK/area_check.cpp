#include "area_check.h"

#include <algorithm>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <utility>

#include "area_path.h"
#include "unlisted_files.h"

namespace listchk {
namespace {

using common::ListTag;
using common::ShortName;
using common::ShortNameHash;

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

std::string LineNumbers(uint64_t first, const std::vector<uint64_t>& more) {
  std::string out = "(lines ";
  out += std::to_string(first);
  for (uint64_t line : more) out += ", " + std::to_string(line);
  out += ")";
  return out;
}

Tag TagOf(ListTag tag) {
  switch (tag) {
    case ListTag::NoName:
      return Tag::NoName;
    case ListTag::Heading:
      return Tag::Heading;
    case ListTag::Cut:
      return Tag::Cut;
    case ListTag::Size:
      return Tag::Size;
    case ListTag::Date:
      return Tag::Date;
    case ListTag::AfterEof:
      return Tag::AfterEof;
    case ListTag::Orphan:
      return Tag::Orphan;
    case ListTag::Moved:
      return Tag::Moved;
    case ListTag::Format:
      return Tag::Format;
    case ListTag::Empty:
      break;
  }
  return Tag::Empty;
}

}  // namespace

std::vector<DistinctName> CheckArea(std::string_view folderPath, std::string_view listName,
                                    const common::AreaList& list, const std::vector<platform::DirEntry>& folder,
                                    const std::vector<common::ListFinding>& findings, Report& report) {
  const std::string listPath = std::string(folderPath) + std::string(listName);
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
  for (const common::ListedName& n : list.named) {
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

  // The list's findings in list order, merged with the distinct names by
  // line number: a name's findings before the list's findings of its line.
  size_t f = 0;
  auto listFindingsBefore = [&](uint64_t line) {
    for (; f < findings.size() && findings[f].line < line; ++f) {
      const common::ListFinding& lf = findings[f];
      const std::string where = lf.lines.empty() ? "line " + std::to_string(lf.line) : lf.lines;
      const std::string detail = "(" + where + ": " + lf.detail + ")";
      const std::string message = lf.lines.empty() ? lf.detail : lf.detail + " (" + lf.lines + ")";
      report.Add(Finding{TagOf(lf.tag), folderPath, listName, detail, listPath, lf.line, message});
    }
  };
  for (size_t i = 0; i < distinct.size(); ++i) {
    const DistinctName& d = distinct[i];
    const Slot& slot = *distinctSlots[i];
    listFindingsBefore(d.line);
    const char* why = ToolFileDetail(d.key);
    if (!why && slot.disk == OnDisk::NotAFile) why = "(not a file)";
    if (!why && slot.disk == OnDisk::Dangling) why = "(dangling link)";
    if (why || slot.disk == OnDisk::Absent) {
      const std::string detail = why ? why : "";
      const std::string message = why ? std::string(d.spelling) + " " + detail : std::string(d.spelling);
      report.Add(Finding{Tag::Missing, folderPath, d.spelling, detail, listPath, d.line, message});
    }
    if (slot.repeats >= 0) {
      const std::string lines = LineNumbers(d.line, repeats[static_cast<size_t>(slot.repeats)]);
      const std::string message = std::string(d.spelling) + " " + lines;
      report.Add(Finding{Tag::Duplicate, folderPath, d.spelling, lines, listPath, d.line, message});
    }
  }
  listFindingsBefore(UINT64_MAX);

  const std::string unlisted = "no entry of " + std::string(listName) + " names it";
  for (std::string_view name : common::UnlistedFiles(list, folder))
    report.Add(Finding{Tag::Unlisted, folderPath, name, {}, {}, 0, unlisted});

  return distinct;
}

}  // namespace listchk
