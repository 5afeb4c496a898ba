// The in-memory steps of one area on a generated list of a million entries:
// loading (the end-of-file mark, line ends, classes, records, tidying), key
// making, each sort, and writing the new list, on one thread and several.
// Restoring the input between iterations is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bytes.h"
#include "entry_table.h"
#include "file_system.h"
#include "list_findings.h"
#include "list_gen.h"
#include "load_list.h"
#include "sort.h"
#include "sort_records.h"
#include "test_file.h"
#include "text_mode.h"
#include "tidy.h"
#include "work_pool.h"
#include "write_entries.h"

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

// The generated list as it stands on disk, with CR LF.
const common::Bytes& DiskList() {
  static const common::Bytes bytes = [] {
    bench::ListShape shape;
    shape.entries = EntryCount();
    shape.seed = kSeed;
    shape.crlf = true;
    shape.sectionEvery = 5000;
    std::vector<uint8_t> made;
    bench::MakeList(shape, made);
    return common::Bytes(made.begin(), made.end());
  }();
  return bytes;
}

// One pool per size, made before the timing starts, as a run makes its pool
// once; none for one thread.
common::WorkPool* Pool(unsigned threads) {
  static std::vector<std::unique_ptr<common::WorkPool>> pools(65);
  if (threads < 2 || threads >= pools.size()) return nullptr;
  if (!pools[threads]) pools[threads] = std::make_unique<common::WorkPool>(threads);
  return pools[threads].get();
}

const tidylist::EntryTable& Loaded(bool tidied) {
  auto load = [](bool tidy) {
    tidylist::EntryTable table;
    tidylist::TakeListText(common::Bytes(DiskList()), table);
    tidylist::LoadList(table, tidy, tidy);
    return table;
  };
  static const tidylist::EntryTable raw = load(false);
  static const tidylist::EntryTable tidy = load(true);
  return tidied ? tidy : raw;
}

