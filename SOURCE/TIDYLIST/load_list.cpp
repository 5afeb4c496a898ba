#include "load_list.h"

#include <cstring>
#include <new>

#include "fault.h"
#include "line_class.h"
#include "messages.h"
#include "say.h"
#include "tidy.h"

namespace tidylist {
namespace {

using bbs::ClassOf;
using bbs::LineClass;

// Counts entry and continuation lines so that the table is sized once.
void CountLines(const uint8_t* p, const uint8_t* end, size_t& entries, size_t& continuations) {
  entries = continuations = 0;
  bool any = false;
  while (p < end) {
    LineClass c = ClassOf(*p);
    if (c == LineClass::Entry) {
      ++entries;
      any = true;
    } else if (c == LineClass::Continuation && any) {
      ++continuations;
    }
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
    p = lf ? static_cast<const uint8_t*>(lf) + 1 : end;
  }
}

}  // namespace

void FileLines(EntryTable& table, dos::File& out, bool reformat, bool capitalize) {
  uint8_t* base = table.text.data();
  const size_t size = table.text.size();
  size_t entryCount = 0, continuationCount = 0;
  CountLines(base, base + size, entryCount, continuationCount);
  if (dos::InjectFault(dos::FaultOp::Alloc)) throw std::bad_alloc();
  table.file.reserve(entryCount);
  table.continuations.reserve(continuationCount);

  size_t pos = 0;
  while (pos < size) {
    uint8_t* line = base + pos;
    const void* lf = std::memchr(line, '\n', size - pos);
    uint32_t length = static_cast<uint32_t>(lf ? static_cast<const uint8_t*>(lf) - line + 1 : size - pos);
    const uint64_t offset = pos;
    pos += length;

    switch (ClassOf(line[0])) {
      case LineClass::Entry: {
        if (reformat) ReformatEntryLine(line, length);
        if (capitalize) CapitalizeLine(line, length, 32);
        Entry e;
        e.lineOffset = offset;
        e.lineLength = length;
        e.firstContinuation = static_cast<uint32_t>(table.continuations.size());
        table.file.push_back(e);
        break;
      }
      case LineClass::Continuation:
        if (table.file.empty()) {
          // No entry to belong to: kept where it stands, like a header line.
          out.WriteLine(line, length);
          break;
        }
        if (capitalize) CapitalizeLine(line, length, 0);
        table.continuations.push_back(LineSpan{offset, length, 0});
        ++table.file.back().continuationCount;
        break;
      case LineClass::Empty:
        break;
      case LineClass::PassThrough:
        out.WriteLine(line, length);
        break;
    }
  }
}

LoadResult LoadList(std::unique_ptr<dos::File>& in, dos::File& out, bool reformat, bool capitalize,
                    EntryTable& table) {
  FreeEntries(table);
  bbs::Say(capitalize ? text::kCapitalizingLoading : text::kLoadingFile);
  dos::ConsoleFlush();
  try {
    if (!in->ReadRest(table.text)) {
      in.reset();
      return LoadResult::ReadError;
    }
    in.reset();
    FileLines(table, out, reformat, capitalize);
  } catch (const std::bad_alloc&) {
    in.reset();
    return LoadResult::OutOfMemory;
  }
  bbs::Say(text::kDone);
  return LoadResult::Loaded;
}

void FreeEntries(EntryTable& table) {
  std::vector<uint8_t>().swap(table.text);
  std::vector<Entry>().swap(table.file);
  std::vector<LineSpan>().swap(table.continuations);
}

}  // namespace tidylist
