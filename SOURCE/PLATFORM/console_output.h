// What each operating system provides to the portable console buffering.
#pragma once

#include <cstddef>

namespace dos {

// All of it, across partial writes; a closed or full output loses the text,
// as there is nowhere else to report it.
void WriteStandardOutput(const char* data, size_t n);

}  // namespace dos
