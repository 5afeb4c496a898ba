#pragma once

namespace tidylist {

// Each switch is on unless its command-line option turns it off.
struct RunOptions {
  bool sort = true;        // "/NS"
  bool reformat = true;    // "/NT"
  bool capitalize = true;  // "/NC"
  bool backup = true;      // "/NB"
  // Off unless asked for: unattended runs.
  bool keepGoing = false;  // "--keep-going": an area that stops is left, the run goes on
  bool careful = false;    // "--careful": an area whose tidy would damage it is left as it was
};

}  // namespace tidylist
