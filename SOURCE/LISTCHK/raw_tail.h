// The raw bytes of a file from an offset to its end, with no text-mode
// conversion: what stands behind the 0x1A that ends a list for every DOS
// program. The file services read in text mode only, so this opens the file
// once more, for reading, on each system.
#pragma once

#include <cstdint>
#include <string>

namespace listchk {

// `path` as the file services take it. False when the file cannot be opened or read.
bool ReadRawFrom(const std::string& path, uint64_t offset, std::string& out);

}  // namespace listchk
