// LISTALL's command line: the configuration first, then the options in any
// order, each at most once.
#pragma once

#include <optional>
#include <string>

namespace listall {

// The largest --new: far more days than the lists' hundred years hold.
inline constexpr int kMostDays = 99999;

struct Options {
  std::string config;
  std::optional<int> newDays;
  std::optional<std::string> text;  // the text list's path
  std::optional<std::string> html;  // the page's path
  bool ToFiles() const { return text || html; }
};

// False for a command line that asks for no list; `why` then says what is
// wrong, for standard error. (The help and the version are asked for before.)
bool ParseOptions(int argc, char** argv, Options& options, std::string& why);

}  // namespace listall
