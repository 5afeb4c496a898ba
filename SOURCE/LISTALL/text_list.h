// The all-files or new-files list as DOS text, code page 437 with CR LF as the
// lists are: a header with the board's name, the date and the totals, then
// every area's heading and its lines exactly as its list holds them, then the
// totals again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "area_listing.h"

namespace listall {

class TextList {
 public:
  // `title`: what the list is (ListTitle).
  explicit TextList(std::string_view title) : title_(title) {}

  // `folder` as the configuration names the area; `text` what `listing` points into.
  void AddArea(long number, std::string_view folder, const AreaListing& listing, std::string_view text);
  void AddNoList(long number, std::string_view folder);

  // What goes before the areas, and behind them. `board`: line 1 of the
  // configuration, as Shown.
  std::string Header(std::string_view board, uint64_t areas, const Tally& total) const;
  const std::string& Areas() const { return areas_; }
  std::string Footer(uint64_t areas, const Tally& total) const;

 private:
  void Heading(long number, std::string_view folder, std::string_view counts);
  std::string title_;
  std::string areas_;
};

}  // namespace listall
