// LISTADD: adds an entry to the list of every area named by the
// configuration file for each file that no entry names, with the
// description its author put inside the archive. Existing lines stay byte
// for byte; the list is replaced as TIDYLIST replaces it.
#pragma once

#include <cstdint>
#include <string>

#include "list_replacement.h"
#include "services.h"

namespace listadd {

struct AddOptions {
  bool backup = true;  // "/NB" off
  bool write = true;   // "/NW" off: only show what would be added
  bool capitalize = true;  // "/NC" off: new entries keep the letter case of their descriptions
};

enum class AreaOutcome {
  Done,
  Noted,  // not done, said; the run goes on and ends with status 1
  Stop,   // a fatal stop: the run ends with status 1
};

AreaOutcome AddToArea(const common::Context& context, platform::Clock& clock, long areaNumber, const std::string& directory,
                      const AddOptions& options, long long& added);

// The whole run; returns the exit status.
int AddEntries(int argc, char** argv, const platform::Services& services);

}  // namespace listadd
