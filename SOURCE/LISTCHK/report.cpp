/*
 * Turns findings into text lines and tallies them for the summary. Add counts a finding and
 * appends its line to one pending string; TakePending hands that text over and empties it, while
 * the counters stay, so FoundAnything and Summary cover the whole run.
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

void Report::Add(Tag tag, std::string_view folderPath, std::string_view name, std::string_view detail) {
  ++counts_[static_cast<int>(tag)];
  const std::string_view text = TagText(tag);
  pending_.append(text);
  // Pads to 11 columns: "MISSING" gets four blanks, "DUPLICATE" two. The subtraction is unsigned,
  // so a tag's text must never be longer than kTagWidth.
  pending_.append(kTagWidth - text.size(), ' ');
  pending_.append(folderPath);
  pending_.append(name);
  if (!detail.empty()) {
    pending_.push_back(' ');
    pending_.append(detail);
  }
  pending_.push_back('\n');
}

std::string Report::TakePending() {
  std::string out;
  out.swap(pending_);
  return out;
}

// A skipped area counts as something found although it has no tag; text added through Note alone
// does not.
bool Report::FoundAnything() const {
  if (skipped_ > 0) return true;
  for (uint64_t n : counts_)
    if (n > 0) return true;
  return false;
}

std::string Report::Summary() const {
  std::string out = "\xFE" " Checked " + std::to_string(areas_) + " Areas And " + std::to_string(entries_) + " Entries:";
  // The index is cast back to a Tag, so kTagCount must match the enumeration, whose values run
  // from 0 without gaps.
  for (int t = 0; t < kTagCount; ++t) {
    out += t == 0 ? " " : ", ";
    out += std::to_string(counts_[t]) + " " + TagText(static_cast<Tag>(t));
  }
  out += ", " + std::to_string(skipped_) + " Areas Skipped\n";
  return out;
}

}  // namespace listchk
