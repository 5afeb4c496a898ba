#include "tuning.h"
#include "write_entries.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "bytes.h"
#include "work_pool.h"

namespace tidylist {

void WriteEntries(const EntryTable& table, platform::TextWriter& out) {
  // After a sort the lines are visited in no order of their own: ask for the
  // lines a few entries ahead so that the memory is there when they are written.
  using common::tuning::kLinesAhead;
  const size_t count = table.file.size();
  for (size_t n = 0; n < count; ++n) {
    if (n + kLinesAhead < count) {
      const uint8_t* ahead = table.line(table.at(n + kLinesAhead));
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    const Entry& e = table.at(n);
    out.WriteLine(table.line(e), e.lineLength);
    const LineSpan* c = table.continuations.data() + e.firstContinuation;
    for (uint32_t k = 0; k < e.continuationCount; ++k) out.WriteLine(table.text.data() + c[k].offset, c[k].length);
  }
}

void WriteNewList(const EntryTable& table, platform::TextWriter& out) {
  for (const LineSpan& s : table.passThrough) out.WriteLine(table.text.data() + s.offset, s.length);
  WriteEntries(table, out);
  if (!table.afterEof.empty()) {
    // DOS programs still see exactly the lines they saw; nothing is lost.
    out.WriteRaw(&platform::kEndOfFile, 1);
    out.WriteRaw(table.afterEof.data(), table.afterEof.size());
  }
}

namespace {

using common::tuning::kBlocksAhead;  // per thread: formatted, not yet written
using common::tuning::kSyncEvery;    // bytes written between two starts of the writeback

// Memory for one block, kept from block to block; never cleared, since only
// what is written into it is read.
struct Buffer {
  std::unique_ptr<uint8_t[]> data;
  size_t capacity = 0;

  void Reserve(size_t n) {
    if (n <= capacity) return;
    const size_t grown = std::max(n, std::max<size_t>(capacity * 2, 1 << 16));
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[grown]);
    if (capacity > 0) std::memcpy(bigger.get(), data.get(), capacity);
    data = std::move(bigger);
    capacity = grown;
  }
};

// The entries [first, last) of the order, formatted into `out`. The bytes it holds now.
size_t Format(const EntryTable& table, size_t first, size_t last, Buffer& out) {
  // After a sort the entries and their lines lie anywhere: the entries are
  // asked for far ahead, their lines once those have come.
  using common::tuning::kEntriesAhead;
  using common::tuning::kLinesAhead;
  size_t used = 0;
  auto put = [&](const uint8_t* line, uint64_t length) {
    const uint64_t n = length > 0 && line[length - 1] == '\n' ? length - 1 : length;
    out.Reserve(static_cast<size_t>(used + n + 2));
    std::memcpy(out.data.get() + used, line, static_cast<size_t>(n));
    out.data[used + n] = platform::kCr;
    out.data[used + n + 1] = platform::kLf;
    used += static_cast<size_t>(n) + 2;
  };
  for (size_t n = first; n < last; ++n) {
    if (n + kEntriesAhead < last) __builtin_prefetch(&table.at(n + kEntriesAhead));
    if (n + kLinesAhead < last) {
      const Entry& ahead = table.at(n + kLinesAhead);
      __builtin_prefetch(table.line(ahead));
      __builtin_prefetch(table.line(ahead) + 64);
      if (ahead.continuationCount > 0) __builtin_prefetch(table.continuations.data() + ahead.firstContinuation);
    }
    const Entry& e = table.at(n);
    put(table.line(e), e.lineLength);
    const LineSpan* c = table.continuations.data() + e.firstContinuation;
    for (uint32_t k = 0; k < e.continuationCount; ++k) put(table.text.data() + c[k].offset, c[k].length);
  }
  return used;
}

// Starts the writeback of what was written every kSyncEvery bytes, so that
// the last sync waits for little.
class Syncer {
 public:
  Syncer(platform::File& file, bool wanted) : file_(file), wanted_(wanted) {}
  void Written(uint64_t bytes) {
    if (!wanted_) return;
    pending_ += bytes;
    if (pending_ < kSyncEvery) return;
    pending_ = 0;
    file_.StartSync();
  }

 private:
  platform::File& file_;
  const bool wanted_;
  uint64_t pending_ = 0;
};

// The blocks of the entries, formatted by whoever claims them first and
// written strictly in order by the writer, which formats a block itself
// when nobody has claimed it yet: a pool busy elsewhere slows it, never stops it.
class Blocks {
 public:
  Blocks(const EntryTable& table, size_t perBlock, size_t ahead, SortingEntries* sorting)
      : table_(table), perBlock_(perBlock), ahead_(ahead), sorting_(sorting) {
    const size_t count = table.file.size();
    slots_.resize((count + perBlock - 1) / perBlock);
  }
  size_t size() const { return slots_.size(); }

  // A helper: formats blocks until none is left or the writer stopped. It
  // claims a block only once there is room for it, so that the writer, which
  // would otherwise only wait, finds blocks to format too.
  void Help() {
    for (;;) {
      size_t i = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return stop_ || next_ >= slots_.size() || next_ < written_ + ahead_; });
        if (stop_ || !ClaimNext(i)) return;
      }
      Fill(i);
    }
  }

  // The writer: block i, formatted: its bytes and how many. When nobody has
  // claimed it, the writer formats it; while another thread does, the writer
  // formats the block after it, when nobody has that one yet and there is
  // room (with few threads; with many, the others are well ahead of it).
  const uint8_t* Take(size_t i, size_t& used) {
    for (;;) {
      size_t j = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (slots_[i].done) break;
        if (!((next_ == i || next_ == i + 1) && ClaimNext(j))) {
          ready_.wait(lock, [&] { return slots_[i].done; });
          break;
        }
      }
      Fill(j);
    }
    if (slots_[i].failed) throw std::bad_alloc();
    used = slots_[i].used;
    return slots_[i].bytes.data.get();
  }
  void Written(size_t i) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      written_ = i + 1;
      // Its memory goes to the next block to be formatted: fresh memory for
      // every block would cost a fault for each of its pages.
      spare_.push_back(std::move(slots_[i].bytes));
    }
    room_.notify_all();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stop_ = true;
    }
    room_.notify_all();
  }

 private:
  struct Slot {
    Buffer bytes;
    size_t used = 0;
    bool done = false;
    bool failed = false;
  };
  // Under the lock: the next block that nobody has claimed, if there is room for it.
  bool ClaimNext(size_t& i) {
    if (next_ >= slots_.size() || next_ >= written_ + ahead_) return false;
    i = next_++;
    return true;
  }
  void Fill(size_t i) {
    Slot& s = slots_[i];
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!spare_.empty()) {
        s.bytes = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    bool failed = false;
    try {
      const size_t first = i * perBlock_;
      const size_t last = std::min(first + perBlock_, table_.file.size());
      if (sorting_) sorting_->WaitFor(last);
      s.used = Format(table_, first, last, s.bytes);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    {
      std::lock_guard<std::mutex> hold(mutex_);
      s.failed = failed;
      s.done = true;
    }
    ready_.notify_all();
  }

  const EntryTable& table_;
  const size_t perBlock_;
  const size_t ahead_;
  SortingEntries* const sorting_;
  std::vector<Slot> slots_;
  std::vector<Buffer> spare_;
  size_t next_ = 0;  // the first block nobody has claimed
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  size_t written_ = 0;
  bool stop_ = false;
};

}  // namespace

