// The in-memory steps of one area on a generated list of a million entries:
// the text-mode read, filing the lines, tidying, key making, each sort (the
// record sort also on several threads), and writing out.
// Restoring the input between iterations is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dos_file.h"
#include "entry_table.h"
#include "list_gen.h"
#include "load_list.h"
#include "process_area.h"
#include "sort.h"
#include "sort_records.h"
#include "text_mode.h"
#include "tidy.h"
#include "work_pool.h"

namespace {

constexpr uint64_t kSeed = 20240601;  // the seed of bench/run.sh

uint64_t EntryCount() {
  // BENCH_ENTRIES gives a smaller table for a quick look or a profile.
  static const uint64_t count = [] {
    const char* s = std::getenv("BENCH_ENTRIES");
    return s && *s ? std::strtoull(s, nullptr, 10) : 1000000ull;
  }();
  return count;
}

class NullSink final : public dos::ByteSink {
 public:
  bool WriteBlock(const uint8_t*, size_t n) override {
    bytes += n;
    return true;
  }
  uint64_t bytes = 0;
};

// A file that keeps nothing. With `textMode` the bytes still pass the CR LF
// conversion of a real file, so that only the system calls are left out.
class DiscardFile final : public dos::File {
 public:
  explicit DiscardFile(bool textMode = false) : textMode_(textMode), writer_(sink_) {}
  long ReadLine(char*, int) override { return 0; }
  bool ReadRest(std::vector<uint8_t>&) override { return true; }
  bool Write(const uint8_t* data, size_t n) override {
    if (textMode_) return writer_.Write(data, n);
    bytes_ += n;
    return true;
  }
  bool Flush() override { return textMode_ ? writer_.Flush() : true; }
  bool Sync() override { return Flush(); }
  bool Close() override { return Flush(); }
  bool Info(dos::FileInfo&) override { return false; }
  bool TakeOwnerAndMode(const dos::FileInfo&) override { return true; }
  uint64_t bytes() const { return textMode_ ? sink_.bytes : bytes_; }

