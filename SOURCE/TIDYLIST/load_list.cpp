#include "load_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "entry_layout.h"
#include "line_class.h"
#include "lines.h"
#include "parallel.h"
#include "text_mode.h"
#include "tidy.h"

namespace tidylist {
namespace {

using common::ClassOf;
using common::LineClass;

bool OnlyLineEnds(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != platform::kCr && p[i] != platform::kLf && p[i] != platform::kEndOfFile) return false;
  return true;
}

// The lines of one part of the text, filed. Continuation lines before the
// part's first entry belong to an entry of an earlier part, if there is one.
struct Part {
  uint64_t begin = 0, end = 0;  // [begin, end) of the text, whole lines
  std::vector<LineSpan> before;  // the lines before the first entry: pass-through and continuation
  std::vector<bool> beforeIsContinuation;
  // The entries (firstContinuation counted within `continuations`): a list
  // in one part grows its own vector, which becomes the table's; each part
  // of a larger one fills its own stretch of the table's, counted for it
  // beforehand, so that the records are never held twice. (Should the count
  // ever fall short, the rest goes into `grown` and the parts are joined by copying.)
  common::LargeVector<Entry> grown;
  Entry* stretch = nullptr;
  uint64_t room = 0;  // of the stretch
  uint64_t entryCount = 0;
  std::vector<LineSpan> continuations;  // of the entries
  std::vector<LineSpan> passThrough;    // after the first entry

  void Add(const Entry& e) {
    if (entryCount < room)
      stretch[entryCount] = e;
    else
      grown.push_back(e);
    ++entryCount;
  }
  Entry& Last() { return entryCount <= room ? stretch[entryCount - 1] : grown.back(); }
};

// The entry lines of [begin, end), as FilePart will find them: a line's
// class is that of its first byte once its CRs are gone.
uint64_t EntriesIn(const uint8_t* base, uint64_t begin, uint64_t end) {
  uint64_t entries = 0;
  common::ForEachLine(base, begin, end, [&](uint64_t pos, uint64_t length) {
    const uint64_t next = pos + length;
    uint64_t first = pos;
    while (first < next && base[first] == platform::kCr) ++first;
    if (first < next && ClassOf(base[first]) == LineClass::Entry) ++entries;
  });
  return entries;
}

// The line [at, end) of the text (a line feed at end - 1 if it has one) as
// text mode reads it: its CRs dropped in place. The new length.
uint64_t DropLineCrs(uint8_t* line, uint64_t length) {
  const void* cr = std::memchr(line, platform::kCr, static_cast<size_t>(length));
  if (!cr) return length;
  // Nearly every line of a list ends in CR LF: the CR is the last but one byte.
  const uint64_t at = static_cast<uint64_t>(static_cast<const uint8_t*>(cr) - line);
  if (at + 2 == length && line[length - 1] == platform::kLf) {
    line[at] = platform::kLf;
    return length - 1;
  }
  return platform::DropCrs(line, static_cast<size_t>(length));
}

void FilePart(uint8_t* base, Part& part, bool reformat, bool capitalize) {
  common::ForEachLine(base, part.begin, part.end, [&](uint64_t offset, uint64_t physical) {
    uint8_t* line = base + offset;
    uint64_t length = DropLineCrs(line, physical);
    if (length == 0) return;  // nothing but CRs: text mode reads nothing there
    switch (ClassOf(line[0])) {
      case LineClass::Entry: {
        if (reformat) common::ReformatEntryLine(line, length);
        if (capitalize) common::CapitalizeLine(line, length, common::layout::kDescription);
        Entry e;
        e.lineOffset = offset;
        e.lineLength = length;
        e.firstContinuation = static_cast<uint32_t>(part.continuations.size());
        part.Add(e);
        break;
      }
      case LineClass::Continuation:
        // One before the part's first entry is capitalized only once it is
        // known to join an entry: before the list's first, it passes through as it stands.
        if (capitalize && part.entryCount > 0) common::CapitalizeLine(line, length, 0);
        if (part.entryCount == 0) {
          part.before.push_back(LineSpan{offset, length});
          part.beforeIsContinuation.push_back(true);
        } else {
          part.continuations.push_back(LineSpan{offset, length});
          ++part.Last().continuationCount;
        }
        break;
      case LineClass::Empty:
        break;
      case LineClass::PassThrough:
        if (part.entryCount == 0) {
          part.before.push_back(LineSpan{offset, length});
          part.beforeIsContinuation.push_back(false);
        } else {
          part.passThrough.push_back(LineSpan{offset, length});
        }
        break;
    }
  });
}

}  // namespace

