// The findings, one a line: the tag padded to a fixed width, the file's path
// as it stands on the host, then any detail. Findings are collected per area
// and printed together, after the area's progress line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace listchk {

// In the order of the summary line.
enum class Tag {
  Missing,
  Unlisted,
  Duplicate,
  AlsoIn,
  NoName,
  NoList,
  // What TIDYLIST would do to the lines (line_findings.h), and the header it would read.
  Heading,
  Size,
  Date,
  Cut,
  AfterEof,
  Orphan,
  Moved,
  Empty,
  Header,
};
inline constexpr int kTagCount = 15;
inline constexpr size_t kTagWidth = 11;  // the width that "MISSING    /srv/bbs/area1/FOO.ZIP" shows

const char* TagText(Tag tag);

class Report {
 public:
  // `folderPath` is the folder's host path with its separator at the end (or
  // empty), `name` the name as spelt in the list or on disk; `detail` may be
  // empty.
  void Add(Tag tag, std::string_view folderPath, std::string_view name, std::string_view detail = {});

  // A "* NOTE: " among the findings, line feed included.
  void Note(std::string_view note) { pending_.append(note); }

  void CountArea() { ++areas_; }
  void CountEntries(uint64_t n) { entries_ += n; }
  void CountSkipped() { ++skipped_; }

  // The finding lines not printed yet.
  std::string TakePending();
  void DropPending() noexcept { pending_.clear(); }

  bool FoundAnything() const;
  std::string Summary() const;  // one line, line feed included

 private:
  std::string pending_;
  uint64_t counts_[kTagCount] = {};
  uint64_t areas_ = 0, entries_ = 0, skipped_ = 0;
};

}  // namespace listchk
