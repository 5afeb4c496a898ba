#include "clean_description.h"

#include <algorithm>
#include <cstdint>

#include "code_page_437.h"
#include "text_mode.h"

namespace listadd {
namespace {

constexpr char kEndOfText = static_cast<char>(platform::kEndOfFile);
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kEscape = 0x1B;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsControl(uint8_t b) { return (b < 0x20 && b != kTab) || b == 0x7F; }

// UTF-8 that the page can show, as the page's bytes; anything else as it is.
std::string InCodePage437(std::string_view text) {
  const bool marked = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
  const std::string_view body = marked ? text.substr(kByteOrderMark.size()) : text;
  std::string converted;
  if (platform::Utf8ToCodePage437(body, converted) && (marked || converted.size() < body.size())) return converted;
  return std::string(text);
}

// The ANSI sequence that begins at piece[at] (an ESC): its length, 0 when it
// is no whole sequence; `forward` gets the blanks of a cursor movement forward.
size_t SequenceAt(std::string_view piece, size_t at, size_t& forward) {
  forward = 0;
  size_t k = at + 1;
  if (k >= piece.size() || piece[k] != '[') return 0;
  ++k;
  const size_t parameters = k;
  while (k < piece.size() && piece[k] >= 0x30 && piece[k] <= 0x3F) ++k;
  const size_t intermediates = k;
  while (k < piece.size() && piece[k] >= 0x20 && piece[k] <= 0x2F) ++k;
  if (k >= piece.size() || piece[k] < 0x40 || piece[k] > 0x7E) return 0;
  if (piece[k] == 'C' && intermediates == k) {
    const std::string_view n = piece.substr(parameters, intermediates - parameters);
    if (std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      for (char c : n) forward = std::min<size_t>(forward * 10 + static_cast<size_t>(c - '0'), kLineWidth);
      forward = std::max<size_t>(forward, 1);  // no number, or 0: one
    }
  }
  return k + 1 - at;
}

// One line: sequences and control bytes dealt with, trailing blanks and tabs gone.
std::string CleanLine(std::string_view piece) {
  std::string line;
  line.reserve(piece.size());
  for (size_t k = 0; k < piece.size();) {
    const uint8_t b = static_cast<uint8_t>(piece[k]);
    if (b == kEscape) {
      size_t forward = 0;
      if (const size_t length = SequenceAt(piece, k, forward); length > 0) {
        if (line.size() < kLineWidth) line.append(std::min(forward, kLineWidth - line.size()), ' ');
        k += length;
        continue;
      }
    }
    line.push_back(IsControl(b) ? ' ' : piece[k]);
    ++k;
  }
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  line.resize(end);
  return line;
}

}  // namespace

std::vector<std::string> CleanDescription(std::string_view raw) {
  if (const size_t eof = raw.find(kEndOfText); eof != std::string_view::npos) raw = raw.substr(0, eof);
  const std::string text = InCodePage437(raw);

  std::vector<std::string> lines;
  size_t withText = 0;
  bool emptyBefore = false;  // an empty line since the last one with text
  for (size_t at = 0; at <= text.size() && withText < kMaxTextLines;) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    std::string line = CleanLine(std::string_view(text).substr(at, end - at));
    if (line.empty()) {
      emptyBefore = !lines.empty();
    } else {
      if (emptyBefore) lines.emplace_back();
      emptyBefore = false;
      lines.push_back(std::move(line));
      ++withText;
    }
    if (end == text.size()) break;
    at = end + 1;
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

}  // namespace listadd
