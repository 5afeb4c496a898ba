// What every system's open file shares: text mode over raw blocks, the
// sticky failures, the close that happens once, and the list for CloseAll.
// A system's file adds only the calls on its own handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "dos_file.h"
#include "text_mode.h"

namespace dos {

class BufferedFile : public File, private ByteSource, private ByteSink {
 public:
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  long ReadLine(char* buffer, int bound) final;
  bool ReadRest(std::vector<uint8_t>& out) final;
  bool Write(const uint8_t* data, size_t n) final;
  bool WriteLine(const uint8_t* data, size_t n) final;
  bool Flush() final;
  bool Sync() final;
  bool Close() final;

 protected:
  explicit BufferedFile(bool writing);
  // The system's file must call Close() in its own destructor: here the
  // handle would already be gone.
  ~BufferedFile() override = default;

  virtual bool IsOpen() const = 0;
  // The calls on the handle. Only made while it is open; the fault seam has
  // already had its say.
  virtual long ReadRaw(uint8_t* data, size_t n) = 0;
  virtual bool WriteRaw(const uint8_t* data, size_t n) = 0;
  virtual bool SyncRaw() = 0;
  virtual bool CloseRaw() = 0;  // made once; IsOpen() is false after it
  // The bytes left to read, 0 when unknown; it only sizes ReadRest's vector.
  virtual size_t BytesLeft() = 0;

 private:
  long ReadBlock(uint8_t* data, size_t n) final;
  bool WriteBlock(const uint8_t* data, size_t n) final;

  std::optional<TextReader> reader_;
  std::optional<TextWriter> writer_;
  bool writeFailed_ = false;  // a failed flush sticks like the writer's own failures
  bool closed_ = true;        // the result of the close, for a second Close
  BufferedFile* prev_ = nullptr;
  BufferedFile* next_ = nullptr;
};

}  // namespace dos
