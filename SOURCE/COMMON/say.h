// Printing the programs' texts: as is, or followed by one line feed, with the
// one "%s" or "%d" of a message filled in. Paths may hold any byte.
#pragma once

#include <string>
#include <string_view>

#include "console.h"

namespace bbs {

inline void Say(std::string_view text) { dos::ConsoleWrite(text); }
inline void SayLine(std::string_view text) {
  dos::ConsoleWrite(text);
  dos::ConsoleWrite("\n");
}

inline std::string Fill(std::string_view format, std::string_view value, std::string_view mark = "%s") {
  const size_t at = format.find(mark);
  if (at == std::string_view::npos) return std::string(format);
  std::string out(format.substr(0, at));
  out.append(value);
  out.append(format.substr(at + mark.size()));
  return out;
}
inline std::string Fill(std::string_view format, long value) { return Fill(format, std::to_string(value), "%d"); }

}  // namespace bbs
