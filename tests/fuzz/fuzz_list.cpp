// The list pipeline on bytes from memory: the list's text taken in DOS text
// mode, filing and tidying, an optional sort, the new list written through a
// text writer into a file in memory. What comes out is checked against the
// lines that went in (and what followed the end-of-file mark against what
// stood there), and a second pass over the output must change nothing.
//
// First input byte: bit 0 reformat, bit 1 capitalize, bits 2-3 sort (none,
// name, ascending date, descending date), bits 4-5 the block size of the
// writer in the first pass, bits 6-7 in the passes after it. The rest is the
// list as it stands on disk.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "entry_table.h"
#include "load_list.h"
#include "sort.h"
#include "test_file.h"
#include "text_mode.h"
#include "write_entries.h"

#define FUZZ_TARGET "fuzz_list"
#include "property.h"

namespace {

using tidylist::Entry;
using tidylist::EntryTable;

using fuzz::kCr;
using fuzz::kEndOfFile;
using fuzz::kLf;
constexpr uint8_t kBreak = 0x02;

enum class Sort { None, Name, DateA, DateD };

struct Options {
  bool reformat = false;
  bool capitalize = false;
  Sort sort = Sort::None;
  size_t firstBlock = 4;  // the writer's block in the first pass
  size_t laterBlock = 4;  // and in the passes after it
};

// ---- byte classes, as the list defines them -------------------------------

bool IsSpace(uint8_t b) { return (b >= 0x09 && b <= 0x0D) || b == 0x20; }
bool IsPunct(uint8_t b) {
  return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) || (b >= 0x7B && b <= 0x7E);
}
bool IsLower(uint8_t b) { return b >= 'a' && b <= 'z'; }
// A byte after which a word starts.
bool Qualifies(uint8_t b) { return IsSpace(b) || b == kBreak || (IsPunct(b) && b != 0x27); }

enum class Class { Entry, Continuation, Empty, PassThrough };
Class ClassOf(uint8_t first) {
  if (first >= 0x20 && first <= 0x7E) return Class::Entry;
  if (first == kBreak) return Class::Continuation;
  if (first == kLf) return Class::Empty;
  return Class::PassThrough;
}

uint8_t At(const std::string& s, size_t k) { return static_cast<uint8_t>(s[k]); }

// ---- the pipeline --------------------------------------------------------

// What text mode must give: every CR dropped, nothing from the first 0x1A on.
std::string TextModeBytes(const uint8_t* p, size_t n) {
  std::string s;
  for (size_t k = 0; k < n && p[k] != kEndOfFile; ++k)
    if (p[k] != kCr) s.push_back(static_cast<char>(p[k]));
  return s;
}

// What followed the first 0x1A, and whether it holds more than line ends
// (CR, LF and 0x1A): only then is it worth keeping.
std::string AfterFirstEof(const uint8_t* p, size_t n, bool& worthKeeping) {
  const void* eof = n > 0 ? std::memchr(p, kEndOfFile, n) : nullptr;
  worthKeeping = false;
  if (!eof) return {};
  const uint8_t* from = static_cast<const uint8_t*>(eof) + 1;
  std::string rest(reinterpret_cast<const char*>(from), static_cast<size_t>(p + n - from));
  for (char c : rest)
    if (c != '\r' && c != '\n' && c != '\x1A') worthKeeping = true;
  return rest;
}

struct Run {
  std::string taken;    // table.text as taken: CRs and all, up to the first 0x1A
  std::string loaded;   // the list as DOS text mode reads it
  std::string tidied;   // table.text after filing
  std::string written;  // the new list as it stands on disk
  std::string body;     // written without what follows its 0x1A: its lines
  EntryTable table;     // as sorted and written
};

tidylist::SortMode ModeOf(Sort sort) {
  if (sort == Sort::DateA) return tidylist::SortMode::DateAscending;
  if (sort == Sort::DateD) return tidylist::SortMode::DateDescending;
  return tidylist::SortMode::Name;
}

