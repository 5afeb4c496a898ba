// LISTADD's run, end to end: archives made here with the archivers of the
// machine, and the folder's own DESCRIPT.ION and FILES.BBS, the entries it
// adds for them, where they go in the list, what it says and on which
// stream, and that a TIDYLIST run afterwards (with /NC after LISTADD's /NC)
// changes none of the lines it added. The Windows build, run under wine,
// reads zip, lzh, tar.gz and cab, and cannot unpack the LZMA of a 7z; a
// build that reads no archives (the build says so) gives every new entry
// the placeholder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "skips.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Text on standard output ends its lines in LF, while the config and list files use CR LF; the
// tests strip the CR wherever they compare list lines with printed ones.
const std::string kBanner =
    "LISTADD Version 1.10 -=- File Area List Adder For Bulletin Board Systems\n"
    "Bug Reports And Questions: See The README That Came With This Program\n\n";
const std::string kHeader = "My BBS File Areas\r\nSysop\r\nNAME\r\n";
const std::string kNoDescription = "No Description Available";
const std::string kNoWrite = "[Running In NO Write Mode: Nothing Is Changed]\n";
// One entry as TIDYLIST leaves it, the list an area starts with.
const std::string kOldList = "OLD.ZIP         1,234  01/02/93  An Old File\r\n";

// The order of `areas` matters: the first one is area 1 in the program's messages, the second area
// 2.
std::string Config(const std::vector<std::string>& areas) {
  std::string c = kHeader;
  for (const std::string& a : areas) c += a + "\r\n";
  return c;
}

// There is no line end here, because the count follows on the same line. When an area fails
// instead, the expected note starts with its own line feed to close this line.
std::string Adding(int area, const std::string& list) {
  return "Adding To File Area " + std::to_string(area) + " - Path: " + list + " . . . . . ";
}
std::string Added(int n) { return std::to_string(n) + " Added\n"; }
// The noun is never inflected, so a single entry reads "1 Entries Added."
std::string AllDone(int n) { return "\xFE All Done!  " + std::to_string(n) + " Entries Added.\n"; }

// Looks at the file name of the first word only, so both "wine" and a full path to it count. Host
// and the LZMA expectation depend on this.
bool UnderWine() {
  const std::vector<std::string> command = ListaddCommand();
  return !command.empty() && fs::path(command[0]).filename() == "wine";
}

// Offsets 13 to 20 as TIDYLIST leaves them: the comma at 17 before the last
// three digits, eight digits as they are.
std::string SizeField(uint64_t size) {
  // The result is always 8 characters wide: 7 gives "    ,  7", 12345 gives "  12,345" and 1234567
  // gives "1234,567". The size must have at most eight digits, since with nine the subtraction
  // from 4 below would wrap around.
  const std::string digits = std::to_string(size);
  if (digits.size() == 8) return digits;
  std::string low = size < 1000 ? digits : digits.substr(digits.size() - 3);
  low.insert(0, 3 - low.size(), ' ');
  std::string high = size < 1000 ? "" : digits.substr(0, digits.size() - 3);
  high.insert(0, 4 - high.size(), ' ');
  return high + "," + low;
}

// The lines of one new entry: the entry line with the first description line
// (as TIDYLIST leaves it), then a continuation line for each further one.
std::string Entry(const std::string& name, uint64_t size, const std::string& date,
                  const std::vector<std::string>& lines) {
  // The columns are fixed: the name at offsets 0 to 11, the size at 13 to 20, the date at 23 to 30
  // and the description from 33 on. An empty first description line leaves the entry line ending
  // right after the date, without trailing blanks, while an empty further line still gets its 0x02
  // and blank. A name longer than 12 bytes would be cut by the resize.
  std::string out = name;
  out.resize(12, ' ');
  out += " " + SizeField(size) + "  " + date;
  if (!lines.empty() && !lines[0].empty()) out += "  " + lines[0];
  out += "\r\n";
  for (size_t k = 1; k < lines.size(); ++k) out += "\x02 " + lines[k] + "\r\n";
  return out;
}

// Noon UTC of a day: the same date in every time zone from -12 to +11.
time_t Noon(int year, int month, int day) {
  // timegm reads the fields as UTC whatever the zone of the machine, where mktime would take them
  // as local time. Years count from 1900 and months from 0, so 1995-01-02 becomes 95, 0 and 2.
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  return timegm(&t);
}

class ListaddRun : public AreaTest {
 protected:
  // A file dated 01/02/95, long enough ago to be no upload in progress.
  void PutOld(const std::string& relative, const std::string& bytes) {
    // The date must be set after the write, because writing moves the modification time to now and
    // the file would then count as an upload in progress.
    Put(relative, bytes);
    Date(relative, 1995, 1, 2);
  }
  void Date(const std::string& relative, int year, int month, int day) {
    // The pair holds the access time and the modification time. A failing ASSERT leaves only this
    // helper; the test that called it goes on.
    const struct timespec times[2] = {{Noon(year, month, day), 0}, {Noon(year, month, day), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / relative).c_str(), times, 0), 0) << relative;
  }
  uint64_t SizeOf(const std::string& relative) const { return fs::file_size(dir_ / relative); }

  // A path below the test folder as the program spells it on the host.
  std::string Host(const std::string& relative) const {
    // Only the test folder is resolved, so a temporary folder reached through a link is spelled by
    // its real path, while names below it stay as given even if they do not exist. Under wine the
    // host's root is drive Z:, so /tmp/x/AREA1 becomes Z:\tmp\x\AREA1.
    std::string path = (fs::weakly_canonical(dir_) / relative).string();
    if (!UnderWine()) return path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
  }

  // Makes `archive` (below the test folder) of `members` with `command`, in
  // which OUT stands for the archive; false when the tool failed.
  bool MakeArchive(const std::string& command, const std::string& archive,
                   const std::vector<std::pair<std::string, std::string>>& members) {
    // The members are written to a scratch folder "make" beside the areas and packed from inside
    // it, so the archive stores bare names. The folder is removed even when the tool fails,
    // otherwise its files would appear in what Files() returns.
    const fs::path work = dir_ / "make";
    fs::create_directories(work);
    fs::create_directories((dir_ / archive).parent_path());
    std::string line = command;
    // The command must contain OUT: without it find returns npos and replace throws. The paths and
    // member names are put between single quotes for the shell, so none of them may hold a single
    // quote.
    line.replace(line.find("OUT"), 3, "'" + (dir_ / archive).string() + "'");
    for (const auto& [name, bytes] : members) {
      Put("make/" + name, bytes);
      line += " '" + name + "'";
    }
    const bool made =
        std::system(("cd '" + work.string() + "' && " + line + " </dev/null >/dev/null 2>&1").c_str()) == 0;
    fs::remove_all(work);
    // A freshly packed archive carries the current time and would be left for later as an upload
    // in progress, so it gets the same old date that PutOld gives.
    if (made) Date(archive, 1995, 1, 2);
    return made && fs::exists(dir_ / archive);
  }

  // A TIDYLIST run over the result changes none of the added lines: each new
  // entry stands whole in the tidied list, wherever the sort put it.
  void TidylistKeeps(const std::string& list, const std::vector<std::string>& entries, bool capitalize = true) {
    // TIDYLIST works on the list in place, so a test must finish its own checks of the list and
    // its backup before calling this. The entries are looked up as byte strings, continuation
    // lines included, so their place in the list does not matter but one changed byte does.
    const Result r = Tidylist(capitalize ? std::vector<std::string>{"BBS.CFG"} : std::vector<std::string>{"BBS.CFG", "/NC"});
    ASSERT_EQ(r.status, 0) << r.output << r.errors;
    const std::string tidied = Get(list);
    for (const std::string& e : entries) EXPECT_NE(tidied.find(e), std::string::npos) << e << "\nin\n" << tidied;
  }
};

