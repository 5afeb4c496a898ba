// What both fuzz targets share: a failed property is told and aborts, so that
// libFuzzer keeps the input; and the bytes that text mode treats specially.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void Fail(const char* target, const char* what, int line) {
  std::fprintf(stderr, "%s: property failed at line %d: %s\n", target, line, what);
  std::abort();
}

constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;

}  // namespace fuzz

// FUZZ_TARGET names the target in the message.
#define CHECK(cond, what)                                    \
  do {                                                       \
    if (!(cond)) ::fuzz::Fail(FUZZ_TARGET, what, __LINE__);  \
  } while (0)
