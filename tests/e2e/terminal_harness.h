// End-to-end helpers for what depends on a terminal: the programs run with a
// pseudo-terminal as their controlling terminal, in a locale of the test's
// choosing, and every byte that reached the terminal read back.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace e2e {

// The locale of a run: LANG, LC_ALL and LC_CTYPE are cleared, then these set.
using Locale = std::vector<std::pair<std::string, std::string>>;

enum class Output {
  Terminal,  // standard output is the terminal
  Pipe,      // standard output is a pipe; the terminal is still the controlling one
};

struct TerminalResult {
  int status = -1;       // exit status, or 128 + signal
  std::string terminal;  // every byte that reached the terminal, as written (raw mode)
  std::string output;    // standard output, with Output::Pipe
  std::string errors;    // standard error, always a pipe of its own
};

// Runs `command` + `args` in `dir` as the leader of a new session whose
// controlling terminal is a new pseudo-terminal, which is also its standard
// input (nothing is typed).
TerminalResult RunOnTerminal(const std::filesystem::path& dir, const std::vector<std::string>& command,
                             const std::vector<std::string>& args, const Locale& locale,
                             Output output = Output::Terminal);

// RunIn (no terminal at all, standard output a pipe) with the locale set.
Result RunInLocale(const std::filesystem::path& dir, const std::vector<std::string>& command,
                   const std::vector<std::string>& args, const Locale& locale);

}  // namespace e2e
