/*
 * Writes list bytes as HTML text, one byte at a time: the switch settles markup, tab and break
 * bytes, and the rest become UTF-8 by way of their glyph.
 */
#include "page_text.h"

#include "code_page_437.h"
#include "entry_layout.h"

namespace listall {

void AppendPageText(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    switch (c) {
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '&': out += "&amp;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&#39;"; continue;
      case '\t': out += '\t'; continue;
      case static_cast<char>(common::layout::kBreak):
        out += '\n';
        out.append(kDescriptionColumn, ' ');
        continue;
      default:
        break;
    }
    // The cast keeps bytes from 0x80 up from turning negative where plain char is signed.
    char utf8[platform::kUtf8PerCodePage437Byte];
    out.append(utf8, platform::Utf8Of(platform::CodePage437Glyph(static_cast<uint8_t>(c)), utf8));
  }
}

void AppendPageLine(std::string& out, std::string_view line) {
  if (!line.empty() && line.front() == static_cast<char>(common::layout::kBreak)) {
    out.append(kDescriptionColumn, ' ');
    // Taken off here, or AppendPageText would add a second line break.
    line.remove_prefix(1);
  }
  AppendPageText(out, line);
}

}  // namespace listall
