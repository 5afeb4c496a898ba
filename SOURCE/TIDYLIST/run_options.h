#pragma once

namespace tidylist {

// Each switch is on unless its command-line option turns it off.
struct RunOptions {
  bool sort = true;        // "/NS"
  bool reformat = true;    // "/NT"
  bool capitalize = true;  // "/NC"
  bool backup = true;      // "/NB"
};

}  // namespace tidylist
