// Unit tests of the record sort: the key words, the serial order against
// today's entry sort (whose exact steps sort_test.cpp pins down), the worked
// examples and equal-key orders, the same permutation on 1 to 16 threads for
// every kind of input, the left-first form whose prefixes are final as they
// are said to be, the bounded depth, and the choice of threads.

#include "sort_records.h"

#include <gtest/gtest.h>

#include <array>
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "entry_table.h"
#include "sort.h"
#include "sort_in_order.h"
#include "work_pool.h"

namespace {

using tidylist::Entry;
using tidylist::KeyWords;
using tidylist::kSortTaskMin;
using tidylist::SortRecord;
using tidylist::SortRecordsInTasksOf;

constexpr unsigned kMostThreads = 16;

// One pool per size, made once for the whole test program as a run makes
// one; none for one thread.
common::WorkPool* Pool(unsigned threads) {
  static std::vector<std::unique_ptr<common::WorkPool>> pools(kMostThreads + 1);
  if (threads < 2) return nullptr;
  if (!pools[threads]) pools[threads] = std::make_unique<common::WorkPool>(threads);
  return pools[threads].get();
}

std::vector<uint32_t> Indices(const std::vector<SortRecord>& records) {
  std::vector<uint32_t> out;
  out.reserve(records.size());
  for (const SortRecord& r : records) out.push_back(r.index);
  return out;
}

// A 12-byte key per entry.
using Key = std::array<uint8_t, 12>;

std::vector<SortRecord> RecordsOf(const std::vector<Key>& keys) {
  std::vector<SortRecord> records;
  for (size_t k = 0; k < keys.size(); ++k) {
    const tidylist::SortKey w = KeyWords(keys[k].data());
    records.push_back({w.head, w.tail, static_cast<uint32_t>(k)});
  }
  return records;
}

std::vector<uint32_t> Sorted(std::vector<SortRecord> records, bool descending, unsigned threads,
                             int64_t minTask = kSortTaskMin) {
  SortRecordsInTasksOf(records.data(), static_cast<int64_t>(records.size()), descending, Pool(threads), minTask);
  return Indices(records);
}

// ---- key words -------------------------------------------------------------

TEST(KeyWords, AreTheKeyBytesReadBigEndian) {
  struct Case {
    std::string key;  // 12 bytes
    uint64_t head;
    uint32_t tail;
  };
  const Case cases[] = {
      {std::string(12, '\0'), 0, 0},
      {"PKZ204G.EXE ", 0x504B5A323034472Eull, 0x45584520u},
      {std::string("\x01\0\0\0\0\0\0\0\0\0\0\xFF", 12), 0x0100000000000000ull, 0x000000FFu},
      {std::string(12, '\xFF'), ~0ull, ~0u},
  };
  for (const Case& c : cases) {
    const tidylist::SortKey w = KeyWords(reinterpret_cast<const uint8_t*>(c.key.data()));
    EXPECT_EQ(w.head, c.head) << c.key;
    EXPECT_EQ(w.tail, c.tail) << c.key;
  }
}

TEST(KeyWords, CompareAsTheBytesCompareUnsigned) {
  std::mt19937 rng(12);
  const uint8_t bytes[] = {0x00, 0x01, 0x20, 0x7F, 0x80, 0xFE, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    uint8_t a[12], b[12];
    for (int k = 0; k < 12; ++k) a[k] = b[k] = bytes[rng() % 7];
    for (int k = static_cast<int>(rng() % 12); k < 12; ++k) b[k] = bytes[rng() % 7];  // a common prefix
    const int bytewise = std::memcmp(a, b, 12);
    const tidylist::SortKey x = KeyWords(a), y = KeyWords(b);
    const int wordwise = x.head != y.head ? (x.head < y.head ? -1 : 1) : x.tail != y.tail ? (x.tail < y.tail ? -1 : 1) : 0;
    ASSERT_EQ(bytewise < 0 ? -1 : bytewise > 0 ? 1 : 0, wordwise) << round;
  }
}

// ---- the serial order ------------------------------------------------------

// The sort that SortEntries runs leaves, for either direction, on tables
// crowded with equal keys, the permutation of the record sort on one thread.
TEST(SortRecords, SerialOrderIsTheEntrySortsOrder) {
  std::mt19937 rng(1995);
  const uint8_t bytes[] = {0x00, 'A', 'B', 0x80};
  for (int round = 0; round < 600; ++round) {
    const size_t count = round < 500 ? 1 + rng() % 40 : 1 + rng() % 5000;
    const size_t varying = 1 + rng() % 12;  // key bytes that differ; the rest agree
    std::vector<Key> keys(count);
    for (size_t k = 0; k < count; ++k)
      for (size_t b = 0; b < 12; ++b) keys[k][b] = b < varying ? bytes[rng() % 4] : 'x';
    for (bool descending : {false, true}) {
      std::vector<SortRecord> byEntries = RecordsOf(keys);
      (descending ? tidylist::SortDateD : tidylist::SortName)(byEntries.data(), static_cast<int64_t>(count), nullptr);
      ASSERT_EQ(Sorted(RecordsOf(keys), descending, 1), Indices(byEntries))
          << "round " << round << ", descending " << descending;
    }
  }
}

// ---- worked examples -------------------------------------------------------

// An entry line: name at 0..11, size at 13..20, MM/DD/YY at 23..30.
std::string EntryLine(std::string_view name, std::string_view date, char behindName = ' ') {
  std::string s(name);
  s.resize(12, ' ');
  s += behindName;
  s += "  12,345  ";
  s += date;
  s += " A file\n";
  return s;
}

enum class Mode { Name, DateA, DateD };

std::vector<Key> Keyed(const std::vector<std::string>& lines, Mode mode) {
  std::vector<Key> keys(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    const auto* line = reinterpret_cast<const uint8_t*>(lines[k].data());
    const uint64_t length = lines[k].size();
    (mode == Mode::Name ? tidylist::MakeNameKey : tidylist::MakeDateKey)(line, length, keys[k].data());
  }
  return keys;
}

// Every example on one thread and, split down to single records, on several.
void ExpectOrder(const std::vector<std::string>& lines, Mode mode, const std::vector<uint32_t>& want) {
  for (unsigned threads : {1u, 2u, 4u, 16u}) {
    EXPECT_EQ(Sorted(RecordsOf(Keyed(lines, mode)), mode == Mode::DateD, threads, 1), want)
        << "mode " << static_cast<int>(mode) << ", " << threads << " threads";
  }
}

TEST(SortRecords, WorkedExamples) {
  ExpectOrder({EntryLine("PAINT.ZIP", "01/01/94"), EntryLine("CHESS.ZIP", "01/01/94"), EntryLine("MODEM.ZIP", "01/01/94"),
               EntryLine("ZIPLIST.TXT", "01/01/94"), EntryLine("ANSI.ZIP", "01/01/94")},
              Mode::Name, {4, 1, 2, 0, 3});  // ANSI, CHESS, MODEM, PAINT, ZIPLIST
  const std::vector<std::string> dates = {EntryLine("CHESS.ZIP", "12/25/93"), EntryLine("GAMES.ZIP", "01/05/94"),
                                          EntryLine("UTIL.ZIP", "06/30/93"), EntryLine("NEWS.TXT", "01/05/94"),
                                          EntryLine("CAL2000.ZIP", "03/01/00")};
  ExpectOrder(dates, Mode::DateA, {2, 0, 3, 1, 4});  // UTIL, CHESS, NEWS, GAMES, CAL2000
  ExpectOrder(dates, Mode::DateD, {4, 3, 1, 0, 2});  // CAL2000, NEWS, GAMES, CHESS, UTIL
}

// Keys equal in every mode: names that agree in their 12 bytes, one date.
TEST(SortRecords, EqualKeysComeOutInTheQuicksortsOrder) {
  const std::vector<std::vector<uint32_t>> orders = {{1, 0}, {2, 1, 0}, {2, 3, 0, 1}, {3, 4, 2, 0, 1}};
  for (Mode mode : {Mode::Name, Mode::DateA, Mode::DateD}) {
    for (const std::vector<uint32_t>& want : orders) {
      std::vector<std::string> lines;
      for (size_t k = 0; k < want.size(); ++k)
        lines.push_back(EntryLine("SAMENAME.ZIP", "07/04/95", static_cast<char>('a' + k)));
      ExpectOrder(lines, mode, want);
    }
  }
}

// ---- the same permutation on several threads -------------------------------

enum class Input { FewKeys, Random, AllEqual, Sorted, Reversed, PivotDefeating };

const char* InputName(Input input) {
  switch (input) {
    case Input::FewKeys: return "few keys";
    case Input::Random: return "random";
    case Input::AllEqual: return "all equal";
    case Input::Sorted: return "sorted";
    case Input::Reversed: return "reversed";
    case Input::PivotDefeating: return "pivot-defeating";
  }
  return "?";
}

// The rank of each position for which the middle record of every range is
// the largest of it, so that each step splits off one record: the steps
// simulated with a pivot that moves to the range's end.
std::vector<int64_t> PivotDefeatingRanks(int64_t count) {
  std::vector<int64_t> at(static_cast<size_t>(count));
  for (int64_t p = 0; p < count; ++p) at[static_cast<size_t>(p)] = p;
  std::vector<int64_t> rank(static_cast<size_t>(count));
  for (int64_t hi = count - 1; hi > 0; --hi) {
    rank[static_cast<size_t>(at[static_cast<size_t>(hi / 2)])] = hi;
    std::swap(at[static_cast<size_t>(hi / 2)], at[static_cast<size_t>(hi)]);
  }
  if (count > 0) rank[static_cast<size_t>(at[0])] = 0;
  return rank;
}

std::vector<SortRecord> MakeInput(Input input, int64_t count, bool descending, uint32_t seed) {
  std::mt19937_64 rng(seed);
  const std::vector<int64_t> ranks = input == Input::PivotDefeating ? PivotDefeatingRanks(count) : std::vector<int64_t>();
  std::vector<SortRecord> records(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    SortRecord& r = records[static_cast<size_t>(k)];
    r.index = static_cast<uint32_t>(k);
    switch (input) {
      case Input::FewKeys:  // 4 heads times 2 tails, heads that differ in the high and the low bits
        r.head = (rng() % 2) << 63 | (rng() % 2);
        r.tail = static_cast<uint32_t>(rng() % 2);
        break;
      case Input::Random:
        r.head = rng();
        r.tail = static_cast<uint32_t>(rng());
        break;
      case Input::AllEqual: r.head = 0x4142434445464748ull, r.tail = 0x20202020u; break;
      case Input::Sorted: r.head = static_cast<uint64_t>(k / 2), r.tail = 0; break;  // in pairs of equal keys
      case Input::Reversed: r.head = static_cast<uint64_t>((count - k) / 2), r.tail = 0; break;
      case Input::PivotDefeating: {
        const int64_t rank = ranks[static_cast<size_t>(k)];
        r.head = static_cast<uint64_t>(descending ? count - 1 - rank : rank);
        r.tail = 0;
        break;
      }
    }
  }
  return records;
}

// Checks that the order is the serial one on 2 to 16 threads.
void ExpectSameOnEveryThreadCount(Input input, int64_t count, bool descending, int64_t minTask) {
  const std::vector<SortRecord> records = MakeInput(input, count, descending, static_cast<uint32_t>(count));
  const std::vector<uint32_t> serial = Sorted(records, descending, 1);
  for (unsigned threads = 2; threads <= kMostThreads; ++threads) {
    ASSERT_EQ(Sorted(records, descending, threads, minTask), serial)
        << InputName(input) << ", " << count << " records, descending " << descending << ", tasks of " << minTask
        << ", " << threads << " threads";
  }
  // The serial order is an order, of every record once.
  std::vector<SortRecord> sorted = records;
  SortRecordsInTasksOf(sorted.data(), count, descending, nullptr, minTask);
  for (size_t k = 1; k < sorted.size(); ++k) {
    const SortRecord& a = sorted[descending ? k : k - 1];
    const SortRecord& b = sorted[descending ? k - 1 : k];
    ASSERT_TRUE(a.head < b.head || (a.head == b.head && a.tail <= b.tail)) << InputName(input) << " at " << k;
  }
  std::vector<uint32_t> indices = serial;
  std::sort(indices.begin(), indices.end());
  for (size_t k = 0; k < indices.size(); ++k) ASSERT_EQ(indices[k], k);
}

constexpr Input kInputs[] = {Input::FewKeys, Input::Random, Input::AllEqual,
                             Input::Sorted, Input::Reversed, Input::PivotDefeating};

// Small tasks, so that small inputs are split many times, with sizes around
// the point below which nothing is handed off (twice the task size).
TEST(SortRecords, SmallTasksGiveTheSerialOrderOnEveryThreadCount) {
  for (int64_t minTask : {1, 3, 16}) {
    std::vector<int64_t> sizes = {0, 1, 2, 3, 4, 5, 7, 100, 1000, 3001};
    for (int64_t d = -1; d <= 2; ++d) sizes.push_back(2 * minTask + d);
    for (Input input : kInputs) {
      for (int64_t count : sizes) {
        if (count < 0) continue;
        for (bool descending : {false, true}) ExpectSameOnEveryThreadCount(input, count, descending, minTask);
      }
    }
  }
}

// The task size of the program, with sizes around twice it (below which the
// sort stays in one thread) and several times it. The pivot-defeating input is
// left to the test above: it is quadratic, and at any size it splits off
// nothing that could be handed off.
TEST(SortRecords, ProgramsTaskSizeGivesTheSerialOrderOnEveryThreadCount) {
  const int64_t sizes[] = {2 * kSortTaskMin, 2 * kSortTaskMin + 1, 5 * kSortTaskMin + 7, 40 * kSortTaskMin + 3};
  for (Input input : {Input::FewKeys, Input::Random, Input::AllEqual, Input::Sorted, Input::Reversed}) {
    for (int64_t count : sizes) {
      for (bool descending : {false, true}) ExpectSameOnEveryThreadCount(input, count, descending, kSortTaskMin);
    }
  }
}

// ---- depth -----------------------------------------------------------------

struct DepthJob {
  std::vector<SortRecord>* records;
  bool descending;
  common::WorkPool* pool;
};

void* RunDepthJob(void* arg) {
  auto* job = static_cast<DepthJob*>(arg);
  std::vector<SortRecord>& r = *job->records;
  SortRecordsInTasksOf(r.data(), static_cast<int64_t>(r.size()), job->descending, job->pool, 2);
  return nullptr;
}

// Recursing once per record would need far more than this stack, serial or
// with a pool.
TEST(SortRecords, PivotDefeatingInputFitsInASmallStack) {
  for (unsigned threads : {1u, 4u}) {
    for (bool descending : {false, true}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, descending " + std::to_string(descending));
      std::vector<SortRecord> records = MakeInput(Input::PivotDefeating, 10000, descending, 0);
      DepthJob job{&records, descending, Pool(threads)};
      pthread_attr_t attr;
      ASSERT_EQ(pthread_attr_init(&attr), 0);
      ASSERT_EQ(pthread_attr_setstacksize(&attr, std::max<size_t>(64 * 1024, PTHREAD_STACK_MIN)), 0);
      pthread_t thread;
      ASSERT_EQ(pthread_create(&thread, &attr, RunDepthJob, &job), 0);
      ASSERT_EQ(pthread_join(thread, nullptr), 0);
      pthread_attr_destroy(&attr);
      for (size_t k = 1; k < records.size(); ++k) {
        const uint64_t a = records[k - 1].head, b = records[k].head;
        ASSERT_TRUE(descending ? a > b : a < b) << k;
      }
    }
  }
}

// ---- left first, while the order is read from its start --------------------

// `workers` threads sort while this one waits for growing prefixes of the
// order and checks each one against the serial order as soon as it is said
// to be final; with no workers the waiting thread sorts it all.
void ExpectFinalPrefixes(const std::vector<SortRecord>& records, bool descending, unsigned workers, int64_t minTask,
                         const std::vector<uint32_t>& serial) {
  std::vector<SortRecord> sorting = records;
  const int64_t count = static_cast<int64_t>(records.size());
  std::vector<uint32_t> order(records.size(), UINT32_MAX);
  tidylist::SortInOrder sort(sorting.data(), count, descending, order.data(), minTask);
  std::vector<std::thread> threads;
  for (unsigned k = 0; k < workers; ++k) threads.emplace_back([&sort] { sort.Work(); });
  const int64_t step = std::max<int64_t>(1, count / 7);
  for (int64_t n = 0; n <= count + step; n += step) {
    sort.WaitFor(n);
    for (int64_t k = 0; k < std::min(n, count); ++k)
      ASSERT_EQ(order[static_cast<size_t>(k)], serial[static_cast<size_t>(k)]) << "position " << k << " of a prefix of " << n;
  }
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(Indices(sorting), serial);
}

TEST(SortInOrder, EveryPrefixSaidFinalIsTheSerialOrderOnAnyNumberOfThreads) {
  for (int64_t minTask : {1, 3, 16}) {
    std::vector<int64_t> sizes = {0, 1, 2, 3, 5, 100, 3001};
    for (int64_t d = -1; d <= 2; ++d) sizes.push_back(2 * minTask + d);
    for (Input input : kInputs)
      for (int64_t count : sizes)
        for (bool descending : {false, true}) {
          const std::vector<SortRecord> records = MakeInput(input, count, descending, static_cast<uint32_t>(count));
          const std::vector<uint32_t> serial = Sorted(records, descending, 1);
          for (unsigned workers : {0u, 1u, 3u, 8u}) {
            SCOPED_TRACE(std::string(InputName(input)) + ", " + std::to_string(count) + " records, tasks of " +
                         std::to_string(minTask) + ", " + std::to_string(workers) + " workers");
            ExpectFinalPrefixes(records, descending, workers, minTask, serial);
          }
        }
  }
  const std::vector<SortRecord> records = MakeInput(Input::Random, 40 * kSortTaskMin + 3, false, 7);
  const std::vector<uint32_t> serial = Sorted(records, false, 1);
  for (unsigned workers : {0u, 7u}) ExpectFinalPrefixes(records, false, workers, kSortTaskMin, serial);
}

void* RunLeftFirstDepthJob(void* arg) {
  auto* job = static_cast<DepthJob*>(arg);
  std::vector<SortRecord>& r = *job->records;
  std::vector<uint32_t> order(r.size());
  tidylist::SortInOrder sort(r.data(), static_cast<int64_t>(r.size()), job->descending, order.data(), 2);
  sort.WaitFor(static_cast<int64_t>(r.size()));
  return nullptr;
}

TEST(SortInOrder, PivotDefeatingInputFitsInASmallStack) {
  for (bool descending : {false, true}) {
    std::vector<SortRecord> records = MakeInput(Input::PivotDefeating, 10000, descending, 0);
    DepthJob job{&records, descending, nullptr};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, std::max<size_t>(64 * 1024, PTHREAD_STACK_MIN)), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, RunLeftFirstDepthJob, &job), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    for (size_t k = 1; k < records.size(); ++k) ASSERT_TRUE(descending ? records[k - 1].head > records[k].head
                                                                       : records[k - 1].head < records[k].head);
  }
}

// ---- threads ---------------------------------------------------------------

TEST(SortThreads, OneForSmallListsOrOneCpuAndAtMostTheCap) {
  struct Case {
    uint64_t entries;
    unsigned cpus;
    unsigned threads;
  };
  const Case cases[] = {
      {0, 16, 1},
      {10, 16, 1},
      {tidylist::kSortThreadsFrom - 1, 16, 1},
      {tidylist::kSortThreadsFrom, 16, common::tuning::kMaxCpuThreads},
      {tidylist::kSortThreadsFrom, 4, 4},
      {1000000, 0, 1},
      {1000000, 1, 1},
      {1000000, 2, 2},
      {1000000, 3, 3},
      {1000000, 64, common::tuning::kMaxCpuThreads},
      {UINT64_MAX, 1024, common::tuning::kMaxCpuThreads},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tidylist::SortThreads(c.entries, c.cpus), c.threads) << c.entries << " entries, " << c.cpus << " CPUs";
}

}  // namespace
