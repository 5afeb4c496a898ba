// Archive bytes through the description reading, with every bound small and
// large: no read outside the archive or past the byte limit, and whatever
// comes back is a valid description, the same one when the bytes are read
// again. The same bytes taken as a description
// file's text must clean into one too, and the entry made of either must be
// left as it is by a TIDYLIST pass.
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

#include "description.h"
#include "load_list.h"
#include "write_entries.h"
#include "new_entry.h"
#include "process_area.h"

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
  CHECK(lines.size() <= listadd::kMaxDescriptionLines, "more than 10 lines");
  uint64_t total = 0;
  for (const std::string& line : lines) {
    for (char c : line) {
      const uint8_t b = static_cast<uint8_t>(c);
      CHECK(!((b < 0x20 && b != 0x09) || b == 0x7F), "a control byte in a line");
    }
    CHECK(line.empty() || (line.back() != ' ' && line.back() != '\t'), "a trailing blank");
    total += line.size();
  }
  CHECK(total <= maxBytes, "more bytes in the lines than the description limit lets through");
  if (!lines.empty()) {
    CHECK(!lines.front().empty(), "an empty first line");
    // Ten lines are taken after the empty ones at the end went: the tenth may be empty.
    CHECK(lines.size() == listadd::kMaxDescriptionLines || !lines.back().empty(), "an empty last line");
  }
}

// A file that keeps what is written to it.
class CollectingFile final : public platform::File {
 public:
  std::string written;
  platform::Status Read(uint8_t*, size_t, size_t& got) override { got = 0; return platform::Status(); }
  platform::Status ReadAt(uint64_t, uint8_t*, size_t, size_t& got) override { got = 0; return platform::Status(); }
  platform::Status Write(const uint8_t* data, size_t n) override {
    written.append(reinterpret_cast<const char*>(data), n);
    return platform::Status();
  }
  platform::Status Append(const uint8_t* data, size_t n) override { return Write(data, n); }
  platform::Status Sync() override { return platform::Status(); }
  platform::Status Close() override { return platform::Status(); }
  platform::Status Info(platform::FileInfo&) override { return platform::Status(); }
  platform::Status TakeOwnerAndMode(const platform::FileInfo&) override { return platform::Status(); }
  const std::string& path() const override { return path_; }

 private:
  std::string path_ = "(in memory)";
};

// The entry of a file with this description, and what a TIDYLIST pass makes of it.
void CheckEntry(const std::vector<std::string>& lines, uint8_t seed) {
  static const uint64_t kSizes[4] = {0, 123, 1234567, 99999999};
  const std::string entry = listadd::FormatEntry("FILE.ZIP", kSizes[seed & 3], {1994, 1, 15}, lines);
  CHECK(!entry.empty(), "no entry made");
  for (char c : entry) CHECK(c != 0x1A, "a 0x1A in an entry");
  tidylist::EntryTable table;
  tidylist::TakeListText(common::Bytes(entry.begin(), entry.end()), table);
  tidylist::LoadList(table, true, true);
  CHECK(table.passThrough.empty(), "a line of the entry passed through");
  CollectingFile out;
  platform::TextWriter writer(out);
  tidylist::WriteNewList(table, writer);
  writer.Flush();
  CHECK(out.written == entry, "a TIDYLIST pass changed the entry");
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

  // The bytes as a description file's text.
  const std::vector<std::string> lines =
      listadd::CleanDescription(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckLines(lines, size);
  if (lines.empty() || !lines.back().empty()) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\r\n";
    CHECK(listadd::CleanDescription(joined) == lines, "cleaning clean lines changed them");
  }
  CheckEntry(lines, seed);
  return 0;
}
