// LISTALL: the board's all-files or new-files list, from the SFFILES.BBS of
// every area named by the configuration file, as DOS text and as a web page.
// It reads the configuration as CLEARSAV does, changes no list, and creates
// only the files it is told to write.
//
// Exit status: 0 when every area was listed and every output written; 1 when
// an area had no readable list (the run goes on), an output was not written,
// or after a fatal error: the command line, the configuration file, memory.
#pragma once

#include "services.h"

namespace listall {

int ListAll(int argc, char** argv, const platform::Services& services);

}  // namespace listall
