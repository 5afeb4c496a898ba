// A new list kept in memory, for an area prepared ahead where the folder
// cannot hold a file without a name: it is written to the temporary file at
// the area's turn.
#pragma once

#include <string>

#include "bytes.h"
#include "file_system.h"

namespace tidylist {

class CollectedFile final : public dos::File {
 public:
  bbs::Bytes bytes;

  dos::Status Read(uint8_t*, size_t, size_t& got) override {
    got = 0;
    return dos::Status();
  }
  dos::Status ReadAt(uint64_t, uint8_t*, size_t, size_t& got) override {
    got = 0;
    return dos::Status();
  }
  dos::Status Write(const uint8_t* data, size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return dos::Status();
  }
  dos::Status Append(const uint8_t* data, size_t n) override { return Write(data, n); }
  dos::Status Sync() override { return dos::Status(); }
  dos::Status Close() override { return dos::Status(); }
  dos::Status Info(dos::FileInfo&) override { return dos::Status(); }
  dos::Status TakeOwnerAndMode(const dos::FileInfo&) override { return dos::Status(); }
  const std::string& path() const override { return path_; }

 private:
  std::string path_ = "(in memory)";
};

}  // namespace tidylist