void TakeListText(common::Bytes&& raw, EntryTable& table, common::WorkPool* pool, uint64_t partBytes) {
  const uint64_t size = raw.size();
  // The first 0x1A, part by part.
  const size_t parts = pool && size >= 2 * partBytes ? static_cast<size_t>(std::min<uint64_t>(size / partBytes, 64)) : 1;
  std::vector<uint64_t> found(parts, size);
  common::ForEachPart(pool, parts, [&](size_t k) {
    const uint64_t begin = size * k / parts, end = size * (k + 1) / parts;
    if (end > begin)
      if (const void* eof = std::memchr(raw.data() + begin, platform::kEndOfFile, static_cast<size_t>(end - begin)))
        found[k] = static_cast<uint64_t>(static_cast<const uint8_t*>(eof) - raw.data());
  });
  TakeListTextTo(std::move(raw), *std::min_element(found.begin(), found.end()), table);
}

void TakeListTextTo(common::Bytes&& raw, uint64_t end, EntryTable& table) {
  table.text = std::move(raw);
  table.afterEof.clear();
  const uint64_t size = table.text.size();
  if (end < size) {
    const uint8_t* rest = table.text.data() + end + 1;
    const size_t restSize = static_cast<size_t>(size - end - 1);
    // DOS programs never see these bytes; they are kept behind the mark.
    if (!OnlyLineEnds(rest, restSize)) table.afterEof.assign(rest, rest + restSize);
  }
  table.text.resize(static_cast<size_t>(end));
}

