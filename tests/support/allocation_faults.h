// A replaced operator new for the test binaries: armed around a call under
// test, it counts the allocations of this thread and makes the Nth one fail
// with std::bad_alloc. The test doubles of the host (the memory file system,
// the captured console) pause it, so that only the programs' own
// allocations count.
#pragma once

#include <cstdint>

namespace testing_support {

class AllocationFaults {
 public:
  // Counts from now on; `failAt` 0 only counts.
  static void Arm(uint64_t failAt);
  // Stops counting; the number of allocations counted.
  static uint64_t Disarm();
  static bool Failed();  // the armed failure happened

  // While one lives, nothing is counted or failed on this thread.
  class Pause {
   public:
    Pause();
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    bool was_;
  };
};

}  // namespace testing_support
