#include "load_list.h"

#include <cstring>
#include <new>

#include "line_class.h"
#include "lines.h"
#include "text_mode.h"
#include "tidy.h"

namespace tidylist {
namespace {

using bbs::ClassOf;
using bbs::LineClass;

// Counts entry and continuation lines so that the table is sized once.
void CountLines(const EntryTable& table, size_t& entries, size_t& continuations, size_t& passThrough) {
  entries = continuations = passThrough = 0;
  bbs::ForEachLine(table.text.data(), table.text.size(), [&](uint64_t offset, uint64_t) {
    switch (ClassOf(table.text[offset])) {
      case LineClass::Entry:
        ++entries;
        break;
      case LineClass::Continuation:
        if (entries > 0)
          ++continuations;
        else
          ++passThrough;
        break;
      case LineClass::PassThrough:
        ++passThrough;
        break;
      case LineClass::Empty:
        break;
    }
  });
}

bool OnlyLineEnds(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != dos::kCr && p[i] != dos::kLf && p[i] != dos::kEndOfFile) return false;
  return true;
}

}  // namespace

void TakeListText(std::vector<uint8_t>&& raw, EntryTable& table) {
  table.text = std::move(raw);
  table.afterEof.clear();
  size_t end = table.text.size();
  if (const void* eof = end == 0 ? nullptr : std::memchr(table.text.data(), dos::kEndOfFile, end)) {
    end = static_cast<size_t>(static_cast<const uint8_t*>(eof) - table.text.data());
    const uint8_t* rest = table.text.data() + end + 1;
    const size_t restSize = table.text.size() - end - 1;
    // DOS programs never see these bytes; they are kept behind the mark.
    if (!OnlyLineEnds(rest, restSize)) table.afterEof.assign(rest, rest + restSize);
  }
  table.text.resize(dos::DropCrs(table.text.data(), end));
}

void LoadList(EntryTable& table, bool reformat, bool capitalize) {
  size_t entryCount = 0, continuationCount = 0, passCount = 0;
  CountLines(table, entryCount, continuationCount, passCount);
  // The records count in 32 bits; a list with more lines than that is
  // larger than any memory it would have to fit in.
  if (entryCount >= UINT32_MAX || continuationCount >= UINT32_MAX) throw std::bad_alloc();
  table.file.clear();
  table.continuations.clear();
  table.passThrough.clear();
  table.order.clear();
  table.file.reserve(entryCount);
  table.continuations.reserve(continuationCount);
  table.passThrough.reserve(passCount);

  uint8_t* base = table.text.data();
  bbs::ForEachLine(base, table.text.size(), [&](uint64_t offset, uint64_t length) {
    uint8_t* line = base + offset;
    switch (ClassOf(line[0])) {
      case LineClass::Entry: {
        if (reformat) bbs::ReformatEntryLine(line, length);
        if (capitalize) bbs::CapitalizeLine(line, length, 32);
        Entry e;
        e.lineOffset = offset;
        e.lineLength = length;
        e.firstContinuation = static_cast<uint32_t>(table.continuations.size());
        table.file.push_back(e);
        break;
      }
      case LineClass::Continuation:
        if (table.file.empty()) {
          // No entry to belong to: kept where the header lines go.
          table.passThrough.push_back(LineSpan{offset, length});
          break;
        }
        if (capitalize) bbs::CapitalizeLine(line, length, 0);
        table.continuations.push_back(LineSpan{offset, length});
        ++table.file.back().continuationCount;
        break;
      case LineClass::Empty:
        break;
      case LineClass::PassThrough:
        table.passThrough.push_back(LineSpan{offset, length});
        break;
    }
  });
}

void FreeEntries(EntryTable& table) {
  std::vector<uint8_t>().swap(table.text);
  std::vector<uint8_t>().swap(table.afterEof);
  std::vector<LineSpan>().swap(table.passThrough);
  std::vector<Entry>().swap(table.file);
  std::vector<LineSpan>().swap(table.continuations);
  std::vector<uint32_t>().swap(table.order);
}

}  // namespace tidylist
