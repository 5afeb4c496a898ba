/*
 * Builds a message by putting a value in place of its marker.
 */
#include "say.h"

namespace tidylist {

std::string Fill(std::string_view format, std::string_view value) {
  std::string out(format);
  size_t at = out.find("%s");
  // Replaced once, so a "%s" inside the value stays; without a marker the format comes back
  // unchanged.
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

std::string Fill(std::string_view format, long value) {
  std::string out(format);
  size_t at = out.find("%d");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(value));
  return out;
}

}  // namespace tidylist