 private:
  bool textMode_;
  NullSink sink_;
  dos::TextWriter writer_;
  uint64_t bytes_ = 0;
};

// The generated list, with CR LF as on disk or without CRs as text-mode
// reading leaves it.
std::vector<uint8_t> GeneratedList(bool crlf) {
  bench::ListShape shape;
  shape.entries = EntryCount();
  shape.seed = kSeed;
  shape.crlf = crlf;
  shape.sectionEvery = 5000;
  std::vector<uint8_t> bytes;
  bench::MakeList(shape, bytes);
  return bytes;
}

const std::vector<uint8_t>& ListText() {
  static const std::vector<uint8_t> text = GeneratedList(false);
  return text;
}

const tidylist::EntryTable& Loaded(bool tidied) {
  auto load = [](bool tidy) {
    tidylist::EntryTable table;
    table.text = ListText();
    DiscardFile out;
    tidylist::FileLines(table, out, tidy, tidy);
    return table;
  };
  static const tidylist::EntryTable raw = load(false);
  static const tidylist::EntryTable tidy = load(true);
  return tidied ? tidy : raw;
}

enum class Key { Name, Date };

// The records of the tidied table with their keys made, as SortEntries has them.
const std::vector<tidylist::Entry>& Keyed(Key key) {
  auto make = [](Key k) {
    const tidylist::EntryTable& t = Loaded(true);
    std::vector<tidylist::Entry> entries = t.file;
    for (tidylist::Entry& e : entries) {
      if (k == Key::Name)
        tidylist::MakeNameKey(t.line(e), e.lineLength, e.key);
      else
        tidylist::MakeDateKey(t.line(e), e.lineLength, e.key);
    }
    return entries;
  };
  static const std::vector<tidylist::Entry> byName = make(Key::Name);
  static const std::vector<tidylist::Entry> byDate = make(Key::Date);
  return key == Key::Name ? byName : byDate;
}

void PerEntry(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * EntryCount()));
  state.counters["per_entry"] = benchmark::Counter(static_cast<double>(EntryCount()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// FileLines on a fresh table: the split into lines, the classes, the records.
// Argument 1: with reformatting and capitalizing, as a default run loads.
void BM_FileLines(benchmark::State& state) {
  const bool tidy = state.range(0) != 0;
  tidylist::EntryTable table;
  for (auto _ : state) {
    state.PauseTiming();
    tidylist::FreeEntries(table);
    table.text = ListText();
    DiscardFile out;
    state.ResumeTiming();
    tidylist::FileLines(table, out, tidy, tidy);
    benchmark::DoNotOptimize(table.file.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ListText().size()));
  PerEntry(state);
}
BENCHMARK(BM_FileLines)->ArgName("tidy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

enum Tidy { kReformat = 1, kCapitalize = 2 };

// ReformatEntryLine and CapitalizeLine over every line of the loaded table.
void BM_Tidy(benchmark::State& state) {
  const int what = static_cast<int>(state.range(0));
  const tidylist::EntryTable& raw = Loaded(false);
  std::vector<uint8_t> text = raw.text;
  for (auto _ : state) {
    state.PauseTiming();
    text = raw.text;  // same capacity: a plain copy back
    state.ResumeTiming();
    uint8_t* base = text.data();
    for (const tidylist::Entry& e : raw.file) {
      uint8_t* line = base + e.lineOffset;
      uint32_t length = e.lineLength;
      if (what & kReformat) tidylist::ReformatEntryLine(line, length);
      if (what & kCapitalize) tidylist::CapitalizeLine(line, length, 32);
    }
    if (what & kCapitalize) {
      for (const tidylist::LineSpan& c : raw.continuations)
        tidylist::CapitalizeLine(base + c.offset, c.length, 0);
    }
    benchmark::ClobberMemory();
  }
  PerEntry(state);
}
BENCHMARK(BM_Tidy)
    ->ArgName("what")  // 1 reformat, 2 capitalize, 3 both
    ->Arg(kReformat)
    ->Arg(kCapitalize)
    ->Arg(kReformat | kCapitalize)
    ->Unit(benchmark::kMillisecond);

void BM_MakeKeys(benchmark::State& state) {
  const Key key = state.range(0) == 0 ? Key::Name : Key::Date;
  const tidylist::EntryTable& t = Loaded(true);
  std::vector<tidylist::Entry> entries = t.file;
  for (auto _ : state) {
    for (tidylist::Entry& e : entries) {
      if (key == Key::Name)
        tidylist::MakeNameKey(t.line(e), e.lineLength, e.key);
      else
        tidylist::MakeDateKey(t.line(e), e.lineLength, e.key);
    }
    benchmark::ClobberMemory();
  }
  PerEntry(state);
}
BENCHMARK(BM_MakeKeys)->ArgName("date")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

template <void (*Sort)(tidylist::Entry*, int64_t), Key kKey>
void BM_Sort(benchmark::State& state) {
  const std::vector<tidylist::Entry>& keyed = Keyed(kKey);
  std::vector<tidylist::Entry> entries = keyed;
  for (auto _ : state) {
    state.PauseTiming();
    entries = keyed;  // back to list order
    state.ResumeTiming();
    Sort(entries.data(), static_cast<int64_t>(entries.size()));
    benchmark::ClobberMemory();
  }
  PerEntry(state);
}
BENCHMARK(BM_Sort<tidylist::SortName, Key::Name>)->Name("BM_SortName")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort<tidylist::SortDateA, Key::Date>)->Name("BM_SortDateA")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort<tidylist::SortDateD, Key::Date>)->Name("BM_SortDateD")->Unit(benchmark::kMillisecond);

// The keyed records as the record sort takes them, in list order.
const std::vector<tidylist::SortRecord>& Records(Key key) {
  auto make = [](Key k) {
    const std::vector<tidylist::Entry>& entries = Keyed(k);
    std::vector<tidylist::SortRecord> records(entries.size());
    for (size_t n = 0; n < entries.size(); ++n) {
      const tidylist::SortKey w = tidylist::KeyWords(entries[n].key);
      records[n] = {w.head, w.tail, static_cast<uint32_t>(n)};
    }
    return records;
  };
  static const std::vector<tidylist::SortRecord> byName = make(Key::Name);
  static const std::vector<tidylist::SortRecord> byDate = make(Key::Date);
  return key == Key::Name ? byName : byDate;
}

// One pool per size, made before the timing starts, as a run makes its pool
// once; none for one thread.
bbs::WorkPool* Pool(unsigned threads) {
  static std::vector<std::unique_ptr<bbs::WorkPool>> pools(65);
  if (threads < 2 || threads >= pools.size()) return nullptr;
  if (!pools[threads]) pools[threads] = std::make_unique<bbs::WorkPool>(threads);
  return pools[threads].get();
}

// SortRecords of the first `entries` records (0: all), on `threads` threads,
// ranges of `task` records and more handed off (0: the program's size).
void SortRecordsOn(benchmark::State& state, int order, int64_t entries, unsigned threads, int64_t task) {
  const std::vector<tidylist::SortRecord>& all = Records(order == 0 ? Key::Name : Key::Date);
  const int64_t count = entries > 0 ? std::min<int64_t>(entries, static_cast<int64_t>(all.size()))
                                    : static_cast<int64_t>(all.size());
  const std::vector<tidylist::SortRecord> input(all.begin(), all.begin() + count);
  std::vector<tidylist::SortRecord> records = input;
  bbs::WorkPool* pool = Pool(threads);
  for (auto _ : state) {
    state.PauseTiming();
    records = input;  // back to list order
    state.ResumeTiming();
    tidylist::SortRecordsInTasksOf(records.data(), count, order == 2, pool, task > 0 ? task : tidylist::kSortTaskMin);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["per_entry"] = benchmark::Counter(static_cast<double>(count),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// Each order on 1, 2, 4 and 8 threads, and more threads than the cap by name.
void BM_SortRecords(benchmark::State& state) {
  SortRecordsOn(state, static_cast<int>(state.range(0)), 0, static_cast<unsigned>(state.range(1)), 0);
}
BENCHMARK(BM_SortRecords)
    ->ArgNames({"order", "threads"})  // order 0 by name, 1 ascending date, 2 descending date
    ->ArgsProduct({{0, 1, 2}, {1, 2, 4, 8}})
    ->Args({0, 12})
    ->Args({0, 16})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The size of the smallest range handed off, on 2, 4 and 8 threads, by name.
void BM_SortRecordsTask(benchmark::State& state) {
  SortRecordsOn(state, 0, 0, static_cast<unsigned>(state.range(0)), state.range(1));
}
BENCHMARK(BM_SortRecordsTask)
    ->ArgNames({"threads", "task"})
    ->ArgsProduct({{2, 4, 8}, {512, 2048, 8192, 65536}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Small lists: from how many entries a second thread pays.
void BM_SortRecordsSmall(benchmark::State& state) {
  SortRecordsOn(state, 0, state.range(0), static_cast<unsigned>(state.range(1)), 0);
}
BENCHMARK(BM_SortRecordsSmall)
    ->ArgNames({"entries", "threads"})
    ->ArgsProduct({{4096, 8192, 16384, 65536}, {1, 2, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// WriteEntries of the tidied table through the CR LF conversion into nothing.
// Argument 1: the table sorted by name first, so that the lines are read in
// an order unrelated to where they stand in memory, as after a real sort.
void BM_WriteEntries(benchmark::State& state) {
  const tidylist::EntryTable& loaded = Loaded(true);
  const tidylist::EntryTable* t = &loaded;
  tidylist::EntryTable sorted;
  if (state.range(0) != 0) {
    sorted.text = loaded.text;
    sorted.continuations = loaded.continuations;
    sorted.file = Keyed(Key::Name);
    tidylist::SortName(sorted.file.data(), static_cast<int64_t>(sorted.file.size()));
    t = &sorted;
  }
  uint64_t bytes = 0;
  for (auto _ : state) {
    DiscardFile out(true);
    tidylist::WriteEntries(*t, out);
    out.Flush();
    bytes += out.bytes();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  PerEntry(state);
}
BENCHMARK(BM_WriteEntries)->ArgName("sorted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

class MemorySource final : public dos::ByteSource {
 public:
  explicit MemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  long ReadBlock(uint8_t* data, size_t n) override {
    const size_t k = std::min(n, bytes_.size() - pos_);
    std::memcpy(data, bytes_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

// The text-mode read of a whole list (CR LF on disk) into a fresh buffer, the
// way LoadList takes it: sized once from the file's size, the CRs dropped there.
// The copy out of the source stands in for the read system call.
void BM_ReadRest(benchmark::State& state) {
  static const std::vector<uint8_t> disk = GeneratedList(true);
  std::vector<uint8_t> text;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint8_t>().swap(text);
    MemorySource source(disk);
    dos::TextReader reader(source);
    state.ResumeTiming();
    reader.ReadRest(text, disk.size());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disk.size()));
  PerEntry(state);
}
BENCHMARK(BM_ReadRest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