// ---- descriptions inside archives ------------------------------------------

struct ArchiveCase {
  const char* what;
  const char* tool;     // must be on the machine; none: the one member's bytes are the file
  const char* command;  // OUT: the archive
  const char* name;     // of the archive in the area
  std::vector<std::pair<std::string, std::string>> members;
  std::vector<std::string> lines;  // the description as written; none: the placeholder
  const char* origin = nullptr;    // of the description, as /NW names it
  bool damaged = false;            // cut in half after it is made: not readable
  bool lzma = false;               // packed with LZMA, which the Windows build cannot unpack
};

// GoogleTest finds this overload by the parameter's type and prints the short description for a
// failing case, not a dump of the whole struct.
void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.what; }

std::string Numbered(int from, int to) {
  std::string s;
  for (int k = from; k <= to; ++k) s += "line " + std::to_string(k) + " of the text\r\n";
  return s;
}
std::vector<std::string> NumberedLines(int from, int to) {
  std::vector<std::string> lines;
  for (int k = from; k <= to; ++k) lines.push_back("Line " + std::to_string(k) + " Of The Text");
  return lines;
}

// Adding 1000 and dropping the first digit pads the number to three digits: "word000 word001".
// Each word is 7 bytes long and word k starts at offset 8 * k, which ArchiveCases relies on for
// its fixed offsets. This holds for up to 1000 words.
std::string Words(int count) {
  std::string s;
  for (int k = 0; k < count; ++k) s += (k ? " word" : "word") + std::to_string(1000 + k).substr(1);
  return s;
}

// Text that does not compress: cut anywhere, the compressed data is cut too.
std::string Noise(size_t size) {
  // The start value is fixed, so each run gets the same bytes. Unsigned arithmetic wraps at 32
  // bits, and the bytes come from the upper half of the number. They lie between 33 and 122, so
  // the text holds no blanks, line ends or control bytes.
  std::string s;
  uint32_t x = 19940101;
  while (s.size() < size) {
    x = x * 1103515245u + 12345u;
    s.push_back(static_cast<char>('!' + (x >> 16) % 90));
  }
  return s;
}

const std::string kReadme = "Read me first.\r\n";
const std::string kDiz = "great tool v2.0\r\n\r\nfor DOS and OS/2\r\n";
// The lines of kDiz as they should stand in the list: words capitalized and the blank line in the
// middle kept as an empty description line. The two constants must be changed together.
const std::vector<std::string> kDizLines = {"Great Tool V2.0", "", "For DOS And OS/2"};

