/*
 * Gathers the names of one area after another and at the end reports those that several areas
 * list. An area's index is its rank in the report, so AddArea has to be called in configuration
 * order, and ReportAll after the last area. A name enters shared_ only when a second area brings
 * it.
 */
#include "also_in.h"

#include <algorithm>

namespace listchk {

void AlsoIn::AddArea(std::string folderPath, const std::vector<DistinctName>& names) {
  const uint32_t area = static_cast<uint32_t>(areas_.size());
  areas_.push_back(std::move(folderPath));
  seen_.reserve(seen_.size() + names.size());
  for (const DistinctName& n : names) {
    auto [it, added] = seen_.try_emplace(n.key);
    Seen& seen = it->second;
    if (added) {
      seen.firstArea = area;
      seen.firstLine = n.line;
      ShortName::Exact(n.spelling, seen.spelling);
      continue;
    }
    // A name in areas 0, 2 and 5 keeps firstArea 0; area 2 creates its Shared record, and others
    // ends as 2, 5.
    if (seen.shared == kNotShared) {
      seen.shared = static_cast<uint32_t>(shared_.size());
      shared_.push_back(Shared{&seen, {}});
    }
    shared_[seen.shared].others.push_back(area);
  }
}

void AlsoIn::ReportAll(Report& report) const {
  std::vector<const Shared*> order;
  order.reserve(shared_.size());
  for (const Shared& s : shared_) order.push_back(&s);
  // shared_ stands in the order in which second listings turned up, so it needs sorting by first
  // listing.
  std::sort(order.begin(), order.end(), [](const Shared* a, const Shared* b) {
    if (a->seen->firstArea != b->seen->firstArea) return a->seen->firstArea < b->seen->firstArea;
    return a->seen->firstLine < b->seen->firstLine;
  });
  for (const Shared* s : order) {
    std::string detail = "(also in ";
    for (size_t i = 0; i < s->others.size(); ++i) {
      if (i > 0) detail += ", ";
      detail += areas_[s->others[i]];
    }
    detail += ")";
    report.Add(Tag::AlsoIn, areas_[s->seen->firstArea], s->seen->spelling.view(), detail);
  }
}

}  // namespace listchk
