#include "large_memory.h"

namespace platform {

// Large pages on Windows need a privilege that the runs of sysops do not have.
void AdviseLargePages(void*, size_t) noexcept {}

}  // namespace platform