std::vector<ArchiveCase> ArchiveCases() {
  std::string wide = Words(26).substr(0, 200);  // 200 bytes, the last word cut
  // Byte 199 is the blank behind "word024", since 25 words and their blanks fill exactly 200
  // bytes. Replacing it with 'x' keeps the line at 200 bytes without a trailing blank.
  wide.back() = 'x';
  std::string wideWritten = wide;
  // Every word starts at a multiple of 8, so this capitalizes each of the 25 words, as LISTADD
  // does without /NC.
  for (size_t k = 0; k < wideWritten.size(); k += 8) wideWritten[k] = 'W';
  // The entry line breaks it into pieces of about 42 bytes; a continuation
  // line is broken at its last blank within 79 bytes.
  std::string wrapped = wideWritten;
  // Each offset is the blank in front of a word, such as 39 = 5 * 8 - 1. It is replaced, not
  // removed, so the line keeps its 200 bytes and falls into four pieces of 39 bytes and a last one
  // of 40.
  for (size_t at : {39u, 79u, 119u, 159u}) wrapped[at] = '\x02';
  // The second raw line becomes three continuation lines. Nine words take 9 * 8 - 1 = 71 bytes;
  // with the 0x02 and blank in front, a tenth word would reach 81 and pass the limit of 79. The
  // blanks at 71 and 143 are dropped at the breaks, which leaves 56 bytes from offset 144 on.
  const std::vector<std::string> wideLines = {wrapped, wideWritten.substr(0, 71), wideWritten.substr(72, 71),
                                              wideWritten.substr(144)};
  // The expected lines show how raw text is cleaned. In the box-drawing case the colour sequences
  // vanish, the sequence that moves the cursor three columns becomes three blanks, the bell
  // becomes one blank, the tab stays, trailing blanks go and nothing after 0x1A is used. In the
  // UTF-8 case each character becomes a single byte, so the two bytes C3 A9 turn into 82. An empty
  // list of lines means that the placeholder is expected.
  return {
      {"FILE_ID.DIZ in upper case, zip", "zip", "zip -q -X OUT", "TOOL.ZIP",
       {{"README.TXT", kReadme}, {"FILE_ID.DIZ", kDiz}}, kDizLines, "FILE_ID.DIZ"},
      {"file_id.diz in lower case, zip by bsdtar", "bsdtar", "bsdtar --format zip -cf OUT", "LOWER.ZIP",
       {{"file_id.diz", kDiz}, {"readme.txt", kReadme}}, kDizLines, "FILE_ID.DIZ"},
      {"DESC.SDI, 7z", "7z", "7z a -bd -y OUT", "SDI.7Z",
       {{"README.TXT", kReadme}, {"DESC.SDI", "the other description\r\n"}}, {"The Other Description"}, "DESC.SDI",
       false, true},
      {"FILE_ID.DIZ, tar.gz", "bsdtar", "bsdtar -czf OUT", "TOOL.TGZ", {{"FILE_ID.DIZ", kDiz}}, kDizLines, "FILE_ID.DIZ"},
      {"FILE_ID.DIZ, cab", "gcab", "gcab -c OUT", "TOOL.CAB", {{"FILE_ID.DIZ", kDiz}}, kDizLines, "FILE_ID.DIZ"},
      {"FILE_ID.DIZ, lzh", "jlha", "jlha a OUT", "TOOL.LZH", {{"FILE_ID.DIZ", kDiz}}, kDizLines, "FILE_ID.DIZ"},
      {"no description file", "zip", "zip -q -X OUT", "NODIZ.ZIP", {{"README.TXT", kReadme}}, {}},
      {"an empty FILE_ID.DIZ", "zip", "zip -q -X OUT", "EMPTY.ZIP", {{"FILE_ID.DIZ", "\r\n  \r\n"}}, {}},
      {"20 lines: the first 10", "zip", "zip -q -X OUT", "TWENTY.ZIP", {{"FILE_ID.DIZ", Numbered(1, 20)}},
       NumberedLines(1, 10), "FILE_ID.DIZ"},
      {"200-byte lines", "zip", "zip -q -X OUT", "WIDE.ZIP", {{"FILE_ID.DIZ", wide + "\r\n" + wide + "\r\n"}},
       wideLines, "FILE_ID.DIZ"},
      {"box-drawing, ANSI and control bytes, the text ending at 0x1A", "zip", "zip -q -X OUT", "BOXES.ZIP",
       {{"FILE_ID.DIZ", "\xC9\xCD\xCD\xBB\r\n\xBA\x1B[1;37mhi\x1B[0m\x07 there\t\xBA\r\n\x1B[3C\xC8\xCD\xCD\xBC  \r\n\x1A" "SAUCE00"}},
       {"\xC9\xCD\xCD\xBB", "\xBAhi  There\t\xBA", "   \xC8\xCD\xCD\xBC"}, "FILE_ID.DIZ"},
      {"UTF-8 box drawing, in code page 437", "zip", "zip -q -X OUT", "UTF8.ZIP",
       {{"FILE_ID.DIZ", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n\xE2\x95\x91 caf\xC3\xA9 \xE2\x95\x91\r\n"}},
       {"\xC9\xCD\xBB", "\xBA Caf\x82 \xBA"}, "FILE_ID.DIZ"},
      {"a damaged zip", "zip", "zip -q -X OUT", "BROKEN.ZIP", {{"FILE_ID.DIZ", Noise(4000)}}, {}, nullptr, true},
      {"random bytes named like a zip", nullptr, nullptr, "GARBAGE.ZIP", {{"", Noise(3000)}}, {}},
  };
}

// ListaddRun already brings in the GoogleTest base class, so only the parameter interface is added
// here.
class ListaddArchive : public ListaddRun, public ::testing::WithParamInterface<ArchiveCase> {};

// Each case runs three times over the same archive: LISTADD for real, TIDYLIST over its result,
// and LISTADD with /NW after the old list has been put back. The expected entry, note and error
// line all derive from what this build can read.
TEST_P(ListaddArchive, TheDescriptionInsideIt) {
  const ArchiveCase& c = GetParam();
  const std::string archive = std::string("AREA1/") + c.name;
  if (c.tool) {
    NEED_TOOL(c.tool) << ": " << c.what << " not covered";
    ASSERT_TRUE(MakeArchive(c.command, archive, c.members)) << c.command;
  } else {
    PutOld(archive, c.members[0].second);
  }
  if (c.damaged) {
    // Cutting the file moves its modification time to now, so the old date has to be set again.
    fs::resize_file(dir_ / archive, SizeOf(archive) / 2);
    Date(archive, 1995, 1, 2);
  }
  Put("BBS.CFG", Config({"AREA1"}));
  // OLD.ZIP is in the list but not in the folder; its entry must stay all the same, and only the
  // archive counts as added.
  Put("AREA1/SFFILES.BBS", kOldList);
  // What the Windows build cannot unpack, it says so of; a build that reads
  // no archives says nothing of them.
  const bool archives = ListaddReadsArchives();
  const bool unpacked = !(c.lzma && UnderWine());
  // A case without a tool consists of raw bytes and is never readable. A readable archive that has
  // no description, or an empty one, also gets the placeholder, but no note.
  const bool readable = archives && unpacked && !c.damaged && c.tool;
  const std::string entry =
      Entry(c.name, SizeOf(archive), "01/02/95", readable && !c.lines.empty() ? c.lines : std::vector<std::string>{kNoDescription});
  const std::string bytes = Get(archive);
  std::string notes, why;
  // The order of the branches matters: a build that reads no archives stays silent even for a
  // damaged one, and an archive that this build cannot unpack is reported as such, not as
  // unreadable.
  if (!archives) {
    // nothing said
  } else if (!unpacked) {
    notes = "* NOTE: " + Host(archive) + " Cannot Be Unpacked By This Build: Entry Added Without Description!!\n";
    why = "listadd: " + Host(archive) + ": cannot read the archive: this build cannot unpack it: ";
  } else if (!readable) {
    notes = "* NOTE: " + Host(archive) + " Is Not A Readable Archive: Entry Added Without Description!!\n";
    why = "listadd: " + Host(archive) + ": cannot read the archive: " +
          (c.damaged ? "damaged archive" : "no archive format recognised\n");
  }

  const Result r = Listadd({"BBS.CFG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") + Added(1) + notes + AllDone(1));
  // Only the start of the message is compared, because the reason behind it depends on the
  // failure. With an empty `why` this check passes for any output, so the count of line ends below
  // is what shows that nothing was reported.
  EXPECT_EQ(r.errors.substr(0, why.size()), why);
  EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), why.empty() ? 0 : 1) << r.errors;
  // Comparing the whole folder also proves that the backup holds the old list, that the archive is
  // untouched and that no temporary file remains.
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"BBS.CFG", Config({"AREA1"})},
                                                         {"AREA1/SFFILES.BBS", kOldList + entry},
                                                         {"AREA1/SFFILES.TDL", kOldList},
                                                         {archive, bytes}}));
  TidylistKeeps("AREA1/SFFILES.BBS", {entry});

  // /NW shows where the description came from.
  std::string shown = Entry(c.name, SizeOf(archive), "01/02/95", readable && !c.lines.empty() ? c.lines : std::vector<std::string>{kNoDescription});
  shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
  if (readable && c.origin) shown += std::string("  (description from ") + c.origin + ")\n";
  // With the old list back in place the archive is unlisted again, so /NW has one entry to show.
  Put("AREA1/SFFILES.BBS", kOldList);
  const Result look = Listadd({"BBS.CFG", "/NW"});
  EXPECT_EQ(look.output, kBanner + kNoWrite + Adding(1, "AREA1\\SFFILES.BBS") + "1 To Add\n" + shown + notes +
                             "\xFE All Done!  1 Entries To Add, Nothing Changed.\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ListaddArchive, ::testing::ValuesIn(ArchiveCases()),
                         [](const ::testing::TestParamInfo<ArchiveCase>& p) {
                           // The name becomes part of the test's name, which may hold only
                           // letters, digits and underscores and must be unique. TOOL.ZIP becomes
                           // TOOL_ZIP, so two cases must not share an archive name.
                           std::string name = p.param.name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// ---- the list's text and where the entries go ------------------------------

TEST_F(ListaddRun, NewEntriesGoAtTheEndOfTheText) {
  // The tail holds two more marks, which shows that the first mark ends the text and that later
  // ones are plain bytes to be kept.
  const std::string tail = "SAUCE00 behind the mark\r\n\x1A\x1A";
  // Each case names the old list and the bytes expected around the new entries. A missing line end
  // is added only in front of the entries, and never when the text is empty. The literal "\x1A"
  // "after" is split because the 'a' and 'f' would otherwise be read as further hex digits.
  struct Case {
    const char* what;
    std::string old;
    std::string before, after;  // the new list: before + the entries + after
  } cases[] = {
      {"ending in CR LF", kOldList, kOldList, ""},
      {"an end-of-file mark: before it, the bytes behind it as they were", kOldList + "\x1A" + tail, kOldList,
       "\x1A" + tail},
      {"no line end at the end: one is added", "OLD.ZIP  1", "OLD.ZIP  1\r\n", ""},
      {"a last line ending in CR: CR LF is added", "OLD.ZIP  1\r", "OLD.ZIP  1\r\r\n", ""},
      {"a mark right after a line without its end", "OLD.ZIP  1\x1A" "after", "OLD.ZIP  1\r\n", "\x1A" "after"},
      {"a line end of LF only", "OLD.ZIP  1\n", "OLD.ZIP  1\n", ""},
      {"empty", "", "", ""},
      {"only a mark", "\x1A", "", "\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp makes the folder once per test, not once per case, so the previous list and its backup
    // must go first.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    Put("BBS.CFG", Config({"AREA1"}));
    Put("AREA1/SFFILES.BBS", c.old);
    // The files are created in the opposite order to the expected entries: LISTADD goes by name,
    // not by the order of the folder or of creation.
    PutOld("AREA1/NEW.TXT", "not an archive");
    PutOld("AREA1/ALSO.TXT", "nor is this one");
    const std::string entries =
        Entry("ALSO.TXT", 15, "01/02/95", {kNoDescription}) + Entry("NEW.TXT", 14, "01/02/95", {kNoDescription});
    const Result r = Listadd({"BBS.CFG"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") + Added(2) + AllDone(2));
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(Get("AREA1/SFFILES.BBS"), c.before + entries + c.after);
    // The backup is the old list byte for byte, with its marks and missing line ends, even when
    // that list was empty.
    EXPECT_EQ(Get("AREA1/SFFILES.TDL"), c.old);
    TidylistKeeps("AREA1/SFFILES.BBS", {Entry("ALSO.TXT", 15, "01/02/95", {kNoDescription}),
                                        Entry("NEW.TXT", 14, "01/02/95", {kNoDescription})});
  }
}

// Sizes up to 7 digits get the comma; 8 digits stand as they are.
TEST_F(ListaddRun, SizesAsTidylistLeavesThem) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", "");
  // The values sit on both sides of the comma: 999 leaves the part before it blank and 1000 is the
  // first to fill it. With the 'S' in front, seven digits give a name of eight characters, the
  // most that a DOS name allows before the dot.
  const uint64_t sizes[] = {0, 7, 999, 1000, 12345, 1234567};
  std::string entries;
  std::vector<std::string> each;
  for (uint64_t size : sizes) {
    std::string name = std::to_string(size);
    name.insert(0, 1, 'S');
    name += ".BIN";
    PutOld("AREA1/" + name, std::string(size, 'x'));
    each.push_back(Entry(name, size, "01/02/95", {kNoDescription}));
  }
  // In the order of the names.
  std::vector<std::string> sorted = each;
  // Each entry begins with its name, so sorting the whole lines sorts by name, byte by byte:
  // S1000.BIN comes before S7.BIN.
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& e : sorted) entries += e;
  const Result r = Listadd({"BBS.CFG"});
  EXPECT_EQ(r.status, 0) << r.output << r.errors;
  EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") + Added(6) + AllDone(6));
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), entries);
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), "");
  // These two literals check the Entry helper itself, on which the expected lists of the other
  // tests rest.
  EXPECT_EQ(Entry("S1234567.BIN", 1234567, "01/02/95", {"X"}), "S1234567.BIN 1234,567  01/02/95  X\r\n");
  EXPECT_EQ(Entry("S7.BIN", 7, "01/02/95", {"X"}), "S7.BIN           ,  7  01/02/95  X\r\n");
  TidylistKeeps("AREA1/SFFILES.BBS", each);
}

