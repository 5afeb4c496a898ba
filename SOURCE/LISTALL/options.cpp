#include "options.h"

#include <string_view>

namespace listall {
namespace {

bool ReadDays(std::string_view s, int& days) {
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

Parsed ParseOptions(int argc, char** argv, Options& options, std::string& why) {
  options = Options();
  if (argc == 2) {
    const std::string_view only = argv[1];
    if (only == "--help" || only == "-h" || only == "/?") return Parsed::Help;
    if (only == "--version") return Parsed::Version;
  }
  if (argc < 2) {
    why = "the configuration file is missing";
    return Parsed::Error;
  }
  // The first argument is the configuration, even when it looks like an option.
  options.config = argv[1];
  for (int k = 2; k < argc; ++k) {
    const std::string_view option = argv[k];
    const bool known = option == "--new" || option == "--text" || option == "--html";
    if (!known) {
      why = "unknown argument " + std::string(option);
      return Parsed::Error;
    }
    if (k + 1 >= argc) {
      why = std::string(option) + " needs a value";
      return Parsed::Error;
    }
    const std::string value = argv[++k];
    if (option == "--new") {
      int days = 0;
      if (options.newDays || !ReadDays(value, days)) {
        why = options.newDays ? "--new given twice" : "--new needs a number of days from 1 to " + std::to_string(kMostDays);
        return Parsed::Error;
      }
      options.newDays = days;
      continue;
    }
    std::optional<std::string>& path = option == "--text" ? options.text : options.html;
    if (path) {
      why = std::string(option) + " given twice";
      return Parsed::Error;
    }
    path = value;
  }
  return Parsed::Run;
}

}  // namespace listall
