/*
 * Reads the command line in one pass and stops at the first thing wrong, with the reason in `why`.
 * Only the form is checked here; whether a path can be used shows later.
 */
#include "options.h"

#include <string_view>

namespace listall {
namespace {

bool ReadDays(std::string_view s, int& days) {
  // Five digits at most keep n far from overflow: "00007" is 7, "000007" is refused.
  if (s.empty() || s.size() > 5) return false;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kMostDays) return false;
  days = n;
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& why) {
  // Clears what an earlier call left, or the "given twice" tests would fail on it.
  options = Options();
  if (argc < 2) {
    why = "the configuration file is missing";
    return false;
  }
  // The first argument is the configuration, even when it looks like an option.
  options.config = argv[1];
  for (int k = 2; k < argc; ++k) {
    const std::string_view option = argv[k];
    const bool known = option == "--new" || option == "--text" || option == "--html";
    if (!known) {
      why = "unknown argument " + std::string(option);
      return false;
    }
    if (k + 1 >= argc) {
      why = std::string(option) + " needs a value";
      return false;
    }
    // Taken as it stands, even when it looks like an option: "--text --html" names a file
    // "--html".
    const std::string value = argv[++k];
    if (option == "--new") {
      int days = 0;
      if (options.newDays || !ReadDays(value, days)) {
        why = options.newDays ? "--new given twice" : "--new needs a number of days from 1 to " + std::to_string(kMostDays);
        return false;
      }
      options.newDays = days;
      continue;
    }
    std::optional<std::string>& path = option == "--text" ? options.text : options.html;
    if (path) {
      why = std::string(option) + " given twice";
      return false;
    }
    path = value;
  }
  return true;
}

}  // namespace listall
