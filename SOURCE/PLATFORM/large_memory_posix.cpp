#include "large_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void AdviseLargePages(void* data, size_t n) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (n < kLargeMemoryFrom) return;
  // The large pages that fit whole inside it; the ends stay small.
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + n) & ~(kLarge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)n;
#endif
}

}  // namespace platform
