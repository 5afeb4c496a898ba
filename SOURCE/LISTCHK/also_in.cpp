/*
 * Gathers the names of all areas in one table, then reports those that a second area lists too.
 * The first area to list a name fills its Seen entry; later ones go into a Shared record, made
 * when the second turns up. Areas are numbered in call order, so AddArea must run in configuration
 * order, and ReportAll after the last.
 */
#include "also_in.h"

#include <algorithm>

namespace listchk {

void AlsoIn::AddArea(std::string folderPath, std::string listName, const std::vector<DistinctName>& names) {
  const uint32_t area = static_cast<uint32_t>(areas_.size());
  areas_.push_back(Area{std::move(folderPath), std::move(listName)});
  seen_.reserve(seen_.size() + names.size());
  for (const DistinctName& n : names) {
    auto [it, added] = seen_.try_emplace(n.key);
    Seen& seen = it->second;
    if (added) {
      seen.firstArea = area;
      seen.firstLine = n.line;
      common::ShortName::Exact(n.spelling, seen.spelling);
      continue;
    }
    if (seen.shared == kNotShared) {
      seen.shared = static_cast<uint32_t>(shared_.size());
      shared_.push_back(Shared{&seen, {}});
    }
    // For a name in areas 0, 2 and 5, others ends as 2, 5. A name given twice for one area would
    // count that area as another.
    shared_[seen.shared].others.push_back(area);
  }
}

void AlsoIn::ReportAll(Report& report) const {
  std::vector<const Shared*> order;
  order.reserve(shared_.size());
  for (const Shared& s : shared_) order.push_back(&s);
  // shared_ is in the order in which names were met again: a name of areas 1 and 2 stands there
  // before one of areas 0 and 3, but has to be reported after it.
  std::sort(order.begin(), order.end(), [](const Shared* a, const Shared* b) {
    if (a->seen->firstArea != b->seen->firstArea) return a->seen->firstArea < b->seen->firstArea;
    return a->seen->firstLine < b->seen->firstLine;
  });
  for (const Shared* s : order) {
    std::string detail = "(also in ";
    for (size_t i = 0; i < s->others.size(); ++i) {
      if (i > 0) detail += ", ";
      detail += areas_[s->others[i]].folder;
    }
    detail += ")";
    const Area& first = areas_[s->seen->firstArea];
    const std::string_view name = s->seen->spelling.view();
    const std::string listPath = first.folder + first.list;
    const std::string message = std::string(name) + " " + detail;
    report.Add(Finding{Tag::AlsoIn, first.folder, name, detail, listPath, s->seen->firstLine, message});
  }
}

}  // namespace listchk