void RunPipeline(const uint8_t* data, size_t size, const Options& o, Sort sort, size_t block, Run& run) {
  tidylist::TakeListText(common::Bytes(data, data + size), run.table);
  // Exactly as large as the text, so that a read past its end is caught.
  run.table.text.shrink_to_fit();
  // The CRs stay until each line is filed; the text ends at the first 0x1A.
  const std::string raw(reinterpret_cast<const char*>(data), size);
  run.taken = raw.substr(0, std::min(raw.find('\x1A'), raw.size()));
  CHECK(std::string(run.table.text.begin(), run.table.text.end()) == run.taken, "taking: the text not ended at the first 0x1A");
  run.loaded = TextModeBytes(data, size);
  bool worthKeeping = false;
  const std::string after = AfterFirstEof(data, size, worthKeeping);
  CHECK(std::string(run.table.afterEof.begin(), run.table.afterEof.end()) == (worthKeeping ? after : std::string()),
        "what followed the 0x1A kept exactly when it holds more than line ends");

  tidylist::LoadList(run.table, o.reformat, o.capitalize);
  run.tidied.assign(run.table.text.begin(), run.table.text.end());
  CHECK(run.tidied.size() == run.taken.size(), "filing changed the size of the text");

  if (sort != Sort::None) {
    tidylist::SortEntries(run.table, ModeOf(sort));
    CHECK(std::string(run.table.text.begin(), run.table.text.end()) == run.tidied, "sorting changed a line");
    CHECK(run.table.order.size() == run.table.file.size(), "the order does not hold every entry");
    std::vector<uint8_t> seen(run.table.file.size(), 0);
    for (uint32_t index : run.table.order) {
      CHECK(index < seen.size() && !seen[index], "the order names an entry twice or one that is not there");
      seen[index] = 1;
    }
  }

  testing_support::TestFile out;
  platform::TextWriter writer(out, block);
  tidylist::WriteNewList(run.table, writer);
  CHECK(writer.Flush(), "writing into memory failed");
  run.written = out.written;
  CHECK(writer.written() == run.written.size(), "the writer's count is not what it wrote");

  // The new list is its lines, then, only when the old one had a rest worth
  // keeping, one 0x1A and that rest as it stood.
  const std::string tail = worthKeeping ? "\x1A" + after : std::string();
  CHECK(run.written.size() >= tail.size() &&
            run.written.compare(run.written.size() - tail.size(), tail.size(), tail) == 0,
        "what followed the 0x1A not written back behind one 0x1A");
  run.body = run.written.substr(0, run.written.size() - tail.size());
}

// ---- lines in, lines out ---------------------------------------------------

struct InLine {
  std::string bytes;  // with its LF when it has one
  uint64_t offset = 0;
};

// Split after each LF; the last line may lack one.
std::vector<InLine> SplitAfterLf(const std::string& text) {
  std::vector<InLine> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lf = text.find('\n', pos);
    const size_t end = lf == std::string::npos ? text.size() : lf + 1;
    lines.push_back({text.substr(pos, end - pos), pos});
    pos = end;
  }
  return lines;
}

std::string WithoutLf(const std::string& line) {
  return !line.empty() && At(line, line.size() - 1) == kLf ? line.substr(0, line.size() - 1) : line;
}

struct InGroup {
  size_t entry;                 // index into the input lines
  std::vector<size_t> follows;  // its continuation lines
};

struct InList {
  std::vector<InLine> lines;
  std::vector<std::string> head;  // what must come out first, without LF
  std::vector<InGroup> groups;
  size_t nonEmpty = 0;
};

InList Classify(const std::string& text) {
  InList in;
  in.lines = SplitAfterLf(text);
  for (size_t k = 0; k < in.lines.size(); ++k) {
    const std::string& b = in.lines[k].bytes;
    switch (ClassOf(At(b, 0))) {
      case Class::Entry:
        in.groups.push_back({k, {}});
        break;
      case Class::Continuation:
        if (in.groups.empty())
          in.head.push_back(WithoutLf(b));
        else
          in.groups.back().follows.push_back(k);
        break;
      case Class::Empty:
        continue;
      case Class::PassThrough:
        in.head.push_back(WithoutLf(b));
        break;
    }
    ++in.nonEmpty;
  }
  return in;
}

struct OutGroup {
  std::string entry;
  std::vector<std::string> follows;
};

struct OutList {
  std::vector<std::string> head;
  std::vector<OutGroup> groups;
};

