// ALSO-IN: file names listed in more than one area. Only the end of the run
// knows every area a name is listed in, so these findings come after all
// areas, one for each such name: at the first area that lists it (the name as
// that area's list spells it), with the other areas in configuration order,
// each by its folder's host path.
// They are ordered by that first area, then by the name's first line there.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <vector>

#include "area_check.h"
#include "report.h"
#include "short_name.h"

namespace listchk {

class AlsoIn {
 public:
  // One checked area: its folder's host path with the separator at its end,
  // its list's name as it stands on disk, and its names, each once.
  void AddArea(std::string folderPath, std::string listName, const std::vector<DistinctName>& names);
  void ReportAll(Report& report) const;

 private:
  static constexpr uint32_t kNotShared = UINT32_MAX;
  struct Seen {
    uint32_t firstArea = 0;
    uint32_t shared = kNotShared;  // index into shared_
    uint64_t firstLine = 0;
    common::ShortName spelling;  // as the first area spells it
  };
  struct Shared {
    const Seen* seen = nullptr;    // nodes of the table stay where they are
    std::vector<uint32_t> others;  // the later areas, in configuration order
  };
  struct Area {
    std::string folder;  // with its separator
    std::string list;    // the list's name on disk
  };
  std::vector<Area> areas_;
  // Names are never removed: their nodes come from an arena that goes as a whole.
  std::pmr::monotonic_buffer_resource arena_;
  std::pmr::unordered_map<common::ShortName, Seen, common::ShortNameHash> seen_{&arena_};
  std::vector<Shared> shared_;
};

}  // namespace listchk
