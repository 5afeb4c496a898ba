// One area's list as the outputs show it: its lines cut into pieces (an
// entry with its continuation lines, or lines of other kinds), and the tally
// of its files. With a window of days only the entries dated in it are kept,
// each with its continuation lines, and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace listall {

// The days after `after` up to and including `last`.
struct DayWindow {
  int64_t after = 0;
  int64_t last = 0;
  bool Holds(int64_t day) const { return day > after && day <= last; }
};

struct Tally {
  uint64_t files = 0;
  uint64_t bytes = 0;        // of the files whose size could be read
  uint64_t unknownSize = 0;  // files whose size could not be read
  std::optional<int64_t> newestDay;  // the newest date not after today
  std::string newest;               // that date as the list spells it, MM/DD/YY

  void Add(const Tally& other);
};

enum class PieceKind : uint8_t {
  Other,  // pass-through and empty lines, and continuation lines before the first entry
  Entry,  // an entry line and the continuation lines right behind it
  More,   // continuation lines of the entry before, after lines of other kinds
};

struct Piece {
  PieceKind kind = PieceKind::Other;
  size_t begin = 0;  // whole lines text[begin, end), line feeds included
  size_t end = 0;
};

struct AreaListing {
  std::vector<Piece> pieces;
  Tally tally;
};

// `text` is the list as text mode reads it; `today` a day number.
AreaListing ListArea(std::string_view text, int64_t today, const std::optional<DayWindow>& window);

}  // namespace listall