// Every line ends in CR LF, no other CR, no 0x1A (the one in front of a kept
// rest is not part of the lines); then split into the top block and the
// entries, each with its continuation lines.
OutList ParseOutput(const std::string& out) {
  for (size_t k = 0; k < out.size(); ++k) {
    const uint8_t b = At(out, k);
    CHECK(b != kEndOfFile, "0x1A written");
    if (b == kCr) CHECK(k + 1 < out.size() && At(out, k + 1) == kLf, "CR not followed by LF");
    if (b == kLf) CHECK(k > 0 && At(out, k - 1) == kCr, "LF not preceded by CR");
  }
  CHECK(out.empty() || At(out, out.size() - 1) == kLf, "last line not ended");
  OutList list;
  size_t pos = 0;
  while (pos < out.size()) {
    const size_t lf = out.find('\n', pos);
    std::string line = out.substr(pos, lf - 1 - pos);
    pos = lf + 1;
    CHECK(!line.empty(), "empty line written");
    const Class c = ClassOf(At(line, 0));
    if (list.groups.empty() && c != Class::Entry) {
      list.head.push_back(line);
    } else if (c == Class::Entry) {
      list.groups.push_back({line, {}});
    } else {
      CHECK(c == Class::Continuation, "a header line written among the entries");
      list.groups.back().follows.push_back(line);
    }
  }
  return list;
}

// ---- the tidying relation ------------------------------------------------

// `out` (without LF) against `tidied` as capitalization from `start` leaves it:
// the last step of both entry and continuation lines.
void CheckCapitalizedOnly(const std::string& out, size_t start, bool capitalize) {
  if (!capitalize) return;
  for (size_t j = start + 1; j < out.size(); ++j)
    CHECK(!(Qualifies(At(out, j - 1)) && IsLower(At(out, j))), "a word start left in lower case");
}

// Whether out[j] may stand for tidied byte t.
bool SameOrUpper(uint8_t t, const std::string& out, size_t j, size_t start, bool capitalize) {
  const uint8_t o = At(out, j);
  if (o == t) return true;
  return capitalize && j > start && IsLower(t) && o == t - 0x20 && Qualifies(At(out, j - 1));
}

void CheckContinuation(const std::string& in, const std::string& out, bool capitalize) {
  const std::string content = WithoutLf(in);
  CHECK(out.size() == content.size(), "continuation line changed its length");
  for (size_t j = 0; j < out.size(); ++j)
    CHECK(SameOrUpper(At(content, j), out, j, 0, capitalize), "continuation line changed beyond capitalizing");
  CheckCapitalizedOnly(out, 0, capitalize);
}

// Reformatting, as the rules of the list define it: a line with a comma at
// 17 or fewer than 18 bytes is left alone; otherwise a line of 257 bytes or
// more keeps its first 256; when byte 13 is a blank, bytes 14 to 17 move one
// place left and a comma goes to 17, and a line with L = length - 2 > 76 is
// wrapped: each scan goes down from its start (76 for the first, the found
// space's offset + 42 for the next) to just above the previous break (35 for
// the first) for a space-class byte, which becomes a break byte and takes a
// space-class byte before it away; no scan examines the line feed or beyond,
// and none starts at or above L. Every break is where these rules put it.
std::string Reformatted(const std::string& in) {
  std::string line = in;  // with its LF, if it has one
  bool hasLf = !line.empty() && At(line, line.size() - 1) == kLf;
  if (line.size() - (hasLf ? 1 : 0) < 18 || line[17] == ',') return WithoutLf(line);
  if (line.size() >= 257) {
    line.resize(257);
    line[256] = '\n';
    hasLf = true;
  }
  if (line[13] != ' ') return WithoutLf(line);
  line.erase(13, 1);
  line.insert(17, 1, ',');
  const size_t limit = line.size() - 2;
  size_t start = 76, lowest = 35;
  while (limit > start && start < line.size() - (hasLf ? 1 : 0)) {
    size_t q = start;
    while (!IsSpace(At(line, q)) && q > lowest) --q;
    if (!IsSpace(At(line, q))) break;
    line[q] = static_cast<char>(kBreak);
    size_t breakAt = q;
    if (IsSpace(At(line, q - 1))) {
      line.erase(q - 1, 1);
      breakAt = q - 1;
    }
    start = q + 42;
    lowest = breakAt + 1;
  }
  return WithoutLf(line);
}

// The written entry line is its input reformatted (when asked), then with
// word starts from 32 on upper-cased (when asked).
void CheckEntry(const std::string& in, const std::string& out, const Options& o) {
  const std::string base = o.reformat ? Reformatted(in) : WithoutLf(in);
  CHECK(out.size() == base.size(), "entry line not as long as its input reformatted");
  for (size_t j = 0; j < out.size(); ++j)
    CHECK(SameOrUpper(At(base, j), out, j, 32, o.capitalize), "entry line is not its input as reformatted and capitalized");
  CheckCapitalizedOnly(out, 32, o.capitalize);
}

