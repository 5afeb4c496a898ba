// errno in the terms of status.h. Private to the POSIX file system.
#pragma once

#include <string>

#include "status.h"

namespace platform::posix {

Failure FailureOf(int error);
// The system's text for `error`, in the C locale's words.
std::string SystemText(int error);
Status FromErrno(int error, const std::string& path);
Status FromErrno(int error, const std::string& path, Failure failure);
Status Own(Failure failure, const std::string& path, const std::string& reason);

// folder + "/" + name, for messages.
std::string JoinHost(const std::string& folder, const std::string& name);

}  // namespace platform::posix
