// A new list kept in memory, for an area prepared ahead where the folder
// cannot hold a file without a name: it is written to the temporary file at
// the area's turn.
#pragma once

#include <string>

#include "bytes.h"
#include "file_system.h"

namespace tidylist {

class CollectedFile final : public platform::File {
 public:
  common::Bytes bytes;

  platform::Status Read(uint8_t*, size_t, size_t& got) override {
    got = 0;
    return platform::Status();
  }
  platform::Status ReadAt(uint64_t, uint8_t*, size_t, size_t& got) override {
    got = 0;
    return platform::Status();
  }
  platform::Status Write(const uint8_t* data, size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return platform::Status();
  }
  platform::Status Append(const uint8_t* data, size_t n) override { return Write(data, n); }
  platform::Status Sync() override { return platform::Status(); }
  platform::Status Close() override { return platform::Status(); }
  platform::Status Info(platform::FileInfo&) override { return platform::Status(); }
  platform::Status TakeOwnerAndMode(const platform::FileInfo&) override { return platform::Status(); }
  const std::string& path() const override { return path_; }

 private:
  std::string path_ = "(in memory)";
};

}  // namespace tidylist
