// CLEARSAV: deletes the backup list that TIDYLIST keeps in every area named
// by the configuration file. The backup path comes from the same rule that
// TIDYLIST uses, so exactly the file TIDYLIST kept is the one that goes.
#pragma once

#include <string>

#include "context.h"
#include "services.h"

namespace clearsav {

// One area: false when something failed that makes the run end with status 1
// (its message printed).
bool ClearArea(const common::Context& context, const std::string& directory);

// The whole run; returns the exit status.
int RemoveBackups(int argc, char** argv, const platform::Services& services);

}  // namespace clearsav
