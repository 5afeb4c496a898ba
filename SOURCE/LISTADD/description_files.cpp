/*
 * Turns the text of two kinds of description list into a table from upper-cased file name to
 * description. Both parsers take their lines from one splitter and cut the name off the front; one
 * format gives each file a single line, the other lets later lines continue a description. The
 * first entry for a name wins. Descriptions come out as raw text, with control bytes and trailing
 * blanks still in them.
 */
#include "description_files.h"

#include <cstdint>
#include <vector>

#include "dos_name.h"
#include "text_mode.h"

namespace listadd {
namespace {

constexpr char kEndOfText = static_cast<char>(platform::kEndOfFile);
constexpr char kEndOfDescription = 0x04;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kContinuationIndent = 30;
constexpr size_t kTabStop = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The views point into the caller's text, which must outlive them. A line end at the very end of
// the text adds no empty line after it.
std::vector<std::string_view> Lines(std::string_view text) {
  if (const size_t eof = text.find(kEndOfText); eof != std::string_view::npos) text = text.substr(0, eof);
  // Left in place, the mark would become part of the first file name.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
    if (end < text.size() && text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

std::string_view SkipBlanks(std::string_view s) {
  size_t k = 0;
  while (k < s.size() && IsBlank(s[k])) ++k;
  return s.substr(k);
}

// The first word of `s` (up to a blank) and what follows it, blanks skipped.
std::string_view Word(std::string_view s, std::string_view& after) {
  size_t k = 0;
  while (k < s.size() && !IsBlank(s[k])) ++k;
  after = SkipBlanks(s.substr(k));
  return s.substr(0, k);
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "123456" or "123,456": digits, or 1 to 3 of them and groups of ",ddd".
bool IsSize(std::string_view s) {
  // In "1,234,567" the commas stand at 1 and 5, and the loop ends at 9, the length; "12,34" fails
  // because fewer than 4 bytes are left at its comma.
  const size_t comma = s.find(',');
  if (comma == std::string_view::npos) return AllDigits(s);
  if (comma == 0 || comma > 3 || !AllDigits(s.substr(0, comma))) return false;
  for (size_t at = comma; at < s.size(); at += 4)
    if (s[at] != ',' || s.size() - at < 4 || !AllDigits(s.substr(at + 1, 3))) return false;
  return true;
}

// MM-DD-YY, MM/DD/YY, or with a year of 4 digits; one kind of separator.
bool IsDate(std::string_view s) {
  // The length comes first because bytes 2 and 5 are read unchecked below. Only the shape counts:
  // "99-99-99" passes.
  if (s.size() != 8 && s.size() != 10) return false;
  const char separator = s[2];
  return (separator == '-' || separator == '/') && s[5] == separator && AllDigits(s.substr(0, 2)) &&
         AllDigits(s.substr(3, 2)) && AllDigits(s.substr(6));
}

// The columns of a line's leading blanks, or SIZE_MAX when only blanks
// stand in it.
size_t Indent(std::string_view line, size_t& bytes) {
  size_t column = 0;
  // A tab goes to the next multiple of 8: three blanks and a tab make column 8, not 4.
  for (bytes = 0; bytes < line.size() && IsBlank(line[bytes]); ++bytes)
    column = line[bytes] == '\t' ? (column / kTabStop + 1) * kTabStop : column + 1;
  return bytes == line.size() ? SIZE_MAX : column;
}

}  // namespace

FileDescriptions ParseDescriptIon(std::string_view text) {
  FileDescriptions out;
  for (std::string_view line : Lines(text)) {
    std::string_view name, rest;
    if (!line.empty() && line[0] == '"') {
      const size_t close = line.find('"', 1);
      if (close == std::string_view::npos) continue;
      name = line.substr(1, close - 1);
      rest = line.substr(close + 1);
      if (!rest.empty() && !IsBlank(rest[0])) continue;  // "A"B is no name
      rest = SkipBlanks(rest);
    } else {
      name = Word(line, rest);
    }
    // Also drops lines that begin with a blank, since their first word is empty.
    if (name.empty()) continue;
    rest = rest.substr(0, rest.find(kEndOfDescription));
    out.emplace(platform::UpperCasedAZ(name), std::string(rest));
  }
  return out;
}

FileDescriptions ParseFilesBbs(std::string_view text) {
  FileDescriptions out;
  std::string* current = nullptr;  // the description that a continuation line adds to
  for (std::string_view line : Lines(text)) {
    if (line.empty()) {
      current = nullptr;
      continue;
    }
    if (IsBlank(line[0])) {
      size_t bytes = 0;
      const size_t indent = Indent(line, bytes);
      std::string_view more;
      // Must come before line[bytes] is read: here bytes equals the line's length.
      if (indent == SIZE_MAX) {
        current = nullptr;
        continue;
      }
      // A marker continues the description at any indent; without one the text must start at
      // column 30 or beyond.
      if (line[bytes] == '|' || line[bytes] == '+') {
        more = line.substr(bytes + 1);
        if (!more.empty() && more[0] == ' ') more.remove_prefix(1);
      } else if (indent >= kContinuationIndent) {
        more = line.substr(bytes);
      } else {
        current = nullptr;
        continue;
      }
      if (current != nullptr) current->append("\n").append(more);
      continue;
    }
    std::string_view rest;
    const std::string_view name = Word(line, rest);
    std::string_view after;
    const std::string_view first = Word(rest, after);
    // "12,345 01-02-95 Text" leaves "Text". A size without a date, or with nothing after the date,
    // stays in the description, so "3 games" keeps its number.
    if (IsSize(first) && !after.empty()) {
      std::string_view afterDate;
      if (IsDate(Word(after, afterDate)) && !afterDate.empty()) rest = afterDate;
    } else if (IsDate(first) && !after.empty()) {
      rest = after;
    }
    const auto [at, isNew] = out.emplace(platform::UpperCasedAZ(name), std::string(rest));
    // A repeated name gets no current description, so its continuation lines are dropped instead
    // of joining the first entry's. The pointer is kept only until the next entry line.
    current = isNew ? &at->second : nullptr;
  }
  return out;
}

}  // namespace listadd