platform::Status WriteNewListInBlocks(const EntryTable& table, platform::File& file, common::WorkPool* pool,
                                      size_t entriesPerBlock, SortingEntries* sorting) {
  // Only a list that is large gains from it; a small one is written with one sync.
  Syncer syncer(file, table.text.size() >= 2 * kSyncEvery);
  // The header lines, and a small list whole, the plain way.
  {
    platform::TextWriter head(file, 1 << 20);
    for (const LineSpan& s : table.passThrough) head.WriteLine(table.text.data() + s.offset, s.length);
    if (!head.Flush()) return head.status();
    syncer.Written(head.written());
  }
  const unsigned threads = pool ? pool->threads() : 1;
  Blocks blocks(table, std::max<size_t>(entriesPerBlock, 1), kBlocksAhead * threads, sorting);
  platform::Status failed;
  {
    std::optional<common::TaskGroup> helpers;
    if (pool && blocks.size() > 1) {
      helpers.emplace(*pool);
      for (unsigned k = 1; k < threads; ++k) helpers->Run([&blocks] { blocks.Help(); });
    }
    try {
      for (size_t i = 0; i < blocks.size() && failed.ok(); ++i) {
        size_t used = 0;
        const uint8_t* bytes = blocks.Take(i, used);
        failed = file.Write(bytes, used);
        syncer.Written(used);
        blocks.Written(i);
      }
    } catch (...) {
      blocks.Stop();
      if (helpers) helpers->Wait();
      throw;
    }
    blocks.Stop();
    if (helpers) helpers->Wait();
  }
  if (failed.ok() && !table.afterEof.empty()) {
    // DOS programs still see exactly the lines they saw; nothing is lost.
    failed = file.Write(&platform::kEndOfFile, 1);
    if (failed.ok()) failed = file.Write(table.afterEof.data(), table.afterEof.size());
  }
  return failed;
}

}  // namespace tidylist
