#include "area_listing.h"

#include "entry_fields.h"
#include "entry_layout.h"
#include "line_class.h"
#include "lines.h"

namespace listall {

void Tally::Add(const Tally& other) {
  files += other.files;
  bytes += other.bytes;
  unknownSize += other.unknownSize;
  if (other.newestDay && (!newestDay || *other.newestDay > *newestDay)) {
    newestDay = other.newestDay;
    newest = other.newest;
  }
}

AreaListing ListArea(std::string_view text, int64_t today, const std::optional<DayWindow>& window) {
  AreaListing out;
  // Continuation lines belong to the newest entry, as TIDYLIST files them,
  // whatever stands between; whether that entry is kept decides for them.
  bool haveEntry = false;
  bool entryKept = false;
  auto add = [&](PieceKind kind, size_t begin, size_t end) {
    // A line of the same kind as the piece before it joins it; a continuation
    // line joins the entry or More piece right before it.
    if (!out.pieces.empty() && out.pieces.back().end == begin) {
      Piece& last = out.pieces.back();
      const bool joins = kind == PieceKind::More ? last.kind != PieceKind::Other : kind == PieceKind::Other && last.kind == PieceKind::Other;
      if (joins) {
        last.end = end;
        return;
      }
    }
    out.pieces.push_back(Piece{kind, begin, end});
  };
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  common::ForEachLine(bytes, text.size(), [&](uint64_t pos, uint64_t length) {
    const size_t begin = static_cast<size_t>(pos), end = static_cast<size_t>(pos + length);
    const std::string_view line = text.substr(begin, end - begin);
    switch (common::ClassOf(bytes[begin])) {
      case common::LineClass::Entry: {
        haveEntry = true;
        const std::optional<int64_t> day = ReadDate(line);
        entryKept = !window || (day && window->Holds(*day));
        if (!entryKept) return;
        Tally& t = out.tally;
        ++t.files;
        if (const std::optional<uint64_t> size = ReadSize(line))
          t.bytes += *size;
        else
          ++t.unknownSize;
        if (day && *day <= today && (!t.newestDay || *day > *t.newestDay)) {
          t.newestDay = day;
          t.newest = std::string(line.substr(common::layout::kDateBegin, common::layout::kDateBytes));
        }
        out.pieces.push_back(Piece{PieceKind::Entry, begin, end});
        return;
      }
      case common::LineClass::Continuation:
        if (haveEntry) {
          if (entryKept) add(PieceKind::More, begin, end);
          return;
        }
        break;
      case common::LineClass::Empty:
      case common::LineClass::PassThrough:
        break;
    }
    if (!window) add(PieceKind::Other, begin, end);
  });
  return out;
}

}  // namespace listall
