// Memory of many megabytes: asked to be backed by large pages where the host
// has them, so that touching it costs a fault per 2 MiB instead of per 4 KiB
// and reading it in no order misses the address cache far less often.
#pragma once

#include <cstddef>

namespace platform {

// Below this nothing is asked for: a large page would mostly stand empty.
inline constexpr size_t kLargeMemoryFrom = size_t{4} << 20;

// For memory just allocated and not yet touched; where the host cannot, or
// for less than kLargeMemoryFrom bytes, nothing. Never fails.
void AdviseLargePages(void* data, size_t n) noexcept;

}  // namespace platform
