// Printing the programs' texts: as is, or followed by one line feed, with the
// one "%s" or "%d" of a message filled in. Paths may hold any byte. And the
// one line on standard error that goes with every failure.
#pragma once

#include <string>
#include <string_view>

#include "console.h"
#include "status.h"

namespace common {

inline void Say(platform::Console& console, std::string_view text) { console.Write(text); }
inline void SayLine(platform::Console& console, std::string_view text) {
  console.Write(text);
  console.Write("\n");
}

inline std::string Fill(std::string_view format, std::string_view value, std::string_view mark = "%s") {
  const size_t at = format.find(mark);
  if (at == std::string_view::npos) return std::string(format);
  std::string out(format.substr(0, at));
  out.append(value);
  out.append(format.substr(at + mark.size()));
  return out;
}
inline std::string Fill(std::string_view format, long long value) { return Fill(format, std::to_string(value), "%d"); }

// "program: path: reason", as the tools of the host say it.
inline std::string ReasonLine(std::string_view program, std::string_view path, std::string_view reason) {
  std::string line(program);
  line += ": ";
  if (!path.empty()) {
    line += path;
    line += ": ";
  }
  line += reason;
  line += "\n";
  return line;
}

inline void Complain(platform::Console& console, std::string_view program, const platform::Status& status) {
  console.Error(ReasonLine(program, status.path(), status.reason()));
}
inline void Complain(platform::Console& console, std::string_view program, std::string_view path, std::string_view reason) {
  console.Error(ReasonLine(program, path, reason));
}

}  // namespace common