// ---- names, sizes and dates that do not fit --------------------------------

TEST_F(ListaddRun, PosixFilesThatAreSkippedWithANoteOrWithout) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", kOldList);
  // Both leftovers are of no value here because the list itself exists: the backup is overwritten
  // with the current list and the temporary file disappears.
  Put("AREA1/SFFILES.TDL", "a stale backup\r\n");
  Put("AREA1/00000001.TMP", "a stale temporary file\r\n");
  // Each name breaks one or more rules: a blank or too many characters before the dot, two dots, a
  // byte above 127, four characters after the dot, nothing before or after the dot, or a '+'.
  const std::vector<std::string> notDos = {"long name.txt", "TOOLONGNAME.ZIP", "A.B.C", "CAF\x82.ZIP", "NAME.ZIPX",
                                           ".HIDDEN",       "NAME.",           "A+B.ZIP"};
  for (const std::string& n : notDos) PutOld("AREA1/" + n, "x");
  // Entries carry upper-case names, so one entry would stand for both files; neither is added and
  // each gets a note.
  PutOld("AREA1/twin.zip", "one");
  PutOld("AREA1/TWIN.ZIP", "two");
  // These are skipped without a note, in whatever letter case they are spelled.
  for (const char* loose : {"FILE_ID.DIZ", "desc.sdi", "Files.Bbs", "DESCRIPT.ION"}) PutOld(std::string("AREA1/") + loose, "loose");
  // Put leaves the current time on these two, so they count as uploads in progress. They share one
  // note that gives their number, not their names.
  Put("AREA1/UPLOAD1.ZIP", "still coming");  // just now
  Put("AREA1/UPLOAD2.ZIP", "still coming");
  // The list names OLD.ZIP, so this file must be recognised as listed despite its lower-case name.
  PutOld("AREA1/old.zip", "listed in another letter case");
  fs::create_directories(dir_ / "AREA1/SUBDIR");
  PutOld("AREA1/!#$%&'().-@^", "every name byte DOS allows");
  PutOld("AREA1/_`{}~.TXT", "and the rest");
  const std::map<std::string, std::string> before = Files();

  const std::string added = Entry("!#$%&'().-@^", 26, "01/02/95", {kNoDescription}) +
                            Entry("_`{}~.TXT", 12, "01/02/95", {kNoDescription});
  std::vector<std::string> noted = notDos;
  noted.push_back("twin.zip");
  noted.push_back("TWIN.ZIP");
  // In the bytewise order of the upper-cased names; twins as the folder spells them.
  std::sort(noted.begin(), noted.end());
  std::stable_sort(noted.begin(), noted.end(), [](std::string a, std::string b) {
    for (std::string* s : {&a, &b})
      for (char& ch : *s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 0x20);
    return a < b;
  });
  std::string notes;
  for (const std::string& n : noted)
    notes += "* NOTE: " + Host("AREA1/" + n) +
             (n == "twin.zip" || n == "TWIN.ZIP" ? " Skipped: Another File Differs From It Only In Letter Case!!\n"
                                                 : " Skipped: Not A DOS File Name!!\n");
  notes += "* NOTE: 2 Files Changed In The Last 10 Minutes Were Left For Later In " + Host("AREA1") + "!!\n";

  const Result r = Listadd({"BBS.CFG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") + Added(2) + notes + AllDone(2));
  EXPECT_EQ(r.errors, "");
  // Starting from the snapshot means that every file not named below, skipped ones included, must
  // be unchanged.
  std::map<std::string, std::string> expected = before;
  expected["AREA1/SFFILES.BBS"] = kOldList + added;
  expected["AREA1/SFFILES.TDL"] = kOldList;
  expected.erase("AREA1/00000001.TMP");
  EXPECT_EQ(Files(), expected);
  TidylistKeeps("AREA1/SFFILES.BBS", {Entry("!#$%&'().-@^", 26, "01/02/95", {kNoDescription}),
                                      Entry("_`{}~.TXT", 12, "01/02/95", {kNoDescription})});
}

