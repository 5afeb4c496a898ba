// Standard output and standard error. The programs' texts are code page 437
// bytes and go to standard output exactly as they stand whenever it is not a
// terminal; standard error takes one line per failure, with its reason.
#pragma once

#include <string_view>

namespace platform {

class Console {
 public:
  virtual ~Console() = default;

  // The host's, for `main`.
  static Console& Default();

  virtual void Write(std::string_view text) = 0;  // standard output, buffered
  virtual void Flush() = 0;                       // before a step that takes time, and at the end
  virtual bool IsTerminal() = 0;                  // standard output is a terminal, not a file or pipe
  // One line on standard error, its line feed included; pending output goes first.
  virtual void Error(std::string_view line) = 0;
};

// The console buffering, the same on every host; a host supplies the writes.
class BufferedConsole : public Console {
 public:
  void Write(std::string_view text) override;
  void Flush() override;
  void Error(std::string_view line) override;

 protected:
  // All of it, across partial writes; a closed or full output loses the text,
  // as there is nowhere else to report it.
  virtual void WriteOut(const char* data, size_t n) = 0;
  virtual void WriteErr(const char* data, size_t n) = 0;

 private:
  static constexpr size_t kBlock = 1 << 16;
  char pending_[kBlock];
  size_t pendingBytes_ = 0;
};

}  // namespace platform
