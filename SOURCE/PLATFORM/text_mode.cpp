#include "text_mode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "fault.h"

namespace dos {
namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kEndOfFile = 0x1A;

// Drops every CR of [p, p + n) in place and returns the length left. Lists run
// to hundreds of megabytes, so the CRs are found with memchr, not byte by byte.
size_t DropCrs(uint8_t* p, size_t n) {
  if (n == 0) return 0;
  uint8_t* const end = p + n;
  uint8_t* cr = static_cast<uint8_t*>(std::memchr(p, kCr, n));
  if (!cr) return n;
  uint8_t* to = cr;
  const uint8_t* from = cr + 1;
  while (from < end) {
    const uint8_t* next = static_cast<const uint8_t*>(std::memchr(from, kCr, static_cast<size_t>(end - from)));
    const uint8_t* stop = next ? next : end;
    const size_t run = static_cast<size_t>(stop - from);
    std::memmove(to, from, run);
    to += run;
    if (!next) break;
    from = next + 1;
  }
  return static_cast<size_t>(to - p);
}

void AppendWithoutCrs(std::vector<uint8_t>& out, const uint8_t* p, size_t n) {
  const uint8_t* const end = p + n;
  while (p < end) {
    const uint8_t* cr = static_cast<const uint8_t*>(std::memchr(p, kCr, static_cast<size_t>(end - p)));
    const uint8_t* stop = cr ? cr : end;
    out.insert(out.end(), p, stop);
    if (!cr) break;
    p = cr + 1;
  }
}

}  // namespace

TextReader::TextReader(ByteSource& source, size_t blockSize)
    : source_(source), block_(std::max<size_t>(blockSize, 1)) {}

// Takes the next block; false when nothing more can be had. The first 0x1A
// ends the file for good: whatever stands after it is never returned.
bool TextReader::Fill() {
  pos_ = end_ = 0;
  if (ended_ || failed_) return false;
  const long n = source_.ReadBlock(block_.data(), block_.size());
  if (n < 0) {
    failed_ = true;
    return false;
  }
  if (n == 0) {
    ended_ = true;
    return false;
  }
  size_t got = std::min(static_cast<size_t>(n), block_.size());
  if (const void* eof = std::memchr(block_.data(), kEndOfFile, got)) {
    got = static_cast<size_t>(static_cast<const uint8_t*>(eof) - block_.data());
    ended_ = true;
  }
  end_ = got;
  return got > 0;
}

long TextReader::ReadLine(char* buffer, int bound) {
  if (bound <= 0) return 0;
  const size_t limit = static_cast<size_t>(bound) - 1;
  size_t count = 0;
  bool lineEnded = false;
  while (count < limit && !lineEnded) {
    if (pos_ == end_ && !Fill()) break;
    const uint8_t* p = block_.data() + pos_;
    const size_t avail = end_ - pos_;
    size_t i = 0;
    while (i < avail && count < limit) {
      const uint8_t c = p[i++];
      if (c == kCr) continue;  // dropped wherever it stands, and not counted
      buffer[count++] = static_cast<char>(c);
      if (c == kLf) {
        lineEnded = true;
        break;
      }
    }
    pos_ += i;
  }
  buffer[count] = '\0';
  // Bytes read before an error are returned first; the error comes on the next call.
  if (count == 0 && failed_) return -1;
  return static_cast<long>(count);
}

bool TextReader::ReadRest(std::vector<uint8_t>& out, size_t sizeHint) {
  if (failed_) return false;
  // The rest of the file is about to be held in memory whole: the allocation that counts.
  if (InjectFault(FaultOp::Alloc)) throw std::bad_alloc();
  const size_t start = out.size();
  if (sizeHint > 0 && !ended_) {
    // Read straight into `out`, sized once, and convert there: text mode only
    // ever shortens, so no second copy of a large list is needed.
    const size_t buffered = end_ - pos_;
    out.resize(start + buffered + sizeHint);
    if (buffered > 0) std::memcpy(out.data() + start, block_.data() + pos_, buffered);
    pos_ = end_ = 0;
    size_t filled = start + buffered;
    while (filled < out.size()) {
      const long n = source_.ReadBlock(out.data() + filled, out.size() - filled);
      if (n < 0) {
        failed_ = true;
        break;
      }
      if (n == 0) {
        ended_ = true;
        break;
      }
      const size_t got = std::min(static_cast<size_t>(n), out.size() - filled);
      if (const void* eof = std::memchr(out.data() + filled, kEndOfFile, got)) {
        filled = static_cast<size_t>(static_cast<const uint8_t*>(eof) - out.data());
        ended_ = true;
        break;
      }
      filled += got;
    }
    out.resize(start + DropCrs(out.data() + start, filled - start));
    if (failed_) return false;
  } else {
    if (end_ > pos_) AppendWithoutCrs(out, block_.data() + pos_, end_ - pos_);
    pos_ = end_ = 0;
  }
  // Whatever lies beyond the hint (a file that grew meanwhile), the ordinary way.
  while (Fill()) {
    AppendWithoutCrs(out, block_.data(), end_);
    pos_ = end_;
  }
  return !failed_;
}

TextWriter::TextWriter(ByteSink& sink, size_t blockSize) : sink_(sink), block_(std::max<size_t>(blockSize, 1)) {}

bool TextWriter::Write(const uint8_t* data, size_t n) {
  if (failed_) return false;
  auto put = [this](const uint8_t* p, size_t k) {
    while (k > 0) {
      if (used_ == block_.size() && !Flush()) return false;
      const size_t m = std::min(k, block_.size() - used_);
      std::memcpy(block_.data() + used_, p, m);
      used_ += m;
      p += m;
      k -= m;
    }
    return true;
  };
  static const uint8_t kCrLf[2] = {kCr, kLf};
  const uint8_t* const end = data + n;
  while (data < end) {
    const uint8_t* lf = static_cast<const uint8_t*>(std::memchr(data, kLf, static_cast<size_t>(end - data)));
    const uint8_t* stop = lf ? lf : end;
    if (!put(data, static_cast<size_t>(stop - data))) return false;
    if (!lf) break;
    if (!put(kCrLf, 2)) return false;
    data = lf + 1;
  }
  return true;
}

bool TextWriter::WriteLine(const uint8_t* data, size_t n) {
  if (failed_) return false;
  if (n > 0 && data[n - 1] == kLf) --n;
  if (used_ + n + 2 > block_.size()) {
    if (!Flush()) return false;
    if (n + 2 > block_.size()) {
      static const uint8_t kLineFeed = kLf;
      return Write(data, n) && Write(&kLineFeed, 1);
    }
  }
  std::memcpy(block_.data() + used_, data, n);
  block_[used_ + n] = kCr;
  block_[used_ + n + 1] = kLf;
  used_ += n + 2;
  return true;
}

bool TextWriter::Flush() {
  if (failed_) return false;
  if (used_ == 0) return true;
  const bool ok = sink_.WriteBlock(block_.data(), used_);
  used_ = 0;
  if (!ok) failed_ = true;
  return ok;
}

}  // namespace dos