// Sparse files: 99,999,999 bytes fit the size field, one more does not.
TEST_F(ListaddRun, PosixSizesPastTheField) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", kOldList);
  for (const auto& [name, size] : {std::pair<const char*, off_t>{"FITS.BIN", 99999999}, {"TOOBIG.BIN", 100000000}}) {
    const std::string path = (dir_ / "AREA1" / name).string();
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length without writing the bytes, so files of about 100 MB cost almost no
    // time or disk space.
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    Date(std::string("AREA1/") + name, 1995, 1, 2);
  }
  const Result r = Listadd({"BBS.CFG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") + Added(1) + "* NOTE: " +
                          Host("AREA1/TOOBIG.BIN") + " Skipped: Larger Than 99,999,999 Bytes!!\n" + AllDone(1));
  EXPECT_EQ(r.errors, "");
  // Eight digits fill offsets 13 to 20 completely, leaving no room for a comma.
  const std::string entry = "FITS.BIN     99999999  01/02/95  No Description Available\r\n";
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kOldList + entry);
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOldList);
  TidylistKeeps("AREA1/SFFILES.BBS", {entry});
}

// The list's two-digit years reach from 1980 to 2079; a file dated in the
// future past the ten minutes is no upload in progress.
TEST_F(ListaddRun, PosixDatesOutsideTheYearsOfTheList) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", kOldList);
  // A year of 0 marks the file whose date is set separately below, relative to the current time.
  const struct {
    const char* name;
    int year, month, day;
  } files[] = {{"A1975.TXT", 1975, 6, 15}, {"A1980.TXT", 1980, 1, 2}, {"A2079.TXT", 2079, 12, 30},
               {"A2100.TXT", 2100, 6, 15}, {"AHEAD.TXT", 0, 0, 0}};
  for (const auto& f : files) {
    Put(std::string("AREA1/") + f.name, "x");
    if (f.year) Date(std::string("AREA1/") + f.name, f.year, f.month, f.day);
  }
  // A day ahead of this machine's clock.
  const time_t ahead = time(nullptr) + 86400;
  const struct timespec times[2] = {{ahead, 0}, {ahead, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / "AREA1/AHEAD.TXT").c_str(), times, 0), 0);
  struct tm local {};
  // The list shows local dates, so the expected date is computed in the zone of this machine as
  // well. tm_year counts from 1900, so 2026 is 126 and gives 26.
  ASSERT_NE(localtime_r(&ahead, &local), nullptr);
  char aheadDate[32];
  std::snprintf(aheadDate, sizeof aheadDate, "%02d/%02d/%02d", (local.tm_mon + 1) % 100, local.tm_mday % 100,
                local.tm_year % 100);

  // A date outside the range is moved to the nearest day that the list can hold: 1975 becomes
  // 01/01/80 and 2100 becomes 12/31/79, where 79 means 2079. Such files are still added, but with
  // a note; the other three get none.
  const std::vector<std::string> entries = {
      Entry("A1975.TXT", 1, "01/01/80", {kNoDescription}), Entry("A1980.TXT", 1, "01/02/80", {kNoDescription}),
      Entry("A2079.TXT", 1, "12/30/79", {kNoDescription}), Entry("A2100.TXT", 1, "12/31/79", {kNoDescription}),
      Entry("AHEAD.TXT", 1, aheadDate, {kNoDescription})};
  const Result r = Listadd({"BBS.CFG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") + Added(5) + "* NOTE: " + Host("AREA1/A1975.TXT") +
                          " Dated 01/01/80: Its Date Is Before 1980!!\n" + "* NOTE: " + Host("AREA1/A2100.TXT") +
                          " Dated 12/31/79: Its Date Is After 2079!!\n" + AllDone(5));
  EXPECT_EQ(r.errors, "");
  std::string all = kOldList;
  for (const std::string& e : entries) all += e;
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), all);
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOldList);
  TidylistKeeps("AREA1/SFFILES.BBS", entries);
}