// ---- keys -------------------------------------------------------------

// A key ends at its first NUL byte and counts as zeros from there.
template <size_t N>
void EndAtNul(std::array<uint8_t, N>& key, size_t from) {
  bool ended = false;
  for (size_t k = from; k < N; ++k) {
    if (key[k] == 0) ended = true;
    if (ended) key[k] = 0;
  }
}

std::array<uint8_t, 12> NameKey(const uint8_t* line, uint64_t length) {
  std::array<uint8_t, 12> key{};
  for (size_t k = 0; k < 12 && k < length; ++k) key[k] = line[k];
  EndAtNul(key, 0);
  return key;
}

// Century first (00 to 79 are 20xx), then YY/MM/DD from MM/DD/YY at 23 to 30.
std::array<uint8_t, 9> DateKey(const uint8_t* line, uint64_t length) {
  static const uint32_t from[8] = {29, 30, 25, 23, 24, 28, 26, 27};
  std::array<uint8_t, 9> key{};
  for (size_t k = 0; k < 8; ++k) key[1 + k] = from[k] < length ? line[from[k]] : 0;
  EndAtNul(key, 1);
  const bool next = key[1] >= '0' && key[1] <= '7' && key[2] >= '0' && key[2] <= '9';
  key[0] = next ? '2' : '1';
  return key;
}

// A literal model of the sort: the middle-pivot quicksort whose order of
// equal keys the lists have always had, on the keys in list order.
template <size_t N>
struct QuickModel {
  using Keyed = std::pair<std::array<uint8_t, N>, uint32_t>;
  bool descending;
  bool Before(const Keyed& a, const Keyed& b) const { return descending ? a.first > b.first : a.first < b.first; }
  void Quick(std::vector<Keyed>& e, int64_t lo, int64_t hi) const {
    int64_t i = lo, j = hi;
    const Keyed pivot = e[static_cast<size_t>((lo + hi) / 2)];
    do {
      while (Before(e[static_cast<size_t>(i)], pivot)) ++i;
      while (Before(pivot, e[static_cast<size_t>(j)])) --j;
      if (i <= j) std::swap(e[static_cast<size_t>(i++)], e[static_cast<size_t>(j--)]);
    } while (i <= j);
    if (lo < j) Quick(e, lo, j);
    if (i < hi) Quick(e, i, hi);
  }
  std::vector<uint32_t> Order(std::vector<Keyed> e) const {
    if (e.size() > 1) Quick(e, 0, static_cast<int64_t>(e.size()) - 1);
    std::vector<uint32_t> order;
    for (const Keyed& k : e) order.push_back(k.second);
    return order;
  }
};

// Entries of equal keys in the order that the model gives them.
void CheckOrderOfEqualKeys(const EntryTable& table, Sort sort) {
  if (sort == Sort::None) return;
  std::vector<uint32_t> expected;
  if (sort == Sort::Name) {
    std::vector<QuickModel<12>::Keyed> keyed;
    for (uint32_t n = 0; n < table.file.size(); ++n) keyed.push_back({NameKey(table.line(table.file[n]), table.file[n].lineLength), n});
    expected = QuickModel<12>{false}.Order(keyed);
  } else {
    std::vector<QuickModel<9>::Keyed> keyed;
    for (uint32_t n = 0; n < table.file.size(); ++n) keyed.push_back({DateKey(table.line(table.file[n]), table.file[n].lineLength), n});
    expected = QuickModel<9>{sort == Sort::DateD}.Order(keyed);
  }
  CHECK(table.order == expected, "equal keys not in the model's order");
}

void CheckOrder(const EntryTable& table, Sort sort) {
  for (size_t k = 1; k < table.file.size(); ++k) {
    const Entry& a = table.at(k - 1);
    const Entry& b = table.at(k);
    if (sort == Sort::Name) {
      CHECK(NameKey(table.line(a), a.lineLength) <= NameKey(table.line(b), b.lineLength), "names out of order");
    } else if (sort == Sort::DateA) {
      CHECK(DateKey(table.line(a), a.lineLength) <= DateKey(table.line(b), b.lineLength), "dates not ascending");
    } else if (sort == Sort::DateD) {
      CHECK(DateKey(table.line(a), a.lineLength) >= DateKey(table.line(b), b.lineLength), "dates not descending");
    }
  }
}

