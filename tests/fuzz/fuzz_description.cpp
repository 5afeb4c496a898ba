// Archive bytes through the description reading, with every bound small and
// large: no read outside the archive or past the byte limit, whatever comes
// back is a valid description, and the same bytes read again give the same
// one. The same bytes taken as a description's text, and as a folder's
// DESCRIPT.ION and FILES.BBS, must clean into valid descriptions too, and the
// entry made of any of them must be left as it is by a TIDYLIST pass (with
// the same capitalizing), no line past 79 bytes but the entry line, no more
// than 30 lines.
//
// First input byte: bits 0-1 the byte limit, bits 2-3 the member limit, bits
// 4-5 the description limit, bit 6 a read error from the offset that the
// second byte gives (in 16-byte steps), bit 7 a small unpacking limit. The
// rest is the archive.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "archive_description.h"
#include "clean_description.h"
#include "code_page_437.h"
#include "description_files.h"
#include "load_list.h"
#include "new_entry.h"
#include "process_area.h"
#include "test_file.h"
#include "write_entries.h"

#define FUZZ_TARGET "fuzz_description"
#include "property.h"

namespace {

using listadd::Description;
using listadd::DescriptionSource;

class Bytes : public listadd::ArchiveBytes {
 public:
  Bytes(const uint8_t* data, size_t size, uint64_t failAt) : data_(data), size_(size), failAt_(failAt) {}
  uint64_t read = 0;

  uint64_t Size() const override { return size_; }
  long ReadAt(uint64_t offset, uint8_t* out, size_t n) override {
    CHECK(n > 0, "a read of nothing");
    CHECK(offset < size_ && n <= size_ - offset, "a read outside the archive");
    if (offset + n > failAt_) return -1;
    std::memcpy(out, data_ + offset, n);
    read += n;
    return static_cast<long>(n);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  uint64_t failAt_;
};

void CheckLines(const std::vector<std::string>& lines, uint64_t maxBytes) {
  size_t withText = 0;
  uint64_t total = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    for (char c : line) {
      const uint8_t b = static_cast<uint8_t>(c);
      CHECK(!((b < 0x20 && b != 0x09) || b == 0x7F), "a control byte in a line");
    }
    CHECK(line.empty() || (line.back() != ' ' && line.back() != '\t'), "a trailing blank");
    CHECK(!line.empty() || (k > 0 && k + 1 < lines.size() && !lines[k - 1].empty()),
          "an empty line first, last or after another");
    withText += !line.empty();
    total += line.size();
  }
  CHECK(withText <= listadd::kMaxTextLines, "more than 10 lines with text");
  // A cursor movement of a few bytes may stand for up to 79 blanks.
  CHECK(total <= 20 * maxBytes, "more bytes in the lines than the description limit lets through");
}

// The entry of a file with this description, and what a TIDYLIST pass makes of it.
void CheckEntry(const std::vector<std::string>& lines, uint8_t seed) {
  static const uint64_t kSizes[4] = {0, 123, 1234567, 99999999};
  const bool capitalize = (seed & 4) == 0;
  const listadd::NewEntry entry = listadd::FormatEntry("FILE.ZIP", kSizes[seed & 3], {1994, 1, 15}, lines, capitalize);
  CHECK(!entry.lines.empty(), "no entry made");
  size_t count = 0;
  for (size_t at = 0; at < entry.lines.size(); ++count) {
    const size_t end = entry.lines.find("\r\n", at);
    CHECK(end != std::string::npos, "a line without its CR LF");
    CHECK(count == 0 || end - at <= listadd::kLineWidth, "a continuation line past 79 bytes");
    CHECK(count == 0 || entry.lines.compare(at, 2, "\x02 ") == 0, "a continuation line without its break byte");
    at = end + 2;
  }
  CHECK(count <= listadd::kMaxEntryLines, "more than 30 lines");
  for (char c : entry.lines) CHECK(c != 0x1A, "a 0x1A in an entry");
  tidylist::EntryTable table;
  tidylist::TakeListText(common::Bytes(entry.lines.begin(), entry.lines.end()), table);
  tidylist::LoadList(table, true, capitalize);
  CHECK(table.passThrough.empty(), "a line of the entry passed through");
  testing_support::TestFile out;
  platform::TextWriter writer(out);
  tidylist::WriteNewList(table, writer);
  writer.Flush();
  CHECK(out.written == entry.lines, "a TIDYLIST pass changed the entry");
}

bool Printable(const std::string& s) {
  for (char c : s)
    if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) >= 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const uint64_t kBytes[4] = {32u << 20, 100000, 5000, 200};
  static const uint32_t kMembers[4] = {4096, 16, 3, 1};
  static const uint32_t kDescription[4] = {64 * 1024, 1000, 50, 1};
  listadd::ArchiveLimits limits;
  limits.maxBytesRead = kBytes[data[0] & 3];
  limits.maxMembers = kMembers[(data[0] >> 2) & 3];
  limits.maxDescriptionBytes = kDescription[(data[0] >> 4) & 3];
  if (data[0] & 0x80) limits.maxBytesUnpacked = 10000;
  const uint64_t failAt = (data[0] & 0x40) ? uint64_t{data[1]} * 16 : UINT64_MAX;
  const uint8_t seed = data[1];
  data += 2;
  size -= 2;

  Bytes archive(data, size, failAt);
  const Description d = listadd::ReadDescription(archive, limits);
  CHECK(archive.read <= limits.maxBytesRead, "read past the byte limit");
  Bytes again(data, size, failAt);
  const Description d2 = listadd::ReadDescription(again, limits);
  CHECK(d2.source == d.source && d2.member == d.member && d2.lines == d.lines && d2.reason == d.reason,
        "the same bytes read again gave another description");
  CheckLines(d.lines, limits.maxDescriptionBytes);
  switch (d.source) {
    case DescriptionSource::Found:
      CHECK(!d.member.empty() && d.reason.empty(), "found without a member, or with a reason");
      break;
    case DescriptionSource::Unreadable:
    case DescriptionSource::Unsupported:
      CHECK(!d.reason.empty() && Printable(d.reason), "no reason, or one that is not printable");
      CHECK(d.lines.empty(), "lines from an unreadable archive");
      break;
    case DescriptionSource::NotAnArchive:
    case DescriptionSource::NoDescription:
    case DescriptionSource::NoArchiveSupport:
      CHECK(d.lines.empty() && d.member.empty() && d.reason.empty(), "more than the source says");
      break;
    default:
      CHECK(false, "no such source");
  }
  CheckEntry(d.lines, seed);

  // The bytes as a description's text.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = listadd::CleanDescription(text);
  CheckLines(lines, size);
  CHECK(listadd::CleanDescription(text) == lines, "the same text cleaned twice gave two descriptions");
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  // Clean lines clean into themselves, unless their bytes happen to be UTF-8
  // that the page has, which the cleaning converts.
  std::string converted;
  if (!platform::Utf8ToCodePage437(joined, converted) || converted.size() == joined.size()) {
    CHECK(listadd::CleanDescription(joined) == lines, "cleaning clean lines changed them");
  }
  CheckEntry(lines, seed);

  // And as a folder's description files: every description they give is one.
  size_t checked = 0;
  for (const auto& parsed : {listadd::ParseDescriptIon(text), listadd::ParseFilesBbs(text)}) {
    for (const auto& [name, description] : parsed) {
      CHECK(!name.empty(), "a description of no name");
      CHECK(description.size() <= size, "a description longer than its file");
      if (checked++ < 4) CheckEntry(listadd::CleanDescription(description), seed);
    }
  }
  return 0;
}
