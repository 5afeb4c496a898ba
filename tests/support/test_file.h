// The one platform::File in memory, for the tests, the fuzz targets and the
// benchmarks: it gives fixed bytes to reads (a few at a time if asked),
// collects what is written (or only counts it, where a benchmark measures the
// writer alone), and fails a chosen call as a disk would, with EIO.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "file_system.h"

namespace testing_support {

class TestFile final : public platform::File {
 public:
  explicit TestFile(std::string bytes = {}, size_t chunk = SIZE_MAX) : content(std::move(bytes)), chunk(chunk) {}

  std::string content;         // what reads give
  std::string written;         // what writes left, byte for byte
  bool keepWritten = true;     // false: `written` stays empty, `writtenBytes` counts
  uint64_t writtenBytes = 0;
  size_t chunk = SIZE_MAX;     // most bytes one Read gives
  size_t failReadAt = SIZE_MAX;    // once this many bytes were read, every Read fails
  size_t failWriteCall = SIZE_MAX;  // this Write (1 for the first) and every later one fail

  size_t readCalls = 0, writeCalls = 0;
  size_t largestAsk = 0;    // the most bytes one Read asked for
  size_t largestWrite = 0;  // the most bytes one Write handed over that were taken

  platform::Status Read(uint8_t* data, size_t n, size_t& got) override {
    got = 0;
    ++readCalls;
    largestAsk = std::max(largestAsk, n);
    if (closed_) return Closed();
    if (pos_ >= failReadAt) return Failed();
    got = std::min({n, chunk, content.size() - pos_, failReadAt - pos_});
    if (got > 0) std::memcpy(data, content.data() + pos_, got);
    pos_ += got;
    return platform::Status();
  }

  platform::Status ReadAt(uint64_t offset, uint8_t* data, size_t n, size_t& got) override {
    got = 0;
    if (closed_) return Closed();
    if (offset >= failReadAt) return Failed();
    if (offset >= content.size()) return platform::Status();
    const size_t at = static_cast<size_t>(offset);
    got = std::min({n, chunk, content.size() - at, failReadAt - at});
    std::memcpy(data, content.data() + at, got);
    return platform::Status();
  }

  platform::Status Write(const uint8_t* data, size_t n) override {
    if (closed_) return Closed();
    if (++writeCalls >= failWriteCall) return Failed();
    largestWrite = std::max(largestWrite, n);
    writtenBytes += n;
    if (keepWritten) written.append(reinterpret_cast<const char*>(data), n);
    return platform::Status();
  }

  platform::Status Append(const uint8_t* data, size_t n) override { return Write(data, n); }

  platform::Status Sync() override { return closed_ ? Closed() : platform::Status(); }

  platform::Status Close() override {
    closed_ = true;
    return platform::Status();
  }

  platform::Status Info(platform::FileInfo& info) override {
    if (closed_) return Closed();
    info = platform::FileInfo();
    info.type = platform::NodeType::File;
    info.size = content.size() + writtenBytes;
    return platform::Status();
  }

  platform::Status TakeOwnerAndMode(const platform::FileInfo&) override { return closed_ ? Closed() : platform::Status(); }

  const std::string& path() const override { return path_; }

 private:
  platform::Status Failed() const { return platform::Status(platform::Failure::Other, EIO, path_, "Input/output error"); }
  platform::Status Closed() const { return platform::Status(platform::Failure::Other, EBADF, path_, "Bad file descriptor"); }

  size_t pos_ = 0;
  bool closed_ = false;
  std::string path_ = "(in memory)";
};

}  // namespace testing_support