// A link to a file counts as the file; a link to a pipe is never opened.
TEST_F(ListaddRun, PosixLinksAndPipes) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", kOldList);
  PutOld("ELSEWHERE/REAL.TXT", "a file on another disk");
  fs::create_symlink("../ELSEWHERE/REAL.TXT", dir_ / "AREA1/LINKED.TXT");
  // Opening a pipe for reading blocks until someone writes to it, and RunIn has no time limit, so
  // a LISTADD that opened one would hang this test. The pipe is tried directly and through a link.
  ASSERT_EQ(mkfifo((dir_ / "PIPE").c_str(), 0644), 0);
  fs::create_symlink("../PIPE", dir_ / "AREA1/TOPIPE.ZIP");
  ASSERT_EQ(mkfifo((dir_ / "AREA1/FIFO.ZIP").c_str(), 0644), 0);
  // A link that leads nowhere is passed over without a note or an error, like the pipes.
  fs::create_symlink("../NOWHERE", dir_ / "AREA1/DANGLING.ZIP");
  const Result r = Listadd({"BBS.CFG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") + Added(1) + AllDone(1));
  EXPECT_EQ(r.errors, "");
  // The size and date are those of the file behind the link, 22 bytes of text, not those of the
  // link itself.
  EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kOldList + Entry("LINKED.TXT", 22, "01/02/95", {kNoDescription}));
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), kOldList);
}

// ---- areas without a list, and with nothing to add -------------------------

TEST_F(ListaddRun, AnAreaWithoutAListGetsItsFirstList) {
  Put("BBS.CFG", Config({"NEW"}));
  PutOld("NEW/FIRST.TXT", "the first upload");
  const Result r = Listadd({"BBS.CFG", "/NB"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + "[Running In NO BackUp Mode]\n" + Adding(1, "NEW\\SFFILES.BBS") + Added(1) +
                          AllDone(1));
  EXPECT_EQ(r.errors, "");
  // With /NB no backup may appear, and no temporary file may be left, so the folder holds exactly
  // these three files.
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{
                         {"BBS.CFG", Config({"NEW"})},
                         {"NEW/FIRST.TXT", "the first upload"},
                         {"NEW/SFFILES.BBS", Entry("FIRST.TXT", 16, "01/02/95", {kNoDescription})}}));
}

// The backup or the temporary file may be the only copy of the list: nothing
// is made or removed there, and the run ends with status 1.
TEST_F(ListaddRun, AnAreaWithOnlyACopyOfItsListIsLeftAlone) {
  for (const char* copy : {"SFFILES.TDL", "00000001.TMP"}) {
    SCOPED_TRACE(copy);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    Put("BBS.CFG", Config({"AREA1", "AREA2"}));
    PutOld("AREA1/UPLOAD.TXT", "an upload");
    Put(std::string("AREA1/") + copy, kOldList);
    // The second area shows that the run goes on after the refusal: its entry is added and
    // counted, yet the exit status stays 1.
    Put("AREA2/SFFILES.BBS", kOldList);
    PutOld("AREA2/NEW.TXT", "new");
    // The snapshot is changed for AREA2 only, so AREA1 must keep its upload and the copy of its
    // list and gain no new file.
    std::map<std::string, std::string> expected = Files();
    expected["AREA2/SFFILES.BBS"] = kOldList + Entry("NEW.TXT", 3, "01/02/95", {kNoDescription});
    expected["AREA2/SFFILES.TDL"] = kOldList;
    const Result r = Listadd({"BBS.CFG"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") + "\n* NOTE: Area AREA1\\ Has No SFFILES.BBS But Has AREA1\\" +
                            copy + ": Nothing Added!!\n" + Adding(2, "AREA2\\SFFILES.BBS") + Added(1) + AllDone(1));
    EXPECT_EQ(r.errors, "listadd: " + Host("AREA1/SFFILES.BBS") + ": no list, but " + Host(std::string("AREA1/") + copy) +
                            " may be the only copy of one\n");
    EXPECT_EQ(Files(), expected);
  }
}

TEST_F(ListaddRun, AnAreaWithNothingToAddIsNotRewritten) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", kOldList);
  Put("AREA1/SFFILES.TDL", "a stale backup\r\n");
  PutOld("AREA1/OLD.ZIP", "listed");
  // An old date on the list makes any later write to it visible in its modification time.
  Date("AREA1/SFFILES.BBS", 1999, 9, 9);
  const auto time = fs::last_write_time(dir_ / "AREA1/SFFILES.BBS");
  struct stat before {};
  ASSERT_EQ(stat((dir_ / "AREA1/SFFILES.BBS").c_str(), &before), 0);
  const std::map<std::string, std::string> files = Files();
  const Result r = Listadd({"BBS.CFG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") + Added(0) + AllDone(0));
  EXPECT_EQ(Files(), files);
  struct stat after {};
  ASSERT_EQ(stat((dir_ / "AREA1/SFFILES.BBS").c_str(), &after), 0);
  // Equal bytes do not prove that the file was left alone. A list replaced by a new file of the
  // same content would have another inode number, and one rewritten in place would have another
  // time.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fs::last_write_time(dir_ / "AREA1/SFFILES.BBS"), time);
}

// ---- the options --------------------------------------------------------------

