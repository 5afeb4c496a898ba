// Work on disjoint parts of one thing, on a pool of threads when there is
// one; in this thread otherwise. The result must not depend on which.
#pragma once

#include <cstddef>

#include "work_pool.h"

namespace common {

// Calls part(k) for every k in [0, parts); a part's exception is rethrown
// once every part has finished.
template <typename Part>
void ForEachPart(WorkPool* pool, size_t parts, Part&& part) {
  if (!pool || parts <= 1) {
    for (size_t k = 0; k < parts; ++k) part(k);
    return;
  }
  TaskGroup group(*pool);
  for (size_t k = 1; k < parts; ++k) group.Run([&part, k] { part(k); });
  std::exception_ptr first;
  try {
    part(0);
  } catch (...) {
    first = std::current_exception();
  }
  group.Wait();
  if (first) std::rethrow_exception(first);
}

}  // namespace common
