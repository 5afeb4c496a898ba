// LISTCHK: checks the list of every area named by the configuration file
// against the files in the area's folder, and says what does not agree. It
// reads the configuration as CLEARSAV does and never changes a file.
//
// Exit status: 0 when nothing was found, 2 when anything was (a skipped area
// included: it went unchecked), 1 after a fatal error: the command line, the
// configuration file, or a list too large for memory.
#pragma once

#include "services.h"

namespace listchk {

int CheckLists(int argc, char** argv, const platform::Services& services);

}  // namespace listchk