// /NW shows the lines as they would be written and changes nothing, even in
// an area that another program holds: it takes no lock.
TEST_F(ListaddRun, NoWriteShowsTheLinesAndChangesNothing) {
  Put("BBS.CFG", Config({"AREA1", "NEW"}));
  Put("AREA1/SFFILES.BBS", kOldList);
  PutOld("AREA1/B.TXT", "b");
  PutOld("AREA1/A.TXT", "a");
  PutOld("NEW/FIRST.TXT", "first");
  NEED_TOOL("zip");
  ASSERT_TRUE(MakeArchive("zip -q -X OUT", "AREA1/TOOL.ZIP", {{"FILE_ID.DIZ", kDiz}}));
  // The helper runs until its input is closed, by End below or by the destructor if an ASSERT
  // leaves the test early.
  Background holder(dir_, HoldAreaCommand(), {"AREA1"});
  // Waiting for this line is needed: before it is printed the area may not be held yet, and the
  // last run below would then succeed.
  ASSERT_EQ(holder.ReadLine(), "held");
  const std::map<std::string, std::string> before = Files();
  std::map<std::string, fs::file_time_type> times;
  // Folders are recorded too. A file made and removed again during the run would leave no trace in
  // Files(), but it would change the time of its folder.
  for (const auto& e : fs::recursive_directory_iterator(dir_)) times[e.path().string()] = fs::last_write_time(e.path());

  std::string shown = Entry("A.TXT", 1, "01/02/95", {kNoDescription}) + Entry("B.TXT", 1, "01/02/95", {kNoDescription});
  shown += Entry("TOOL.ZIP", SizeOf("AREA1/TOOL.ZIP"), "01/02/95",
                 ListaddReadsArchives() ? kDizLines : std::vector<std::string>{kNoDescription});
  shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
  if (ListaddReadsArchives()) shown += "  (description from FILE_ID.DIZ)\n";
  for (const char* option : {"/NW", "/nw"}) {
    const Result r = Listadd({"BBS.CFG", option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kBanner + kNoWrite + Adding(1, "AREA1\\SFFILES.BBS") + "3 To Add\n" +
                            shown + Adding(2, "NEW\\SFFILES.BBS") + "1 To Add\n" +
                            "FIRST.TXT        ,  5  01/02/95  No Description Available\n" +
                            "\xFE All Done!  4 Entries To Add, Nothing Changed.\n");
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(Files(), before);
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      EXPECT_EQ(fs::last_write_time(e.path()), times[e.path().string()]) << e.path();
  }

  // Without /NW the held area stops the run.
  const Result r = Listadd({"BBS.CFG"});
  // The run halts at the held area, so the second area is not even announced and nothing is
  // written in either.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") +
                          "\n* NOTE: Area AREA1\\ Is Being Processed By Another Program!!  Program Halting!\n");
  EXPECT_EQ(r.errors, "listadd: " + Host("AREA1") + ": being processed by another program\n");
  EXPECT_EQ(Files(), before);
  // Closing the helper's input lets it finish by itself, with status 0.
  EXPECT_EQ(holder.End(), 0);
}

// The folder's own DESCRIPT.ION, else its FILES.BBS, else the archive: the
// list does not say which, /NW does; neither file is listed or changed.
TEST_F(ListaddRun, DescriptionsFromTheFoldersOwnFiles) {
  NEED_TOOL("zip");
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", kOldList);
  // The second line ends in 0x04 and another byte, which must not reach the description. The third
  // names a file, quoted because of its blank, that does not exist and must not be added. The last
  // has a name without text, so the search goes on to FILES.BBS.
  PutOld("AREA1/DESCRIPT.ION",
         "TOOL.ZIP the tool, as the file manager wrote it\r\n"
         "both.zip described in DESCRIPT.ION\x04\xC2\r\n"
         "\"GONE WITH.ZIP\" a file that is not there\r\n"
         "EMPTY.ZIP\r\n");
  // A size and a date in front of the text are dropped, but the 3 of "3 levels of fun" belongs to
  // the text and stays. The line that starts with blanks and '|' continues the entry above it.
  PutOld("AREA1/FILES.BBS",
         "BOTH.ZIP   12345  01-02-93  described in FILES.BBS\n"
         "OTHER.ZIP  1,234 01/02/1993 from another board\n"
         "                               | with a second line\n"
         "PLAIN.ZIP  3 levels of fun\n"
         "EMPTY.ZIP  from FILES.BBS: DESCRIPT.ION has no text\n");
  ASSERT_TRUE(MakeArchive("zip -q -X OUT", "AREA1/TOOL.ZIP", {{"FILE_ID.DIZ", "the archive's own\r\n"}}));
  ASSERT_TRUE(MakeArchive("zip -q -X OUT", "AREA1/DIZONLY.ZIP", {{"FILE_ID.DIZ", "only inside\r\n"}}));
  // These bytes are no archive, yet no note about an unreadable one is expected, since the
  // folder's own files already describe them.
  for (const char* name : {"BOTH.ZIP", "OTHER.ZIP", "PLAIN.ZIP", "EMPTY.ZIP"}) PutOld(std::string("AREA1/") + name, "not read");
  const std::map<std::string, std::string> before = Files();

  // The rows stand in the order of the names, which is the order LISTADD writes. A null origin
  // means that /NW prints no source line.
  struct Want {
    const char* name;
    std::vector<std::string> lines;
    const char* origin;
  } wanted[] = {
      {"BOTH.ZIP", {"Described In DESCRIPT.ION"}, "DESCRIPT.ION"},
      // A build that reads no archives has nothing for it.
      {"DIZONLY.ZIP", {ListaddReadsArchives() ? "Only Inside" : kNoDescription},
       ListaddReadsArchives() ? "FILE_ID.DIZ" : nullptr},
      {"EMPTY.ZIP", {"From FILES.BBS: DESCRIPT.ION Has No Text"}, "FILES.BBS"},
      {"OTHER.ZIP", {"From Another Board", "With A Second Line"}, "FILES.BBS"},
      {"PLAIN.ZIP", {"3 Levels Of Fun"}, "FILES.BBS"},
      {"TOOL.ZIP", {"The Tool, As The File Manager Wrote It"}, "DESCRIPT.ION"},
  };
  std::string entries, shown;
  std::vector<std::string> each;
  for (const Want& a : wanted) {
    // One entry serves both comparisons: with CR LF for the list on disk, and without the CR for
    // what /NW prints.
    const std::string e = Entry(a.name, SizeOf(std::string("AREA1/") + a.name), "01/02/95", a.lines);
    each.push_back(e);
    entries += e;
    std::string line = e;
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    shown += line;
    if (a.origin) shown += std::string("  (description from ") + a.origin + ")\n";
  }

  // The /NW run comes first because it leaves everything in place, so the real run below starts
  // from the same folder.
  const Result look = Listadd({"BBS.CFG", "/NW"});
  EXPECT_EQ(look.status, 0);
  EXPECT_EQ(look.output, kBanner + kNoWrite + Adding(1, "AREA1\\SFFILES.BBS") + "6 To Add\n" + shown +
                             "\xFE All Done!  6 Entries To Add, Nothing Changed.\n");
  EXPECT_EQ(look.errors, "");
  EXPECT_EQ(Files(), before);

  const Result r = Listadd({"BBS.CFG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") + Added(6) + AllDone(6));
  EXPECT_EQ(r.errors, "");
  std::map<std::string, std::string> expected = before;
  expected["AREA1/SFFILES.BBS"] = kOldList + entries;
  expected["AREA1/SFFILES.TDL"] = kOldList;
  EXPECT_EQ(Files(), expected);
  TidylistKeeps("AREA1/SFFILES.BBS", each);
}

