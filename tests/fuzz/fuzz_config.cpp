// Line reading in text mode, as the configuration file is read: three header
// lines with the bounds 50, 20 and 20, then area lines with 150; and once more
// with 150 throughout. Each piece must respect its bound and the LF rule, hold
// no CR and nothing from the first 0x1A on, and all pieces together must be
// the input without its CRs, up to the first 0x1A.
//
// First input byte: bits 0-2 the block size of the reader, bits 3-5 the most
// bytes the source hands out at once, bit 6 a source that fails after the
// number of bytes that the second input byte gives. The rest is the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "text_mode.h"

#define FUZZ_TARGET "fuzz_config"
#include "property.h"

namespace {

using fuzz::kCr;
using fuzz::kEndOfFile;
using fuzz::kLf;

class MemorySource : public dos::ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size, size_t chunk, size_t failAt)
      : data_(data), size_(size), chunk_(chunk), failAt_(failAt) {}
  long ReadBlock(uint8_t* out, size_t n) override {
    if (pos_ >= failAt_ && failAt_ < size_) return -1;  // fails before its end only
    const size_t k = std::min({n, chunk_, size_ - pos_, failAt_ - pos_});
    if (k > 0) std::memcpy(out, data_ + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }

 private:
  const uint8_t* data_;
  size_t size_, pos_ = 0, chunk_, failAt_;
};

// What the reader must deliver: every CR dropped, nothing from the first 0x1A
// on. `ended` tells whether a 0x1A was met.
std::string TextModeBytes(const uint8_t* p, size_t n, bool& ended) {
  std::string s;
  ended = false;
  for (size_t k = 0; k < n; ++k) {
    if (p[k] == kEndOfFile) {
      ended = true;
      break;
    }
    if (p[k] != kCr) s.push_back(static_cast<char>(p[k]));
  }
  return s;
}

void ReadAll(const uint8_t* data, size_t size, size_t block, size_t chunk, size_t failAt, bool configBounds) {
  MemorySource source(data, size, chunk, failAt);
  dos::TextReader reader(source, block);
  bool sawEof = false;
  const size_t reachable = std::min(size, failAt);
  const std::string want = TextModeBytes(data, reachable, sawEof);
  // A read error is met only when the source fails before its end and before a 0x1A.
  const bool errors = failAt < size && !sawEof;

  std::string all;
  bool mustEnd = false;  // a short piece without LF: the end must follow
  for (int call = 0;; ++call) {
    static const int kHeader[3] = {50, 20, 20};
    const int bound = configBounds && call < 3 ? kHeader[call] : 150;
    // Exactly `bound` bytes, so that a write past the bound is caught.
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(bound)]);
    const long n = reader.ReadLine(buffer.get(), bound);
    if (n <= 0) {
      CHECK(n == (errors ? -1 : 0), "wrong result at the end");
      if (n == 0) CHECK(buffer[0] == '\0', "no NUL stored at the end");
      // The end stays.
      CHECK(reader.ReadLine(buffer.get(), bound) == n, "the end did not stay");
      break;
    }
    CHECK(!mustEnd, "more after a short piece without LF");
    const size_t got = static_cast<size_t>(n);
    CHECK(got <= static_cast<size_t>(bound) - 1, "bound exceeded");
    CHECK(buffer[got] == '\0', "piece not NUL-terminated");
    for (size_t k = 0; k < got; ++k) {
      const uint8_t b = static_cast<uint8_t>(buffer[k]);
      CHECK(b != kCr, "CR returned");
      CHECK(b != kEndOfFile, "0x1A returned");
      CHECK(b != kLf || k + 1 == got, "piece goes on after its LF");
    }
    if (static_cast<uint8_t>(buffer[got - 1]) != kLf && got < static_cast<size_t>(bound) - 1) mustEnd = true;
    all.append(buffer.get(), got);
    CHECK(all.size() <= want.size() && std::memcmp(all.data(), want.data(), all.size()) == 0,
          "pieces are not the text-mode bytes");
  }
  CHECK(all == want, "pieces together are not the text-mode bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const size_t kSizes[8] = {1, 2, 3, 5, 8, 13, 64, 4096};
  const size_t block = kSizes[data[0] & 7];
  const size_t chunk = kSizes[(data[0] >> 3) & 7];
  const size_t failAt = (data[0] & 0x40) ? data[1] : SIZE_MAX;
  data += 2;
  size -= 2;
  ReadAll(data, size, block, chunk, failAt, true);
  ReadAll(data, size, block, chunk, failAt, false);
  return 0;
}
