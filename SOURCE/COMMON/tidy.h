// Entry line tidying: reformat (cut, size separator, wrapping) and capitalize.
// TIDYLIST tidies every entry it loads; LISTADD writes new entries in the
// form this leaves, so that a later run changes nothing in them.
#pragma once

#include <cstdint>

namespace common {

// Works in place on one entry line of `length` bytes (its line feed included
// when it has one). The cut and the wrapping can shorten it; it never grows.
void ReformatEntryLine(uint8_t* line, uint64_t& length);

// Upper-cases the first letter of every word from offset `start` on
// (32 for an entry line, 0 for a continuation line). Length never changes.
void CapitalizeLine(uint8_t* line, uint64_t length, uint64_t start);

}  // namespace common
