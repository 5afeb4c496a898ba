/*
 * Replaces the global operators new and delete with ones over malloc and free that can make one
 * chosen allocation of the current thread throw std::bad_alloc. Arm sets up the thread's state,
 * the two Allocate functions consult it on each call, and Disarm ends the counting and returns the
 * total. Pause switches the counting off for a scope in between.
 */
#include "allocation_faults.h"

#include <cstdlib>
#include <new>

namespace testing_support {
namespace {

struct State {
  bool armed = false;
  uint64_t count = 0;
  uint64_t failAt = 0;
  bool failed = false;
};
// One per thread, so allocations of other threads neither move the count nor fail.
thread_local State state;

void* Allocate(std::size_t n) {
  if (state.armed) {
    ++state.count;
    // Equality, not "at least": with failAt 3 the third allocation throws and the fourth succeeds
    // again. The count is already 1 here at the first allocation, so failAt 0 never matches.
    if (state.count == state.failAt) {
      state.failed = true;
      throw std::bad_alloc();
    }
  }
  // malloc(0) may return null, which would pass for exhausted memory.
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t align) {
  if (state.armed) {
    ++state.count;
    if (state.count == state.failAt) {
      state.failed = true;
      throw std::bad_alloc();
    }
  }
  const std::size_t a = static_cast<std::size_t>(align);
  // The size is rounded up to a multiple of the alignment: 20 bytes at 16 become 35 / 16 * 16 =
  // 32.
  void* p = std::aligned_alloc(a, (n + a - 1) / a * a);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void AllocationFaults::Arm(uint64_t failAt) {
  state.count = 0;
  state.failAt = failAt;
  state.failed = false;
  state.armed = true;
}

// Leaves `failed` as it is, so Failed() can still be asked afterwards.
uint64_t AllocationFaults::Disarm() {
  state.armed = false;
  return state.count;
}

bool AllocationFaults::Failed() { return state.failed; }

// Keeps the former value instead of assuming true: the end of an inner pause must not arm an outer
// one again.
AllocationFaults::Pause::Pause() : was_(state.armed) { state.armed = false; }
AllocationFaults::Pause::~Pause() { state.armed = was_; }

}  // namespace testing_support

void* operator new(std::size_t n) { return testing_support::Allocate(n); }
void* operator new[](std::size_t n) { return testing_support::Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return testing_support::Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return testing_support::Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t n, std::align_val_t a) { return testing_support::AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return testing_support::AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
