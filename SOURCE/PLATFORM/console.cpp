/*
 * Gathers output in a fixed block and passes it to the host's writes when the next text does not
 * fit; a text of a block or more goes straight out after what was pending, which keeps the order.
 */
#include "console.h"

#include <cstring>

namespace platform {

void BufferedConsole::Write(std::string_view text) {
  if (text.size() > kBlock - pendingBytes_) {
    Flush();
    if (text.size() >= kBlock) {
      WriteOut(text.data(), text.size());
      return;
    }
  }
  std::memcpy(pending_ + pendingBytes_, text.data(), text.size());
  pendingBytes_ += text.size();
}

void BufferedConsole::Flush() {
  const size_t n = pendingBytes_;
  pendingBytes_ = 0;
  if (n > 0) WriteOut(pending_, n);
}

void BufferedConsole::Error(std::string_view line) {
  Flush();
  WriteErr(line.data(), line.size());
}

}  // namespace platform
