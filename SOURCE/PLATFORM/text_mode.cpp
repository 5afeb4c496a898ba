#include "text_mode.h"

#include <algorithm>
#include <cstring>

namespace platform {

// Lists run to hundreds of megabytes, so the CRs are found with memchr, not byte by byte.
size_t DropCrs(uint8_t* p, size_t n) {
  if (n == 0) return 0;
  uint8_t* const end = p + n;
  uint8_t* cr = static_cast<uint8_t*>(std::memchr(p, kCr, n));
  if (!cr) return n;
  // Bytes before the first CR stay put; each later run slides down over the gap, with memmove
  // because the ranges may overlap. For "a CR b CR c", b moves to index 1, c to index 2, and 3 is
  // returned.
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

// At least one byte, since a read into an empty block would look like the end of the file.
TextReader::TextReader(File& file, size_t blockSize) : file_(file), block_(std::max<size_t>(blockSize, 1)) {}

// Takes the next block; false when nothing more can be had. The first 0x1A
// ends the file for good: whatever stands after it is never returned.
bool TextReader::Fill() {
  pos_ = end_ = 0;
  if (ended_ || !status_.ok()) return false;
  size_t got = 0;
  Status s = file_.Read(block_.data(), block_.size(), got);
  if (!s.ok()) {
    status_ = std::move(s);
    return false;
  }
  if (got == 0) {
    ended_ = true;
    return false;
  }
  got = std::min(got, block_.size());
  if (const void* eof = std::memchr(block_.data(), kEndOfFile, got)) {
    got = static_cast<size_t>(static_cast<const uint8_t*>(eof) - block_.data());
    ended_ = true;
  }
  end_ = got;
  // A 0x1A at the very front of a block leaves nothing, which is the end at once.
  return got > 0;
}

// With bound 4, "AB CR LF" is stored as "AB LF" and gives 3. With bound 3 it gives "AB", and the
// next call returns the line feed alone.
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
  if (count == 0 && !status_.ok()) return -1;
  return static_cast<long>(count);
}

TextWriter::TextWriter(File& file, size_t blockSize)
    : file_(file), block_(new uint8_t[std::max<size_t>(blockSize, 4)]), blockSize_(std::max<size_t>(blockSize, 4)) {}

// A full block is flushed only when more bytes come, so it may stay pending. With a block of 4
// holding 3, 6 more bytes go in as 1, 4 and 1, with a flush between the parts.
bool TextWriter::Put(const uint8_t* p, size_t k) {
  while (k > 0) {
    if (used_ == blockSize_ && !Flush()) return false;
    const size_t m = std::min(k, blockSize_ - used_);
    std::memcpy(block_.get() + used_, p, m);
    used_ += m;
    written_ += m;
    p += m;
    k -= m;
  }
  return true;
}

// A last piece without LF gets no line end, and a CR already in the data is kept: CR LF comes out
// as CR CR LF.
bool TextWriter::Write(const uint8_t* data, size_t n) {
  if (failed()) return false;
  static const uint8_t kCrLf[2] = {kCr, kLf};
  const uint8_t* const end = data + n;
  while (data < end) {
    const uint8_t* lf = static_cast<const uint8_t*>(std::memchr(data, kLf, static_cast<size_t>(end - data)));
    const uint8_t* stop = lf ? lf : end;
    if (!Put(data, static_cast<size_t>(stop - data))) return false;
    if (!lf) break;
    if (!Put(kCrLf, 2)) return false;
    data = lf + 1;
  }
  return true;
}

bool TextWriter::WriteLine(const uint8_t* data, size_t n) {
  if (failed()) return false;
  if (n > 0 && data[n - 1] == kLf) --n;
  // With a block of 16 holding 10, a line of 5 needs 17 in all, so the block is flushed and the
  // line then fits. A line of 15 needs 17 by itself and goes through Put in pieces.
  if (used_ + n + 2 > blockSize_) {
    if (!Flush()) return false;
    if (n + 2 > blockSize_) {
      static const uint8_t kCrLf[2] = {kCr, kLf};
      return Put(data, n) && Put(kCrLf, 2);
    }
  }
  std::memcpy(block_.get() + used_, data, n);
  block_[used_ + n] = kCr;
  block_[used_ + n + 1] = kLf;
  used_ += n + 2;
  written_ += n + 2;
  return true;
}

bool TextWriter::WriteRaw(const uint8_t* data, size_t n) { return !failed() && Put(data, n); }

bool TextWriter::Flush() {
  if (failed()) return false;
  if (used_ == 0) return true;
  Status s = file_.Write(block_.get(), used_);
  // The block counts as empty even after a failed write; its bytes are not tried again.
  used_ = 0;
  if (!s.ok()) {
    status_ = std::move(s);
    return false;
  }
  return true;
}

}  // namespace platform
