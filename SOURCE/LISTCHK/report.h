// The findings, one a line. On the console: the tag padded to a fixed width,
// the file's path as it stands on the host, then any detail. For editors
// (--format=gnu): "PATH:LINE: TAG: message", the form that their quickfix
// and compile modes jump from, "PATH: TAG: message" for a finding without a
// line. Findings are collected per area and printed together, after the
// area's progress line.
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
  Late,  // an old list that another program wrote to after the last run, or still writes to
  // What TIDYLIST would do to the lines (list_findings.h), and the header it would read.
  Format,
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
inline constexpr int kTagCount = 17;
inline constexpr size_t kTagWidth = 11;  // the width that "MISSING    /srv/bbs/area1/FOO.ZIP" shows

const char* TagText(Tag tag);

enum class ReportFormat { Console, Gnu };

struct Finding {
  Tag tag;
  // The console line: the path `folder` + `name` (the folder's host path
  // with its separator at the end, or empty), then `detail` if any.
  std::string_view folder, name, detail;
  // The editors' line: the file to open (empty: `folder` + `name`), the
  // 1-based line in it (0: none), and what to say there.
  std::string_view file;
  uint64_t line = 0;
  std::string_view message;
};

class Report {
 public:
  // `bullet`: what the summary line begins with.
  explicit Report(ReportFormat format = ReportFormat::Console, std::string_view bullet = "\xFE")
      : format_(format), bullet_(bullet) {}

  void Add(const Finding& finding);
  // A console line with no editor's form: `detail` is the message too,
  // without its parentheses.
  void Add(Tag tag, std::string_view folder, std::string_view name, std::string_view detail = {});

  // A "* NOTE: " among the findings, line feed included.
  void Note(std::string_view note) { pending_.append(note); }

  void CountArea() { ++areas_; }
  void CountEntries(uint64_t n) { entries_ += n; }
  void CountSkipped() { ++skipped_; }

  // The finding lines not printed yet.
  std::string TakePending();
  void DropPending() noexcept { pending_.clear(); }

  bool FoundAnything() const;
  // One line, line feed included: the tags that occurred, or "No Findings".
  std::string Summary() const;

 private:
  ReportFormat format_;
  std::string bullet_;
  std::string pending_;
  uint64_t counts_[kTagCount] = {};
  uint64_t areas_ = 0, entries_ = 0, skipped_ = 0;
};

// "(text)" without its parentheses, for the editors' message.
std::string_view Unwrapped(std::string_view detail);

}  // namespace listchk