void PerEntry(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * EntryCount()));
  state.counters["per_entry"] = benchmark::Counter(static_cast<double>(EntryCount()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// TakeListText and LoadList on the list as read from disk: the end-of-file
// mark, the line ends, the classes, the records, and with `tidy` the
// reformatting and capitalizing, on `threads` threads.
void BM_Load(benchmark::State& state) {
  const bool tidy = state.range(0) != 0;
  common::WorkPool* pool = Pool(static_cast<unsigned>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    common::Bytes raw = DiskList();
    tidylist::EntryTable table;
    state.ResumeTiming();
    tidylist::TakeListText(std::move(raw), table, pool);
    tidylist::LoadList(table, tidy, tidy, pool);
    benchmark::DoNotOptimize(table.file.data());
    state.PauseTiming();
    tidylist::FreeEntries(table);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DiskList().size()));
  PerEntry(state);
}
BENCHMARK(BM_Load)
    ->ArgNames({"tidy", "threads"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

enum Tidy { kReformat = 1, kCapitalize = 2 };

// ReformatEntryLine and CapitalizeLine over every line of the loaded table.
void BM_Tidy(benchmark::State& state) {
  const int what = static_cast<int>(state.range(0));
  const tidylist::EntryTable& raw = Loaded(false);
  common::Bytes text = raw.text;
  for (auto _ : state) {
    state.PauseTiming();
    text = raw.text;  // same capacity: a plain copy back
    state.ResumeTiming();
    uint8_t* base = text.data();
    for (const tidylist::Entry& e : raw.file) {
      uint8_t* line = base + e.lineOffset;
      uint64_t length = e.lineLength;
      if (what & kReformat) common::ReformatEntryLine(line, length);
      if (what & kCapitalize) common::CapitalizeLine(line, length, 32);
    }
    if (what & kCapitalize) {
      for (const tidylist::LineSpan& c : raw.continuations) common::CapitalizeLine(base + c.offset, c.length, 0);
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
  const bool date = state.range(0) != 0;
  const tidylist::EntryTable& t = Loaded(true);
  uint8_t key[12];
  for (auto _ : state) {
    for (const tidylist::Entry& e : t.file) {
      if (date)
        tidylist::MakeDateKey(t.line(e), e.lineLength, key);
      else
        tidylist::MakeNameKey(t.line(e), e.lineLength, key);
      benchmark::DoNotOptimize(key);
    }
  }
  PerEntry(state);
}
BENCHMARK(BM_MakeKeys)->ArgName("date")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// SortEntries as a run sorts: the keys, the records, the order; by name,
// ascending and descending date, on `threads` threads.
void BM_SortEntries(benchmark::State& state) {
  const tidylist::SortMode modes[] = {tidylist::SortMode::Name, tidylist::SortMode::DateAscending, tidylist::SortMode::DateDescending};
  const tidylist::SortMode mode = modes[state.range(0)];
  common::WorkPool* pool = Pool(static_cast<unsigned>(state.range(1)));
  tidylist::EntryTable table = Loaded(true);
  for (auto _ : state) {
    state.PauseTiming();
    table.order.clear();
    state.ResumeTiming();
    tidylist::SortEntries(table, mode, pool);
    benchmark::DoNotOptimize(table.order.data());
  }
  PerEntry(state);
}
BENCHMARK(BM_SortEntries)
    ->ArgNames({"order", "threads"})  // order 0 by name, 1 ascending date, 2 descending date
    ->ArgsProduct({{0, 1, 2}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The keyed records as the record sort takes them, in list order.
const std::vector<tidylist::SortRecord>& Records(bool date) {
  auto make = [](bool byDate) {
    const tidylist::EntryTable& t = Loaded(true);
    std::vector<tidylist::SortRecord> records(t.file.size());
    uint8_t key[12];
    for (size_t n = 0; n < t.file.size(); ++n) {
      const tidylist::Entry& e = t.file[n];
      if (byDate)
        tidylist::MakeDateKey(t.line(e), e.lineLength, key);
      else
        tidylist::MakeNameKey(t.line(e), e.lineLength, key);
      const tidylist::SortKey w = tidylist::KeyWords(key);
      records[n] = {w.head, w.tail, static_cast<uint32_t>(n)};
    }
    return records;
  };
  static const std::vector<tidylist::SortRecord> byName = make(false);
  static const std::vector<tidylist::SortRecord> byDate = make(true);
  return date ? byDate : byName;
}

// SortRecords of the first `entries` records (0: all), on `threads` threads,
// ranges of `task` records and more handed off (0: the program's size).
void SortRecordsOn(benchmark::State& state, int order, int64_t entries, unsigned threads, int64_t task) {
  const std::vector<tidylist::SortRecord>& all = Records(order != 0);
  const int64_t count = entries > 0 ? std::min<int64_t>(entries, static_cast<int64_t>(all.size()))
                                    : static_cast<int64_t>(all.size());
  const std::vector<tidylist::SortRecord> input(all.begin(), all.begin() + count);
  std::vector<tidylist::SortRecord> records = input;
  common::WorkPool* pool = Pool(threads);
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

// More threads than the cap, by name: where more stops paying.
void BM_SortRecords(benchmark::State& state) {
  SortRecordsOn(state, 0, 0, static_cast<unsigned>(state.range(0)), 0);
}
BENCHMARK(BM_SortRecords)->ArgName("threads")->Arg(8)->Arg(12)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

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

// The new list of the table sorted by name, written into nothing: in one
// thread through the CR LF conversion (threads 1), or formatted in blocks on
// the pool while this thread writes them in order.
void BM_WriteNewList(benchmark::State& state) {
  static const tidylist::EntryTable sorted = [] {
    tidylist::EntryTable t = Loaded(true);
    tidylist::SortEntries(t, tidylist::SortMode::Name);
    return t;
  }();
  const unsigned threads = static_cast<unsigned>(state.range(0));
  uint64_t bytes = 0;
  for (auto _ : state) {
    testing_support::TestFile out;  // keeps nothing: only the system calls are left out
    out.keepWritten = false;
    if (threads == 1) {
      platform::TextWriter writer(out);
      tidylist::WriteNewList(sorted, writer);
      writer.Flush();
    } else {
      const platform::Status s = tidylist::WriteNewListInBlocks(sorted, out, Pool(threads));
      benchmark::DoNotOptimize(s.ok());
    }
    bytes += out.writtenBytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  PerEntry(state);
}
BENCHMARK(BM_WriteNewList)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The findings of the old list, from its bytes as they stand on disk: the
// one more pass that a careful run makes before it changes anything. Only
// counted (no texts), and with every text as LISTCHK prints them, on
// `threads` threads.
void BM_ListFindings(benchmark::State& state) {
  const common::Details details = state.range(0) != 0 ? common::Details::Full : common::Details::None;
  common::WorkPool* pool = Pool(static_cast<unsigned>(state.range(1)));
  const common::Bytes& raw = DiskList();
  const std::string_view bytes(reinterpret_cast<const char*>(raw.data()), raw.size());
  size_t found = 0;
  for (auto _ : state) {
    const std::vector<common::ListFinding> findings =
        common::FindListFindings(bytes, common::TidyRun(), details, pool);
    found = findings.size();
    benchmark::DoNotOptimize(findings.data());
  }
  state.counters["findings"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
  PerEntry(state);
}
BENCHMARK(BM_ListFindings)
    ->ArgNames({"texts", "threads"})
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
