// DOS text mode, done by us: on reading every CR is dropped and the first
// 0x1A ends the file; on writing each LF becomes CR LF. Portable code over
// the raw bytes of a File.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "file_system.h"

namespace platform {

inline constexpr uint8_t kCr = 0x0D;
inline constexpr uint8_t kLf = 0x0A;
inline constexpr uint8_t kEndOfFile = 0x1A;

// Drops every CR of [p, p + n) in place and returns the length left.
size_t DropCrs(uint8_t* p, size_t n);

// Lines of a text file, one read with a bound at a time.
class TextReader {
 public:
  explicit TextReader(File& file, size_t blockSize = 1 << 16);
  // One line with bound n: at most n - 1 bytes and a NUL, stops after a line
  // feed. Returns the bytes stored, 0 at the end of the file, -1 on a read
  // error (bytes read before an error are returned first).
  long ReadLine(char* buffer, int bound);
  const Status& status() const { return status_; }  // the read error, once there was one

 private:
  bool Fill();
  File& file_;
  std::vector<uint8_t> block_;
  size_t pos_ = 0, end_ = 0;
  bool ended_ = false;  // end of file or 0x1A seen
  Status status_;
};

// Text written in large blocks; the first failure sticks and is kept.
class TextWriter {
 public:
  explicit TextWriter(File& file, size_t blockSize = 1 << 20);
  // Each LF becomes CR LF.
  bool Write(const uint8_t* data, size_t n);
  // One line that holds no LF but perhaps as its last byte; it ends in CR LF
  // either way, so that it never runs into the next one.
  bool WriteLine(const uint8_t* data, size_t n);
  // Bytes as they stand, not converted.
  bool WriteRaw(const uint8_t* data, size_t n);
  bool Flush();
  bool failed() const { return !status_.ok(); }
  const Status& status() const { return status_; }
  uint64_t written() const { return written_; }  // bytes handed on to the file, and pending

 private:
  bool Put(const uint8_t* p, size_t k);
  File& file_;
  std::unique_ptr<uint8_t[]> block_;  // not zeroed: only what is written is read
  size_t blockSize_;
  size_t used_ = 0;
  uint64_t written_ = 0;
  Status status_;
};

}  // namespace platform
