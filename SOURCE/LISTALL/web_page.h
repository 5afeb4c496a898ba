// The all-files or new-files list as one web page that needs no other file
// and no network: UTF-8, an index of the areas with their counts at the top,
// each area with an anchor and its lines in a monospace block, and a filter
// box whose few lines of script hide the entries whose name or description
// does not hold what is typed. Every byte of a list is escaped on its way in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "area_listing.h"

namespace listall {

class WebPage {
 public:
  // `title`: what the list is (ListTitle).
  explicit WebPage(std::string_view title) : title_(title) {}

  // `folder` as the configuration names the area; `text` what `listing` points into.
  void AddArea(long number, std::string_view folder, const AreaListing& listing, std::string_view text);
  void AddNoList(long number, std::string_view folder);

  // What goes before the areas (the head, the totals and the index), and
  // behind them. `board`: line 1 of the configuration, as Shown.
  std::string Header(std::string_view board, uint64_t areas, const Tally& total) const;
  const std::string& Areas() const { return areas_; }
  std::string Footer(uint64_t areas, const Tally& total) const;

 private:
  void Open(long number, std::string_view folder, std::string_view counts);
  std::string title_;
  std::string index_;  // the rows of the index
  std::string areas_;
};

}  // namespace listall
