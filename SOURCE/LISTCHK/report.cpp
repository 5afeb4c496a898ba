/*
 * Collects findings as text and counts them by tag. Both Add forms end in the one that takes a
 * Finding, which appends a line in the chosen format to the pending text. TakePending hands that
 * text over and empties it, while the counts stay for FoundAnything and Summary at the end of the
 * run.
 */
#include "report.h"

namespace listchk {

const char* TagText(Tag tag) {
  switch (tag) {
    case Tag::Missing:
      return "MISSING";
    case Tag::Unlisted:
      return "UNLISTED";
    case Tag::Duplicate:
      return "DUPLICATE";
    case Tag::AlsoIn:
      return "ALSO-IN";
    case Tag::NoName:
      return "NO-NAME";
    case Tag::NoList:
      return "NO-LIST";
    case Tag::Late:
      return "LATE";
    case Tag::Format:
      return "FORMAT";
    case Tag::Heading:
      return "HEADING";
    case Tag::Size:
      return "SIZE";
    case Tag::Date:
      return "DATE";
    case Tag::Cut:
      return "CUT";
    case Tag::AfterEof:
      return "AFTER-EOF";
    case Tag::Orphan:
      return "ORPHAN";
    case Tag::Moved:
      return "MOVED";
    case Tag::Empty:
      return "EMPTY";
    case Tag::Header:
      return "HEADER";
  }
  return "";
}

std::string_view Unwrapped(std::string_view detail) {
  // The size check comes first because front() and back() need a character, and it keeps a text of
  // one character from counting as a pair. "()" gives an empty view.
  if (detail.size() >= 2 && detail.front() == '(' && detail.back() == ')') return detail.substr(1, detail.size() - 2);
  return detail;
}

void Report::Add(const Finding& f) {
  // Counted on adding, so a finding whose line is later dropped by DropPending still shows in the
  // summary.
  ++counts_[static_cast<int>(f.tag)];
  const std::string_view text = TagText(f.tag);
  if (format_ == ReportFormat::Gnu) {
    if (f.file.empty()) {
      pending_.append(f.folder);
      pending_.append(f.name);
    } else {
      pending_.append(f.file);
    }
    if (f.line > 0) {
      pending_.push_back(':');
      pending_.append(std::to_string(f.line));
    }
    pending_.append(": ");
    pending_.append(text);
    pending_.append(": ");
    pending_.append(f.message);
    pending_.push_back('\n');
    return;
  }
  pending_.append(text);
  // The longest tags have 9 characters, so at least two blanks follow; "MISSING" gets four. A tag
  // longer than kTagWidth would wrap this unsigned difference into a huge count.
  pending_.append(kTagWidth - text.size(), ' ');
  pending_.append(f.folder);
  pending_.append(f.name);
  if (!f.detail.empty()) {
    pending_.push_back(' ');
    pending_.append(f.detail);
  }
  pending_.push_back('\n');
}

void Report::Add(Tag tag, std::string_view folder, std::string_view name, std::string_view detail) {
  Add(Finding{tag, folder, name, detail, {}, 0, Unwrapped(detail)});
}

std::string Report::TakePending() {
  std::string out;
  out.swap(pending_);
  return out;
}

bool Report::FoundAnything() const {
  // A skipped area has no tag of its own, yet a run that skipped one does not count as without
  // findings.
  if (skipped_ > 0) return true;
  for (uint64_t n : counts_)
    if (n > 0) return true;
  return false;
}

std::string Report::Summary() const {
  std::string out = bullet_ + " Checked " + std::to_string(areas_) + " Areas And " + std::to_string(entries_) +
                    " Entries: ";
  std::string counted;
  // The index is the Tag's value, so kTagCount must grow with the enum.
  for (int t = 0; t < kTagCount; ++t) {
    if (counts_[t] == 0) continue;
    if (!counted.empty()) counted += ", ";
    counted += std::to_string(counts_[t]) + " " + TagText(static_cast<Tag>(t));
  }
  if (skipped_ > 0) {
    if (!counted.empty()) counted += ", ";
    counted += std::to_string(skipped_) + " Areas Skipped";
  }
  out += counted.empty() ? "No Findings" : counted;
  out += "\n";
  return out;
}

}  // namespace listchk