// /NC as in TIDYLIST: the new entries keep the letter case of their
// descriptions, and a "tidylist /NC" afterwards changes none of them.
TEST_F(ListaddRun, NoCapitalizing) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", kOldList);
  const std::string art = "bRAINLEZ cODERS present diP v1.0, see http://example.org/dip for the whole story";
  PutOld("AREA1/DESCRIPT.ION", "DIP.ZIP " + art + "\r\n");
  PutOld("AREA1/DIP.ZIP", "described in the folder");
  PutOld("AREA1/new.txt", "no description");
  std::string wrapped = art;
  // Offset 37 is the blank behind "see"; the long word after it would end only at byte 60, so the
  // line is broken here.
  wrapped[37] = '\x02';  // as TIDYLIST wraps it, capitalizing or not
  const std::vector<std::string> entries = {Entry("DIP.ZIP", 23, "01/02/95", {wrapped}),
                                            Entry("NEW.TXT", 14, "01/02/95", {kNoDescription})};
  for (const char* option : {"/NC", "/nc"}) {
    SCOPED_TRACE(option);
    // The list is put back for each spelling of the option; otherwise the second run would find
    // both files listed and add nothing.
    Put("AREA1/SFFILES.BBS", kOldList);
    const Result r = Listadd({"BBS.CFG", option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kBanner + Adding(1, "AREA1\\SFFILES.BBS") + Added(2) + AllDone(2));
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(Get("AREA1/SFFILES.BBS"), kOldList + entries[0] + entries[1]);
  }
  // TIDYLIST has to run with /NC too: without it, it would capitalize "bRAINLEZ" and the entry
  // would no longer match.
  TidylistKeeps("AREA1/SFFILES.BBS", entries, false);
}

TEST_F(ListaddRun, NoBackupAndBothOptions) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", kOldList);
  Put("AREA1/SFFILES.TDL", "a stale backup\r\n");
  PutOld("AREA1/NEW.TXT", "new");
  const std::string entry = Entry("NEW.TXT", 3, "01/02/95", {kNoDescription});

  Result r = Listadd({"BBS.CFG", "/nw", "/Nb"});
  EXPECT_EQ(r.status, 0);
  // The two mode lines come in a fixed order, although /nw was given before /Nb.
  EXPECT_EQ(r.output, kBanner + "[Running In NO BackUp Mode]\n" + kNoWrite + Adding(1, "AREA1\\SFFILES.BBS") +
                          "1 To Add\nNEW.TXT          ,  3  01/02/95  No Description Available\n"
                          "\xFE All Done!  1 Entries To Add, Nothing Changed.\n");
  // /NW wins over /NB: the old backup is still there after this run.
  EXPECT_EQ(Get("AREA1/SFFILES.TDL"), "a stale backup\r\n");

  r = Listadd({"BBS.CFG", "/NB"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, kBanner + "[Running In NO BackUp Mode]\n" + Adding(1, "AREA1\\SFFILES.BBS") + Added(1) +
                          AllDone(1));
  EXPECT_EQ(r.errors, "");
  // SFFILES.TDL is missing from the expected files: a real run with /NB makes no backup and also
  // removes the stale one, which would no longer match the list.
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"BBS.CFG", Config({"AREA1"})},
                                                         {"AREA1/NEW.TXT", "new"},
                                                         {"AREA1/SFFILES.BBS", kOldList + entry}}));
}

TEST_F(ListaddRun, CommandLineErrors) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", kOldList);
  PutOld("AREA1/NEW.TXT", "new");
  const std::map<std::string, std::string> before = Files();
  // In order: no config file, an unknown option, an option without its slash, two config files and
  // another unknown option. A valid option in front of a bad one must not start a run, so the
  // files stay as they were.
  const std::vector<std::string> commandLines[] = {
      {}, {"BBS.CFG", "/NS"}, {"BBS.CFG", "/NB", "NW"}, {"BBS.CFG", "BBS.CFG"}, {"BBS.CFG", "/NT"}};
  for (const auto& args : commandLines) {
    const Result r = Listadd(args);
    EXPECT_EQ(r.status, 1) << args.size();
    EXPECT_EQ(r.output, kBanner +
                            "* NOTE: Command Line ERROR!!  Program Halting!\n"
                            "\xFE USAGE: LISTADD [Config File] [/NB] [/NW] [/NC]\n");
    EXPECT_EQ(r.errors, "listadd: usage: listadd CONFIG [/NB] [/NW] [/NC] (see listadd --help)\n");
    EXPECT_EQ(Files(), before);
  }
  const Result r = Listadd({"NOSUCH.CFG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, kBanner + "* NOTE: Error Opening NOSUCH.CFG!!  Program Halting!\n");
  // rfind with position 0 matches only at the start of the text. The system's own reason follows
  // the path and is not compared.
  EXPECT_EQ(r.errors.rfind("listadd: " + Host("NOSUCH.CFG") + ": ", 0), 0u) << r.errors;
}

TEST_F(ListaddRun, HelpAndVersion) {
  for (const char* ask : {"--help", "-h", "/?"}) {
    const Result r = Listadd({ask});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("listadd - add an entry to SFFILES.BBS for every file that no entry names\n\n", 0), 0u);
    EXPECT_NE(r.output.find("Usage: listadd CONFIG [/NB] [/NW] [/NC]\n"), std::string::npos);
    EXPECT_NE(r.output.find("The Windows build reads zip, lzh, tar, tar.gz and cab archives;"), std::string::npos);
    const bool says = r.output.find("This build reads no archives: every new entry gets \"No Description "
                                    "Available\".\n") != std::string::npos;
    // The sentence must appear exactly when the build reads no archives, so both its absence and
    // its presence are checked.
    EXPECT_EQ(says, !ListaddReadsArchives()) << r.output;
    EXPECT_EQ(r.errors, "");
  }
  const Result v = Listadd({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.output, "listadd 1.10\n" + LicenseLine());
}

}  // namespace
}  // namespace e2e
