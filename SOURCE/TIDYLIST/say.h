// Printing the system's texts: as is, or followed by one line feed.
#pragma once

#include <string>
#include <string_view>

#include "console.h"

namespace tidylist {

inline void Say(std::string_view text) { dos::ConsoleWrite(text); }
inline void SayLine(std::string_view text) {
  dos::ConsoleWrite(text);
  dos::ConsoleWrite("\n");
}

// Replaces the one "%s" or "%d" of a message; paths may hold any byte.
std::string Fill(std::string_view format, std::string_view value);
std::string Fill(std::string_view format, long value);

}  // namespace tidylist