// ---- one pass, checked ------------------------------------------------------

OutList CheckPass(const uint8_t* data, size_t size, const Options& o, Sort sort, size_t block, Run& run) {
  RunPipeline(data, size, o, sort, block, run);
  // The records name where a line starts in the text as taken; dropping CRs
  // leaves the lines in the same order, each after the same line feed.
  InList in = Classify(run.loaded);
  const std::vector<InLine> taken = SplitAfterLf(run.taken);
  CHECK(in.lines.size() <= taken.size(), "more lines read than the text holds");
  for (size_t k = 0; k < in.lines.size(); ++k) in.lines[k].offset = taken[k].offset;
  const OutList out = ParseOutput(run.body);

  CHECK(out.head == in.head, "header lines not first, unchanged, in their order");
  CHECK(out.groups.size() == in.groups.size(), "entries lost or gained");
  CHECK(run.table.file.size() == in.groups.size(), "table size differs from the entry lines");

  // Which input entry each written entry is: the table's record says where its
  // line stood; that must make a one-to-one map, and in list order unsorted.
  std::unordered_map<uint64_t, size_t> byOffset;
  for (size_t g = 0; g < in.groups.size(); ++g) byOffset[in.lines[in.groups[g].entry].offset] = g;
  std::vector<uint8_t> used(in.groups.size(), 0);
  size_t lines = out.head.size();
  for (size_t k = 0; k < out.groups.size(); ++k) {
    const Entry& e = run.table.at(k);
    const auto found = byOffset.find(e.lineOffset);
    CHECK(found != byOffset.end(), "a record that is no entry line of the input");
    const size_t g = found->second;
    CHECK(!used[g], "an entry written twice");
    used[g] = 1;
    if (sort == Sort::None) CHECK(g == k, "entries out of list order without sorting");

    // The written line is the stored line, given a LF when it had none.
    std::string stored(reinterpret_cast<const char*>(run.table.line(e)), e.lineLength);
    CHECK(WithoutLf(stored) == out.groups[k].entry, "written entry line differs from the stored one");

    const InGroup& ig = in.groups[g];
    const OutGroup& og = out.groups[k];
    CheckEntry(in.lines[ig.entry].bytes, og.entry, o);
    CHECK(og.follows.size() == ig.follows.size(), "continuation lines lost, gained or moved");
    for (size_t c = 0; c < og.follows.size(); ++c)
      CheckContinuation(in.lines[ig.follows[c]].bytes, og.follows[c], o.capitalize);
    lines += 1 + og.follows.size();
  }
  CHECK(lines == in.nonEmpty, "not every non-empty line written once");
  CheckOrder(run.table, sort);
  CheckOrderOfEqualKeys(run.table, sort);
  return out;
}

std::vector<std::string> Flatten(const OutList& list) {
  std::vector<std::string> all;
  for (const OutGroup& g : list.groups) {
    std::string s = g.entry;
    for (const std::string& f : g.follows) s += '\n' + f;
    all.push_back(s);
  }
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const size_t kBlocks[4] = {4, 7, 64, 1 << 20};
  Options o;
  o.reformat = data[0] & 1;
  o.capitalize = data[0] & 2;
  o.sort = static_cast<Sort>((data[0] >> 2) & 3);
  o.firstBlock = kBlocks[(data[0] >> 4) & 3];
  o.laterBlock = kBlocks[(data[0] >> 6) & 3];
  ++data;
  --size;

  Run first;
  const OutList out1 = CheckPass(data, size, o, o.sort, o.firstBlock, first);

  // The output read back and tidied again comes out unchanged.
  const std::string& w1 = first.written;
  const uint8_t* p1 = reinterpret_cast<const uint8_t*>(w1.data());
  Run second;
  CheckPass(p1, w1.size(), o, Sort::None, o.laterBlock, second);
  CHECK(second.written == w1, "a second pass changed the output");

  // Sorted once more, the same entries come out, in order again.
  if (o.sort != Sort::None) {
    Run third;
    const OutList out3 = CheckPass(p1, w1.size(), o, o.sort, o.laterBlock, third);
    CHECK(out3.head == out1.head, "header lines changed by a second sorted pass");
    CHECK(Flatten(out3) == Flatten(out1), "a second sorted pass changed the entries");
  }
  return 0;
}
