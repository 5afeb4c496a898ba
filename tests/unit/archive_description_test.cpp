// Finding and reading the description file inside an archive. The archives
// are made here, in a fresh temporary folder, with the tools of Debian
// packages (zip, libarchive-tools, p7zip-full, gcab, jlha-utils): a format
// whose tool is missing is skipped and says so (a failure under CI=true).
// Hostile and damaged archives are made by hand or by spoiling a made one.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "archive_description.h"
#include "clean_description.h"
#include "skips.h"

namespace {

namespace fs = std::filesystem;
using listadd::ArchiveLimits;
using listadd::Description;
using listadd::DescriptionSource;
using listadd::ReadDescription;
using Lines = std::vector<std::string>;
using testing_support::Skip;

// The tests compare these words instead of the enumerators, so that a failed EXPECT_EQ prints a
// readable outcome. There is no default label, which lets a compiler warn about an enumerator left
// out; a value without a case comes out as "?".
const char* SourceName(DescriptionSource s) {
  switch (s) {
    case DescriptionSource::Found: return "Found";
    case DescriptionSource::NotAnArchive: return "NotAnArchive";
    case DescriptionSource::NoDescription: return "NoDescription";
    case DescriptionSource::Unreadable: return "Unreadable";
    case DescriptionSource::Unsupported: return "Unsupported";
    case DescriptionSource::NoArchiveSupport: return "NoArchiveSupport";
  }
  return "?";
}

// The archive in memory; counts what is read and checks every read.
class MemoryArchive : public listadd::ArchiveBytes {
 public:
  // failAt is an offset into the archive: a read that would deliver bytes beyond it fails. The
  // default can't be exceeded, so such an archive never fails a read.
  explicit MemoryArchive(std::string bytes, uint64_t failAt = UINT64_MAX) : bytes_(std::move(bytes)), failAt_(failAt) {}

  // Counts only bytes handed over; a failed read or one at the end adds nothing.
  uint64_t bytesRead = 0;
  uint64_t reads = 0;

  uint64_t Size() const override { return bytes_.size(); }
  // Returns the number of bytes copied, 0 at or past the end, and -1 for a failure. A read that
  // crosses the end is shortened: with 100 bytes held, 64 asked for at offset 90 gives 10.
  long ReadAt(uint64_t offset, uint8_t* data, size_t n) override {
    ++reads;
    // A request for no bytes would be answered with 0, which the caller could not tell from the
    // end of the archive.
    EXPECT_GT(n, 0u);
    if (offset >= bytes_.size()) return 0;
    // The subtraction can't wrap, because the line before has returned for offsets at or past the
    // end.
    const size_t k = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - offset));
    // The whole read fails, with nothing copied or counted. With failAt 100, a read of bytes 0 to
    // 99 succeeds and one of bytes 0 to 100 does not.
    if (offset + k > failAt_) return -1;
    std::memcpy(data, bytes_.data() + offset, k);
    bytesRead += k;
    return static_cast<long>(k);
  }

 private:
  std::string bytes_;
  uint64_t failAt_;
};

// Reads an archive held in a string and checks the byte limit on the way, so each test that goes
// through here tests that limit too. Tests that need the byte counter or a failing read make their
// own MemoryArchive.
Description Read(const std::string& bytes, const ArchiveLimits& limits = {}) {
  MemoryArchive archive(bytes);
  Description d = ReadDescription(archive, limits);
  EXPECT_LE(archive.bytesRead, limits.maxBytesRead);
  return d;
}

// Owns a fresh folder for as long as the object lives. The destructor removes it with its
// contents, also when MakeArchive returns early because a tool failed.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "listadd-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable string, and pattern holds the
    // real folder name only after the call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    // With an error code, remove_all reports a failed removal there instead of throwing; an
    // exception leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Makes the parent folders first, so a member such as SUB/FILE_ID.DIZ can be written without
// further preparation.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened gives an empty string, so a tool that reports success without
// leaving an archive looks to MakeArchive's callers like one that failed.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using testing_support::HaveTool;
using testing_support::Skip;

// Runs `command` in `dir`, quietly; true when it succeeded.
bool RunIn(const fs::path& dir, const std::string& command) {
  // The && makes a failed cd count as a failure of the command. Input comes from /dev/null, so a
  // tool that asks a question meets the end of input instead of holding up the tests. The folder
  // stands in single quotes and must not contain one.
  return std::system(("cd '" + dir.string() + "' && " + command + " </dev/null >/dev/null 2>&1").c_str()) == 0;
}

// ---- the formats and the tools that write them ----------------------------

