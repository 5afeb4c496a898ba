// A byte buffer whose growth leaves the new bytes as they are: a list of
// hundreds of megabytes is read into it at once, and zeroing it first would
// cost as much as the read. Large ones ask for large pages.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "large_memory.h"

namespace common {

// The plain allocator, asking for large pages for large arrays: a list's
// bytes and the records of a list of a million entries, visited in sorted
// order, spare the faults and the misses of the address cache.
template <typename T>
struct LargePageAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = LargePageAllocator<U>;
  };
  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    T* p = std::allocator<T>::allocate(n);
    platform::AdviseLargePages(p, n * sizeof(T));
    return p;
  }
};

// The same, leaving a value-initialized element (what resize() makes)
// uninitialized.
template <typename T>
struct DefaultInitAllocator : LargePageAllocator<T> {
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <typename U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using Bytes = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

template <typename T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

}  // namespace common
