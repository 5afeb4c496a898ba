// A byte buffer whose growth leaves the new bytes as they are: a list of
// hundreds of megabytes is read into it at once, and zeroing it first would
// cost as much as the read.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace common {

template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <typename U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  // A value-initialized element (what resize() makes) is left uninitialized.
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

}  // namespace common