struct Format {
  const char* name;       // for the test name and the message
  const char* tool;       // the program that must be there
  const char* command;    // makes OUT from the members that follow it
  const char* suffix;     // of OUT: some tools add their own to a name without it
  bool folders = true;    // keeps a member's folder (ar keeps the last name only)
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// Format would be shown as raw bytes.
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

// The zip entry must stay first, because DamagedZipsAreUnreadable takes kFormats[0]. Its -X leaves
// out extra fields, which that test relies on when it computes where the first member's data
// begins. The names become parts of test names, so they must be unique and made of letters, digits
// and underscores.
const Format kFormats[] = {
    {"zip", "zip", "zip -q -X OUT", ".zip"},
    {"zip_bsdtar", "bsdtar", "bsdtar --format zip -cf OUT", ".zip"},
    {"7z", "7z", "7z a -bd -y OUT", ".7z"},
    {"7z_bsdtar", "bsdtar", "bsdtar --format 7zip -cf OUT", ".7z"},
    {"tar_ustar", "bsdtar", "bsdtar --format ustar -cf OUT", ".bin"},
    {"tar_pax", "bsdtar", "bsdtar --format pax -cf OUT", ".bin"},
    {"tar_gz", "bsdtar", "bsdtar -czf OUT", ".bin"},
    {"tar_bz2", "bsdtar", "bsdtar -cjf OUT", ".bin"},
    {"tar_xz", "bsdtar", "bsdtar -cJf OUT", ".bin"},
    {"tar_zst", "bsdtar", "bsdtar --zstd -cf OUT", ".bin"},
    {"tar_lz4", "bsdtar", "bsdtar --lz4 -cf OUT", ".bin"},
    {"tar_Z", "bsdtar", "bsdtar -cZf OUT", ".bin"},
    {"tar_lzma", "bsdtar", "bsdtar --lzma -cf OUT", ".bin"},
    {"tar_lzip", "bsdtar", "bsdtar --lzip -cf OUT", ".bin"},
    {"cpio", "bsdtar", "bsdtar --format cpio -cf OUT", ".bin"},
    {"iso9660", "bsdtar", "bsdtar --format iso9660 -cf OUT", ".bin"},
    {"xar", "bsdtar", "bsdtar --format xar -cf OUT", ".bin"},
    {"warc", "bsdtar", "bsdtar --format warc -cf OUT", ".bin"},
    {"ar", "bsdtar", "bsdtar --format ar -cf OUT", ".bin", false},
    {"cab", "gcab", "gcab -c OUT", ".cab"},
    {"lzh", "jlha", "jlha a OUT", ".lzh"},
};

struct Member {
  std::string path;
  std::string bytes;
};

// Makes the archive of `members` (in this order) with the format's tool;
// empty when the tool failed.
std::string MakeArchive(const Format& format, const std::vector<Member>& members) {
  TempDir dir;
  const fs::path content = dir.path() / "content";
  fs::create_directories(content);
  std::string command = format.command;
  const fs::path out = dir.path() / (std::string("archive") + format.suffix);
  // OUT is replaced before the members are appended, since find takes the first match and must not
  // meet one in a path. "zip -q -X OUT" becomes zip -q -X, the quoted archive path, then each
  // quoted member. A command without OUT would make replace throw.
  command.replace(command.find("OUT"), 3, "'" + out.string() + "'");
  for (const Member& m : members) {
    WriteFile(content / m.path, m.bytes);
    // The paths stand in single quotes for the shell, so they may hold spaces but no single quote.
    // Their order on the command line is the order the tool is given.
    command += " '" + m.path + "'";
  }
  // The tool runs inside the content folder, so that it stores README.TXT and not a path through
  // the temporary folder.
  if (!RunIn(content, command)) return {};
  return ReadFile(out);
}

struct Case {
  const char* what;
  std::vector<Member> members;
  DescriptionSource source;
  std::string member;  // expected member name
  Lines lines;
  // Set where the outcome depends on a stored folder. In an ar archive SUB/FILE_ID.DIZ would
  // become a plain FILE_ID.DIZ, and the case would expect the wrong thing.
  bool needsFolders = false;
};

Lines Numbered(int from, int to, const std::string& prefix = "line ") {
  Lines lines;
  for (int k = from; k <= to; ++k) lines.push_back(prefix + std::to_string(k));
  return lines;
}

// The end mark follows every line, the last one too; no lines at all give an empty string.
std::string Joined(const Lines& lines, const char* end = "\r\n") {
  std::string s;
  for (const std::string& l : lines) s += l + end;
  return s;
}

// The cases that each format in kFormats has to pass. Expected lines are the cleaned ones, without
// line ends, so "\r\n" in the input never shows up in them.
std::vector<Case> DescriptionCases() {
  const std::string readme = "Read me first.\r\nNothing to see here.\r\n";
  const std::string diz = "Great Tool v2.0\r\n\r\nfor DOS and OS/2\r\n";
  const Lines dizLines = {"Great Tool v2.0", "", "for DOS and OS/2"};
  const std::string sdi = "The other description\r\n";
  const Lines sdiLines = {"The other description"};
  const std::string wide(200, 'w');
  // Each part has its counterpart in the expected lines: the two escape sequences around "Hi"
  // vanish, the 0x07 turns into a space, the two blanks after the last box line are cut, and what
  // follows 0x1A is dropped. The bytes above 0x7F come through unchanged.
  const std::string cp437 = "\xC9\xCD\xCD\xCD\xBB\r\n\xBA\x1B[1;33mHi\x1B[0m\x07\xBA\r\n\xC8\xCD\xCD\xCD\xBC  \r\n\x1A" "SAUCE00";
  // Members are listed in the order they are given to the tool. With DESC.SDI first, the reader
  // may not stop at it, because a FILE_ID.DIZ further on takes precedence. An empty FILE_ID.DIZ
  // still counts as Found, with no lines.
  return {
      {"FILE_ID.DIZ in upper case", {{"README.TXT", readme}, {"FILE_ID.DIZ", diz}},
       DescriptionSource::Found, "FILE_ID.DIZ", dizLines},
      {"file_id.diz in lower case", {{"file_id.diz", diz}, {"readme.txt", readme}},
       DescriptionSource::Found, "file_id.diz", dizLines},
      {"DESC.SDI alone", {{"README.TXT", readme}, {"DESC.SDI", sdi}}, DescriptionSource::Found, "DESC.SDI", sdiLines},
      {"both, DESC.SDI first: FILE_ID.DIZ wins", {{"DESC.SDI", sdi}, {"README.TXT", readme}, {"FILE_ID.DIZ", diz}},
       DescriptionSource::Found, "FILE_ID.DIZ", dizLines},
      {"both, FILE_ID.DIZ first", {{"FILE_ID.DIZ", diz}, {"DESC.SDI", sdi}},
       DescriptionSource::Found, "FILE_ID.DIZ", dizLines},
      {"no description file", {{"README.TXT", readme}, {"FILE_ID.TXT", diz}}, DescriptionSource::NoDescription, "", {}},
      {"an empty FILE_ID.DIZ", {{"FILE_ID.DIZ", ""}, {"README.TXT", readme}}, DescriptionSource::Found, "FILE_ID.DIZ", {}},
      {"20 lines: the first 10", {{"FILE_ID.DIZ", Joined(Numbered(1, 20))}},
       DescriptionSource::Found, "FILE_ID.DIZ", Numbered(1, 10)},
      {"200-byte lines stay whole", {{"FILE_ID.DIZ", wide + "\n" + wide + "\n"}},
       DescriptionSource::Found, "FILE_ID.DIZ", {wide, wide}},
      {"box drawing and control bytes, text ending at 0x1A", {{"FILE_ID.DIZ", cp437}},
       DescriptionSource::Found, "FILE_ID.DIZ",
       {"\xC9\xCD\xCD\xCD\xBB", "\xBAHi \xBA", "\xC8\xCD\xCD\xCD\xBC"}},
      {"a description in a sub-folder only", {{"README.TXT", readme}, {"SUB/FILE_ID.DIZ", diz}, {"sub/desc.sdi", sdi}},
       DescriptionSource::NoDescription, "", {}, true},
  };
}

class ArchiveFormat : public testing::TestWithParam<Format> {};

TEST_P(ArchiveFormat, FindsAndCleansTheDescription) {
  if (!listadd::ArchiveReadingAvailable()) SKIP_BECAUSE(Skip::NoLibarchive) << "built without libarchive";
  const Format& format = GetParam();
  NEED_TOOL(format.tool) << ": " << format.name << " not covered";
  int covered = 0;
  for (const Case& c : DescriptionCases()) {
    if (c.needsFolders && !format.folders) continue;
    SCOPED_TRACE(std::string(format.name) + ": " + c.what);
    const std::string archive = MakeArchive(format, c.members);
    // MakeArchive signals failure by an empty string. Without this stop, Read would be given an
    // empty file and the failure would seem to lie in the reader.
    ASSERT_FALSE(archive.empty()) << "the tool did not make the archive";
    const Description d = Read(archive);
    EXPECT_EQ(SourceName(d.source), SourceName(c.source)) << d.reason;
    EXPECT_EQ(d.member, c.member);
    EXPECT_EQ(d.lines, c.lines);
    // Found and NoDescription are both ordinary outcomes, so neither carries a reason.
    EXPECT_EQ(d.reason, "");
    ++covered;
  }
  // All 11 cases count for a format that keeps folders, and 10 for ar, which passes over the
  // sub-folder case.
  std::printf("[ format ] %s covered with %d archives (made by %s)\n", format.name, covered, format.tool);
}

// The generator puts the format's name in place of a running index, so a failure shows up as
// Tools/ArchiveFormat.FindsAndCleansTheDescription/tar_gz.
INSTANTIATE_TEST_SUITE_P(Tools, ArchiveFormat, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

// Passing over a member costs unpacking it in a compressed stream or a solid
// block, and nothing where the reader can seek past it.
TEST(ArchiveUnpacking, WhatIsUnpackedToPassOverMembersIsBounded) {
  if (!listadd::ArchiveReadingAvailable()) SKIP_BECAUSE(Skip::NoLibarchive) << "built without libarchive";
  struct Unpack {
    const char* format;
    // The outcome when the limit is smaller than the member in front of the description: Found
    // where that member can be skipped, Unreadable where it has to be unpacked.
    DescriptionSource withSmallLimit;
  } cases[] = {
      {"tar_bz2", DescriptionSource::Unreadable},  {"tar_gz", DescriptionSource::Unreadable},
      {"7z", DescriptionSource::Unreadable},       {"cab", DescriptionSource::Unreadable},
      {"zip", DescriptionSource::Found},           {"tar_ustar", DescriptionSource::Found},
  };
  // BIG.BIN is 4 MiB of zeros and comes first, so the reader has to get past it to reach the
  // description. Zeros pack into very little, so in the compressed formats it is the unpacking
  // that costs, not the reading.
  const std::vector<Member> members = {{"BIG.BIN", std::string(4 << 20, '\0')}, {"FILE_ID.DIZ", "After it\r\n"}};
  auto formatOf = [](const Unpack& c) -> const Format& {
    // Every name in cases must also be in kFormats: the result of find_if is dereferenced without
    // a check for the end.
    return *std::find_if(std::begin(kFormats), std::end(kFormats),
                         [&](const Format& f) { return std::string(f.name) == c.format; });
  };
  // All tools are asked for before the first archive is made, so a missing one skips the test at
  // its start and not halfway through.
  for (const Unpack& c : cases) NEED_TOOL(formatOf(c).tool) << ": " << c.format << " not covered for unpacking";
  for (const Unpack& c : cases) {
    const Format& format = formatOf(c);
    const std::string archive = MakeArchive(format, members);
    ASSERT_FALSE(archive.empty()) << c.format;
    ArchiveLimits small;
    // 1 MiB is a quarter of BIG.BIN, so unpacking that member must run into the limit, while the
    // few bytes of FILE_ID.DIZ stay far below it.
    small.maxBytesUnpacked = 1 << 20;
    const Description bounded = Read(archive, small);
    EXPECT_EQ(SourceName(bounded.source), SourceName(c.withSmallLimit)) << c.format << ": " << bounded.reason;
    if (c.withSmallLimit == DescriptionSource::Unreadable) {
      EXPECT_EQ(bounded.reason, "too much to unpack") << c.format;
    }
    // The same archive under the default limits gives its description, which shows that the limit
    // alone caused the failure above.
    EXPECT_EQ(Read(archive).lines, Lines{"After it"}) << c.format;
  }
}

// ---- archives made by hand ------------------------------------------------

uint32_t Crc32(const std::string& data) {
  // The CRC-32 that zip headers carry, worked out bit by bit from the low end: it starts with all
  // ones and is inverted at the end. "123456789" gives 0xCBF43926.
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

// Appends the low 16 bits, low byte first, as zip and LHA store numbers: 0x1C2F becomes 2F 1C.
// Higher bits are dropped without notice.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x04034B50 becomes 50 4B 03 04, the "PK" that opens a local header.
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A zip of stored members, central directory included. A member may claim a
// size that its data does not have.
struct ZipMember {
  std::string name;
  std::string data;
  // A claimed size goes into the headers only; the data and its CRC stay those of the real bytes.
  uint32_t claimedSize = UINT32_MAX;  // UINT32_MAX: the real size
  // Sets the DOS folder attribute and nothing else; the caller adds the slash at the end of the
  // name.
  bool folder = false;
  uint16_t method = 0;  // stored; the data is written as it is whatever this says
};

// Local headers and data go straight into zip, while the directory entries gather in central,
// which can be placed only when all members are written. Names and methods are taken unchecked, so
// a test can make archives that an ordinary tool would refuse to write.
std::string MakeZip(const std::vector<ZipMember>& members) {
  std::string zip, central;
  for (const ZipMember& m : members) {
    // Taken before this member is appended, so it is where its local header begins; the directory
    // entry points back to it.
    const uint32_t offset = static_cast<uint32_t>(zip.size());
    const uint32_t size = m.claimedSize == UINT32_MAX ? static_cast<uint32_t>(m.data.size()) : m.claimedSize;
    const uint32_t crc = Crc32(m.data);
    std::string common;  // version needed .. name length, the same in both headers
    Put16(common, 20);
    Put16(common, 0);       // flags
    Put16(common, m.method);
    Put16(common, 0x6000);  // 12:00
    // The date packs years since 1980, month and day into 7, 4 and 5 bits: 0x1C2F is 14, 1 and 15.
    // In the time above, 0x6000 >> 11 gives hour 12.
    Put16(common, 0x1C2F);  // 1994-01-15
    Put32(common, crc);
    // Written twice, as packed and unpacked size, which are equal for stored members.
    Put32(common, size);
    Put32(common, size);
    Put16(common, static_cast<uint32_t>(m.name.size()));
    Put16(common, 0);  // extra
    Put32(zip, 0x04034B50);
    zip += common + m.name + m.data;
    Put32(central, 0x02014B50);
    Put16(central, 20);
    central += common;
    Put16(central, 0);                        // comment
    Put16(central, 0);                        // disk
    Put16(central, 0);                        // internal attributes
    Put32(central, m.folder ? 0x10 : 0x20);   // DOS attributes
    Put32(central, offset);
    central += m.name;
  }
  // The end record has to give the offset and size of the directory, so the offset is noted before
  // central is appended.
  const uint32_t centralAt = static_cast<uint32_t>(zip.size());
  zip += central;
  Put32(zip, 0x06054B50);
  Put16(zip, 0);
  Put16(zip, 0);
  // The count is 16 bits wide and is written for this disk and for the whole archive. Member
  // counts must stay below 65535; the largest used here is 10000.
  Put16(zip, static_cast<uint32_t>(members.size()));
  Put16(zip, static_cast<uint32_t>(members.size()));
  Put32(zip, static_cast<uint32_t>(central.size()));
  Put32(zip, centralAt);
  Put16(zip, 0);
  return zip;
}

// An LHA archive of stored members (-lh0-, level 0 headers), as DOS archivers
// wrote them, for a machine without an LHA archiver.
uint16_t Crc16(const std::string& data) {
  // The CRC-16 of LHA members. Unlike Crc32 it starts at zero and isn't inverted at the end:
  // "123456789" gives 0xBB3D.
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>((crc >> 1) ^ (0xA001 & (0u - (crc & 1))));
  }
  return crc;
}

std::string MakeLha(const std::vector<Member>& members) {
  std::string lha;
  for (const Member& m : members) {
    // h holds the header without its first two bytes, size and checksum, which can be computed
    // only when the rest is complete.
    std::string h = "-lh0-";
    Put32(h, static_cast<uint32_t>(m.bytes.size()));
    Put32(h, static_cast<uint32_t>(m.bytes.size()));
    // Put32 writes the low half first, so the time 0x6000 comes before the date 0x1C2F, as in a
    // zip header.
    Put32(h, 0x1C2F6000);  // 1994-01-15 12:00
    h += '\x20';            // attributes
    h += '\0';              // level 0
    h += static_cast<char>(m.path.size());
    h += m.path;
    Put16(h, Crc16(m.bytes));
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    // The header size has one byte, and h is 22 bytes plus the name: 33 for FILE_ID.DIZ. A path
    // may therefore have at most 233 bytes.
    lha += static_cast<char>(h.size());
    // The sum runs over h only, CRC included, and keeps its low 8 bits; a field added to h must
    // come before the loop that sums.
    lha += static_cast<char>(sum & 0xFF);
    lha += h + m.bytes;
  }
  // A header size of zero marks the end of the archive.
  return lha + '\0';
}

// A skip in SetUp keeps the test body from running, so the tests of this fixture need no check for
// libarchive themselves.
class HandMade : public testing::Test {
 protected:
  void SetUp() override {
    if (!listadd::ArchiveReadingAvailable()) SKIP_BECAUSE(Skip::NoLibarchive) << "built without libarchive";
  }
};

// The names go into the zip exactly as given, which is why these archives are made by hand.
// Leading "./" parts are passed over, however many; any other folder part, a leading slash or
// "..", rules a member out, and so does a trailing blank.
TEST_F(HandMade, OnlyTheTopLevelCounts) {
  struct NameCase {
    std::string name;
    bool folder;
    DescriptionSource source;
  } cases[] = {
      {"FILE_ID.DIZ", false, DescriptionSource::Found},
      {"File_Id.Diz", false, DescriptionSource::Found},
      {"./FILE_ID.DIZ", false, DescriptionSource::Found},
      {"././desc.sdi", false, DescriptionSource::Found},
      {"../FILE_ID.DIZ", false, DescriptionSource::NoDescription},
      {"../../DESC.SDI", false, DescriptionSource::NoDescription},
      {"/FILE_ID.DIZ", false, DescriptionSource::NoDescription},
      {"sub/FILE_ID.DIZ", false, DescriptionSource::NoDescription},
      {"FILE_ID.DIZ/x", false, DescriptionSource::NoDescription},
      {"FILE_ID.DIZ/", true, DescriptionSource::NoDescription},  // a folder of that name
      {"FILE_ID.DIZ ", false, DescriptionSource::NoDescription},
      {"FILE_ID.DIZ.BAK", false, DescriptionSource::NoDescription},
      {"\xC6ILE_ID.DIZ", false, DescriptionSource::NoDescription},  // no case folding above Z
      {"FILE~1.DIZ", false, DescriptionSource::NoDescription},
  };
  for (const NameCase& c : cases) {
    const Description d = Read(MakeZip({{"README.TXT", "x"}, {c.name, c.folder ? "" : "Top\r\n", UINT32_MAX, c.folder}}));
    EXPECT_EQ(SourceName(d.source), SourceName(c.source)) << c.name << ": " << d.reason;
    if (c.source == DescriptionSource::Found) {
      // The member is reported as the archive spells it, with its letter case and any leading
      // "./".
      EXPECT_EQ(d.member, c.name);
      EXPECT_EQ(d.lines, Lines{"Top"});
    }
  }
}

TEST_F(HandMade, AMemberClaimingGigabytesIsReadOnlyUpToTheCap) {
  std::string text;
  while (text.size() < 300 * 1024) text += "a line of the description that goes on and on\r\n";
  // Just under 4 GiB, and 2 GiB less one byte, the largest signed 32-bit value. The first stays
  // below UINT32_MAX, which ZipMember would take to mean the real size.
  for (uint32_t claimed : {0xFFFFFFF0u, 0x7FFFFFFFu}) {
    MemoryArchive archive(MakeZip({{"FILE_ID.DIZ", text, claimed}, {"README.TXT", "x"}}));
    const Description d = ReadDescription(archive);
    EXPECT_EQ(SourceName(d.source), SourceName(DescriptionSource::Found)) << d.reason;
    EXPECT_EQ(d.lines.size(), 10u);
    // The member's first 64 KiB and the headers; not the rest of its 300 KiB.
    EXPECT_LT(archive.bytesRead, 100u * 1024) << claimed;
  }

  // One line longer than the cap: exactly the cap is read, and kept.
  for (uint32_t cap : {100u, 64u * 1024}) {
    ArchiveLimits limits;
    limits.maxDescriptionBytes = cap;
    // 1 MiB without a line end, so only the byte cap can end the line. The claim of nearly 2 GiB
    // does no harm, as reading stops long before the data runs out.
    const Description d = Read(MakeZip({{"FILE_ID.DIZ", std::string(1 << 20, 'x'), 0x7FFFFFFF}}), limits);
    ASSERT_EQ(d.lines.size(), 1u) << d.reason;
    EXPECT_EQ(d.lines[0].size(), cap);
  }
}

TEST_F(HandMade, AMemberClaimingMoreThanTheArchiveHoldsIsDamaged) {
  // Here the text is far shorter than the cap, so the reader asks for more and meets the end of
  // the archive. That is what separates this case from the false sizes in the test before.
  const Description d = Read(MakeZip({{"FILE_ID.DIZ", "Short\r\n", 0x7FFFFFFF}}));
  EXPECT_EQ(SourceName(d.source), SourceName(DescriptionSource::Unreadable));
  // rfind with position 0 tests for a prefix; the details that follow it are left open.
  EXPECT_EQ(d.reason.rfind("damaged archive", 0), 0u) << d.reason;
  EXPECT_EQ(d.member, "FILE_ID.DIZ");
}

// A member packed with a method that libarchive does not unpack (deflate64):
// the archive is sound, this build cannot read its description.
TEST_F(HandMade, AMethodThisBuildLacksCannotBeUnpacked) {
  // Method 9 stands only in the headers and the data is plain text, so the answer must come from
  // the method number and not from a failed attempt to unpack.
  const Description d = Read(MakeZip({{"README.TXT", "x"}, {"FILE_ID.DIZ", "Packed\r\n", UINT32_MAX, false, 9}}));
  EXPECT_EQ(SourceName(d.source), SourceName(DescriptionSource::Unsupported)) << d.reason;
  EXPECT_EQ(d.reason.rfind("this build cannot unpack it: Unsupported ZIP compression method", 0), 0u) << d.reason;
  EXPECT_EQ(d.member, "FILE_ID.DIZ");
  EXPECT_TRUE(d.lines.empty());
}

// The folder case has a backslash in its name, the DOS separator, and must be treated like a slash
// in a zip.
TEST_F(HandMade, LhaLevel0) {
  const std::string diz = "Found in an LHA archive\r\n";
  struct LhaCase {
    const char* what;
    std::string bytes;
    DescriptionSource source;
  } cases[] = {
      {"FILE_ID.DIZ", MakeLha({{"README.TXT", "x"}, {"FILE_ID.DIZ", diz}}), DescriptionSource::Found},
      {"file_id.diz", MakeLha({{"file_id.diz", diz}}), DescriptionSource::Found},
      {"in a DOS folder only", MakeLha({{"SUB\\FILE_ID.DIZ", diz}}), DescriptionSource::NoDescription},
      {"a wrong data CRC", [&] {
         std::string s = MakeLha({{"FILE_ID.DIZ", diz}});
         // The last byte is the end mark and the one before it the line feed, so this changes the
         // carriage return, from 0x0D to 0x0C. The length stays right, and only the CRC can reveal
         // the change.
         s[s.size() - 3] ^= 1;
         return s;
       }(), DescriptionSource::Unreadable},
  };
  for (const LhaCase& c : cases) {
    const Description d = Read(c.bytes);
    EXPECT_EQ(SourceName(d.source), SourceName(c.source)) << c.what << ": " << d.reason;
    if (c.source == DescriptionSource::Found) {
      EXPECT_EQ(d.lines, Lines{"Found in an LHA archive"}) << c.what;
    }
  }
}

// dizAt counts from zero. The description takes the place of an ordinary member, so the total
// stays at count; a dizAt of count or more leaves it out.
std::vector<ZipMember> ManyMembers(size_t count, size_t dizAt) {
  std::vector<ZipMember> members;
  for (size_t k = 0; k < count; ++k) {
    if (k == dizAt) members.push_back({"FILE_ID.DIZ", "Found it\r\n"});
    else members.push_back({"F" + std::to_string(k) + ".TXT", "x"});
  }
  return members;
}

// Running out of members within the limit proves that there is no description, while stopping at
// the limit proves nothing, hence Unreadable. A description found early is returned however many
// members follow it.
TEST_F(HandMade, NoMoreMembersAreLookedAtThanTheLimit) {
  constexpr size_t kNone = SIZE_MAX;
  struct Count {
    size_t members, dizAt;
    uint32_t maxMembers;
    DescriptionSource source;
  } cases[] = {
      {10000, 9999, 4096, DescriptionSource::Unreadable},  // the default limit
      {10000, 5, 4096, DescriptionSource::Found},
      {100, kNone, 100, DescriptionSource::NoDescription},  // exactly the limit
      {101, kNone, 100, DescriptionSource::Unreadable},
      {100, 99, 100, DescriptionSource::Found},             // the last one allowed
      {101, 100, 100, DescriptionSource::Unreadable},       // one past it
  };
  for (const Count& c : cases) {
    ArchiveLimits limits;
    limits.maxMembers = c.maxMembers;
    const Description d = Read(MakeZip(ManyMembers(c.members, c.dizAt)), limits);
    EXPECT_EQ(SourceName(d.source), SourceName(c.source)) << c.members << " members, limit " << c.maxMembers;
    if (c.source == DescriptionSource::Unreadable) {
      EXPECT_EQ(d.reason, "too many members");
    }
    if (c.source == DescriptionSource::Found) {
      EXPECT_EQ(d.lines, Lines{"Found it"});
    }
  }
}

TEST_F(HandMade, ADescSdiReadBeforeAFailureStillDescribes) {
  // The FILE_ID.DIZ that might follow is never reached, but DESC.SDI was read.
  ArchiveLimits limits;
  limits.maxMembers = 10;
  std::vector<ZipMember> members = ManyMembers(50, 40);
  // The third member lies within the limit of 10, and the FILE_ID.DIZ at index 40 does not. The
  // search ends for too many members, yet the result is Found.
  members[2] = {"DESC.SDI", "From the SDI\r\n"};
  const Description d = Read(MakeZip(members), limits);
  EXPECT_EQ(SourceName(d.source), SourceName(DescriptionSource::Found));
  EXPECT_EQ(d.member, "DESC.SDI");
  EXPECT_EQ(d.lines, Lines{"From the SDI"});
}

TEST_F(HandMade, NoMoreIsReadThanTheByteLimit) {
  std::string noise(256 * 1024, '\0');
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (char& c : noise) c = static_cast<char>(rng());
  const std::string zip = MakeZip({{"NOISE.BIN", noise}, {"FILE_ID.DIZ", "At the end\r\n"}});
  for (uint64_t limit : {uint64_t{0}, uint64_t{1}, uint64_t{1000}, uint64_t{5000}}) {
    ArchiveLimits limits;
    limits.maxBytesRead = limit;
    MemoryArchive archive(zip);
    const Description d = ReadDescription(archive, limits);
    EXPECT_EQ(SourceName(d.source), SourceName(DescriptionSource::Unreadable)) << limit;
    EXPECT_EQ(d.reason, "read limit reached");
    EXPECT_LE(archive.bytesRead, limit);
  }
  // Enough for the central directory, one local header and the member: the
  // noise is passed over, not read.
  ArchiveLimits limits;
  // Less than half the size of the noise, so the description can be reached only by seeking past
  // it.
  limits.maxBytesRead = 100 * 1024;
  const Description d = Read(zip, limits);
  EXPECT_EQ(d.lines, Lines{"At the end"}) << d.reason;
}

TEST_F(HandMade, AReadErrorIsUnreadable) {
  const std::string zip = MakeZip({{"README.TXT", std::string(20000, 'r')}, {"FILE_ID.DIZ", "x\r\n"}});
  // The first two make reads near the start fail. The last spares everything but the final 30
  // bytes, where the zip's 22-byte end record lies.
  for (uint64_t failAt : {uint64_t{0}, uint64_t{100}, zip.size() - 30}) {
    MemoryArchive archive(zip, failAt);
    const Description d = ReadDescription(archive);
    EXPECT_EQ(SourceName(d.source), SourceName(DescriptionSource::Unreadable)) << failAt;
    EXPECT_EQ(d.reason, "read error") << failAt;
  }
}

// Being no archive is a normal answer and not a failure, so the reason stays empty, even for a
// file that begins like a zip.
TEST_F(HandMade, FilesThatAreNoArchives) {
  std::string random(4096, '\0');
  std::mt19937 rng(11);
  for (char& c : random) c = static_cast<char>(rng());
  struct Plain {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a text file", "Just some text.\r\nNot an archive at all.\r\n"},
      {"an empty file", ""},
      {"one byte", "P"},
      {"random bytes", random},
      {"a description file itself", "Great Tool v2.0\r\nfor DOS\r\n\x1A"},
      {"the start of a zip header only", "PK"},
      // mtree lists files without holding them.
      {"an mtree file", "#mtree\n./FILE_ID.DIZ type=file contents=desc.txt\n"},
  };
  for (const Plain& c : cases) {
    const Description d = Read(c.bytes);
    EXPECT_EQ(SourceName(d.source), SourceName(DescriptionSource::NotAnArchive)) << c.what << ": " << d.reason;
    EXPECT_TRUE(d.lines.empty());
    EXPECT_EQ(d.reason, "");
  }
}

// ---- archives spoiled after they were made --------------------------------

class Spoiled : public testing::Test {
 protected:
  void SetUp() override {
    if (!listadd::ArchiveReadingAvailable()) SKIP_BECAUSE(Skip::NoLibarchive) << "built without libarchive";
    NEED_TOOL("zip") << ": damaged and encrypted zips not covered";
  }
  // The expected lines come from the cleaner itself, so the test checks that the bytes arrived
  // whole and leaves the cleaning rules to other tests.
  static Lines CleanDescriptionOf(const std::string& raw) { return listadd::CleanDescription(raw); }
  static std::string Text(size_t lines) {
    std::string s;
    // The numbers run 0, 919, 838 and so on, and don't repeat within 1000 lines, which keeps the
    // text from packing down too far. The offsets spoiled below reach 100 bytes into the packed
    // data, so it must be longer than that.
    for (size_t k = 0; k < lines; ++k) s += "Line " + std::to_string(k * 7919 % 1000) + " of a rather wordy text\r\n";
    return s;
  }
};

TEST_F(Spoiled, DamagedZipsAreUnreadable) {
  const Format deflated = kFormats[0];
  // The same tool with -0, which stores without packing, so spoiled bytes still read as text and
  // only the CRC gives them away.
  const Format stored{"zip", "zip", "zip -q -X -0 OUT", ".zip"};
  const std::vector<Member> members = {{"FILE_ID.DIZ", Text(200)}, {"README.TXT", Text(300)}};
  const std::string made = MakeArchive(deflated, members);
  const std::string madeStored = MakeArchive(stored, members);
  ASSERT_FALSE(made.empty());
  ASSERT_FALSE(madeStored.empty());
  // The first member's data begins after its 30-byte header and its name.
  const size_t data = 30 + 11;
  // Changes the 20 bytes from 81 to 100 of the archive, all within the first member's data. The
  // string is taken by value, so the archive stays whole for the rows that cut it.
  auto flipped = [&](std::string s) {
    for (size_t k = data + 40; k < data + 60; ++k) s[k] = static_cast<char>(s[k] ^ 0x5A);
    return s;
  };
  struct Damage {
    const char* what;
    std::string bytes;
    DescriptionSource source;
  } cases[] = {
      {"bytes flipped in the description's deflated data", flipped(made), DescriptionSource::Unreadable},
      {"bytes flipped in its stored data (a wrong CRC)", flipped(madeStored), DescriptionSource::Unreadable},
      {"cut inside the description's data", made.substr(0, data + 100), DescriptionSource::Unreadable},
      {"cut inside its header", made.substr(0, 20), DescriptionSource::Unreadable},
      // The central directory is gone, but read as a stream the description is whole.
      {"cut after the description", made.substr(0, made.size() - 30), DescriptionSource::Found},
  };
  for (const Damage& c : cases) {
    const Description d = Read(c.bytes);
    EXPECT_EQ(SourceName(d.source), SourceName(c.source)) << c.what << ": " << d.reason;
    if (c.source == DescriptionSource::Unreadable) {
      EXPECT_EQ(d.reason.rfind("damaged archive: ", 0), 0u) << c.what << ": " << d.reason;
      // Lines unpacked before the damage showed are not handed out; a description is whole or
      // absent.
      EXPECT_TRUE(d.lines.empty());
    } else {
      EXPECT_EQ(d.lines, CleanDescriptionOf(Text(200))) << c.what;
    }
  }
}

TEST_F(Spoiled, EncryptedArchivesAreUnreadable) {
  struct Encrypted {
    const char* what;
    const char* tool;
    const char* command;
  } cases[] = {
      {"zip -P", "zip", "zip -q -P secret OUT"},
      {"7z with encrypted data", "7z", "7z a -bd -psecret OUT"},
      {"7z with encrypted names", "7z", "7z a -bd -psecret -mhe=on OUT"},
  };
  for (const Encrypted& c : cases) NEED_TOOL(c.tool) << ": " << c.what << " not covered";
  for (const Encrypted& c : cases) {
    // The name holds blanks, which is fine here because this Format never becomes a test name.
    const Format format{c.what, c.tool, c.command, std::string(c.tool) == "zip" ? ".zip" : ".7z"};
    const std::string made = MakeArchive(format, {{"FILE_ID.DIZ", Text(3)}, {"README.TXT", Text(3)}});
    ASSERT_FALSE(made.empty()) << c.what;
    const Description d = Read(made);
    EXPECT_EQ(SourceName(d.source), SourceName(DescriptionSource::Unreadable)) << c.what;
    // The reason is the same whether the member names can be read or not. The member isn't
    // checked, since with encrypted names there is none to report.
    EXPECT_EQ(d.reason, "encrypted") << c.what;
    EXPECT_TRUE(d.lines.empty());
  }
}

// Runs only where the other archive tests are skipped. The zip is made by hand, so no tool is
// needed.
TEST(NoArchiveSupport, EveryArchiveSaysSo) {
  if (listadd::ArchiveReadingAvailable()) SKIP_BECAUSE(Skip::WithLibarchive) << "a test of the build without libarchive";
  const Description d = Read(MakeZip({{"FILE_ID.DIZ", "x"}}));
  EXPECT_EQ(SourceName(d.source), SourceName(DescriptionSource::NoArchiveSupport));
  EXPECT_TRUE(d.lines.empty());
}

}  // namespace
