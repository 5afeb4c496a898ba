// A dos::File that collects what is written, in text mode, in memory.
#pragma once

#include <string>

#include "dos_file.h"

namespace testing_support {

class MemoryFile : public dos::File {
 public:
  std::string written;  // bytes as they would stand on disk (LF as CR LF)

  long ReadLine(char*, int) override { return 0; }
  bool ReadRest(std::vector<uint8_t>&) override { return true; }
  bool Write(const uint8_t* data, size_t n) override {
    for (size_t k = 0; k < n; ++k) {
      if (data[k] == '\n') written.push_back('\r');
      written.push_back(static_cast<char>(data[k]));
    }
    return true;
  }
  bool Flush() override { return true; }
  bool Sync() override { return true; }
  bool Close() override { return true; }
  bool Info(dos::FileInfo&) override { return false; }
  bool TakeOwnerAndMode(const dos::FileInfo&) override { return true; }
};

}  // namespace testing_support