void LoadList(EntryTable& table, bool reformat, bool capitalize, common::WorkPool* pool, uint64_t partBytes) {
  table.file.clear();
  table.continuations.clear();
  table.passThrough.clear();
  table.order.clear();
  uint8_t* base = table.text.data();
  const uint64_t size = table.text.size();

  // Parts of whole lines: each boundary moved to behind the next line feed.
  size_t count = pool && size >= 2 * partBytes ? static_cast<size_t>(std::min<uint64_t>(size / partBytes, 256)) : 1;
  std::vector<Part> parts(count);
  uint64_t at = 0;
  for (size_t k = 0; k < count; ++k) {
    parts[k].begin = at;
    uint64_t end = k + 1 == count ? size : std::max(at, size * (k + 1) / count);
    if (end < size && end > 0 && base[end - 1] != '\n') {
      const void* lf = std::memchr(base + end, '\n', static_cast<size_t>(size - end));
      end = lf ? static_cast<uint64_t>(static_cast<const uint8_t*>(lf) - base) + 1 : size;
    }
    parts[k].end = at = end;
  }
  // A stretch of the table's records for each part of a larger list.
  if (count > 1) {
    std::vector<uint64_t> entries(count);
    common::ForEachPart(pool, count, [&](size_t k) { entries[k] = EntriesIn(base, parts[k].begin, parts[k].end); });
    uint64_t total = 0;
    for (uint64_t n : entries) total += n;
    // The records count in 32 bits; a list with more lines than that is
    // larger than any memory it would have to fit in.
    if (total >= UINT32_MAX) throw std::bad_alloc();
    table.file.resize(static_cast<size_t>(total));
    for (size_t k = 0, at = 0; k < count; at += entries[k], ++k) {
      parts[k].stretch = table.file.data() + at;
      parts[k].room = entries[k];
    }
  }
  common::ForEachPart(pool, count, [&](size_t k) { FilePart(base, parts[k], reformat, capitalize); });

  // The parts joined in order, each part copied to its place by a thread of
  // its own. A continuation line before a part's first entry belongs to the
  // entry before it, if the list has one by then; otherwise it passes through
  // with the header lines.
  struct Place {
    uint64_t entry = 0, continuation = 0, pass = 0;
    uint64_t attached = 0;  // leading continuation lines that join an earlier entry
  };
  std::vector<Place> places(count + 1);
  bool anyEntry = false;
  for (size_t k = 0; k < count; ++k) {
    const Part& p = parts[k];
    Place& here = places[k];
    uint64_t leadingContinuations = 0;
    for (bool c : p.beforeIsContinuation) leadingContinuations += c;
    here.attached = anyEntry ? leadingContinuations : 0;
    Place& next = places[k + 1];
    next.entry = here.entry + p.entryCount;
    next.continuation = here.continuation + here.attached + p.continuations.size();
    next.pass = here.pass + (p.before.size() - here.attached) + p.passThrough.size();
    anyEntry = anyEntry || p.entryCount > 0;
  }
  if (places[count].entry >= UINT32_MAX || places[count].continuation >= UINT32_MAX) throw std::bad_alloc();
  if (count == 1) table.file = std::move(parts[0].grown);
  table.continuations.resize(static_cast<size_t>(places[count].continuation));
  table.passThrough.resize(static_cast<size_t>(places[count].pass));
  common::ForEachPart(pool, count, [&](size_t k) {
    Part& p = parts[k];
    const Place& at = places[k];
    uint64_t c = at.continuation, t = at.pass;
    for (size_t i = 0; i < p.before.size(); ++i) {
      if (p.beforeIsContinuation[i] && at.attached > 0) {
        const LineSpan& line = p.before[i];
        if (capitalize) common::CapitalizeLine(base + line.offset, line.length, 0);
        table.continuations[c++] = line;
      } else
        table.passThrough[t++] = p.before[i];
    }
    const uint32_t shift = static_cast<uint32_t>(c);
    if (shift > 0) {
      for (uint64_t n = 0; n < std::min(p.entryCount, p.room); ++n) p.stretch[n].firstContinuation += shift;
      for (Entry& g : p.grown) g.firstContinuation += shift;
    }
    std::copy(p.continuations.begin(), p.continuations.end(), table.continuations.begin() + static_cast<std::ptrdiff_t>(c));
    std::copy(p.passThrough.begin(), p.passThrough.end(), table.passThrough.begin() + static_cast<std::ptrdiff_t>(t));
    // Freed as it goes.
    std::vector<LineSpan>().swap(p.before);
    std::vector<bool>().swap(p.beforeIsContinuation);
    std::vector<LineSpan>().swap(p.continuations);
    std::vector<LineSpan>().swap(p.passThrough);
  });
  bool counted = true;
  for (size_t k = 0; k < count && count > 1; ++k) counted = counted && parts[k].entryCount == parts[k].room;
  if (!counted) {
    common::LargeVector<Entry> joined;
    joined.reserve(static_cast<size_t>(places[count].entry));
    for (const Part& p : parts) {
      joined.insert(joined.end(), p.stretch, p.stretch + std::min(p.entryCount, p.room));
      joined.insert(joined.end(), p.grown.begin(), p.grown.end());
    }
    table.file = std::move(joined);
  }
  // The leading continuation lines of a part join the last entry before it.
  for (size_t k = 0; k < count; ++k)
    if (places[k].attached > 0) table.file[static_cast<size_t>(places[k].entry) - 1].continuationCount += static_cast<uint32_t>(places[k].attached);
}

void FreeEntries(EntryTable& table) {
  common::Bytes().swap(table.text);
  std::vector<uint8_t>().swap(table.afterEof);
  std::vector<LineSpan>().swap(table.passThrough);
  common::LargeVector<Entry>().swap(table.file);
  common::LargeVector<LineSpan>().swap(table.continuations);
  std::vector<uint32_t>().swap(table.order);
}

}  // namespace tidylist
