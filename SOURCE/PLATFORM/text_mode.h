// DOS text mode, done by us: on reading every CR is dropped and the first
// 0x1A ends the file; on writing each LF becomes CR LF. Portable code; the
// file implementations feed it blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dos {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n raw bytes; 0 at the end, -1 on an error.
  virtual long ReadBlock(uint8_t* data, size_t n) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool WriteBlock(const uint8_t* data, size_t n) = 0;
};

class TextReader {
 public:
  explicit TextReader(ByteSource& source, size_t blockSize = 1 << 16);
  long ReadLine(char* buffer, int bound);  // as dos::File::ReadLine
  bool ReadRest(std::vector<uint8_t>& out, size_t sizeHint = 0);
  bool failed() const { return failed_; }

 private:
  bool Fill();
  ByteSource& source_;
  std::vector<uint8_t> block_;
  size_t pos_ = 0, end_ = 0;
  bool ended_ = false;   // end of file or 0x1A seen
  bool failed_ = false;  // a read error seen
};

class TextWriter {
 public:
  explicit TextWriter(ByteSink& sink, size_t blockSize = 1 << 20);
  bool Write(const uint8_t* data, size_t n);
  bool WriteLine(const uint8_t* data, size_t n);  // as dos::File::WriteLine, without a search for LF
  bool Flush();
  bool failed() const { return failed_; }

 private:
  ByteSink& sink_;
  std::vector<uint8_t> block_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace dos
