// A large list is taken, loaded and written in parts on several threads; the
// table and every byte written must be what one thread makes of it, wherever
// the parts begin: in the middle of CR LF, among continuation lines, at a
// header line between entries, at the 0x1A.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "load_list.h"
#include "sort.h"
#include "test_file.h"
#include "work_pool.h"
#include "write_entries.h"

namespace {

using tidylist::EntryTable;

// The generator comes by reference and moves on with each draw, so one seeded generator gives a
// run of different lists, and a failing round can be had again only by running the rounds before
// it as well.
std::string RandomList(std::mt19937& rng, size_t lines) {
  const char* names[] = {"ZEBRA.ZIP", "APPLE.ZIP", "a.zip", " SPACE", "GAME.ZIP", "X"};
  std::string list;
  for (size_t k = 0; k < lines; ++k) {
    switch (rng() % 12) {
      case 0:
        list += "\x02 a continuation line";
        break;
      case 1:
        list += "\xC4\xC4 a header line between entries";
        break;
      case 2:
        break;  // an empty line
      case 3:
        list += std::string(300 + rng() % 300, 'w');  // long, cut when tidied
        break;
      case 4:
        list += std::string("A\rB") + '\0' + "C";  // CRs and a NUL inside
        break;
      case 5:
        list += "\r\rLEADING.CR       12  01/01/90  an entry once its CRs are gone";
        break;
      case 6:
        list += "\r\x02 a continuation once its CR is gone";
        break;
      default: {
        // The longest line fits: 12 for the name, 1 space, 8 digits, 2 spaces, 8 for the date, 2
        // spaces, 34 for the words with their last space and up to 10 digits make 77, and the NUL
        // 78 of 96.
        char line[96];
        // These draws are arguments of one call, and the language leaves their order open: the
        // same seed may give another list under another compiler. The comparison does not suffer,
        // since both loads take the same string.
        std::snprintf(line, sizeof line, "%-12s %8u  %02u/%02u/%02u  some words to capitalize and wrap %u",
                      names[rng() % 6], static_cast<unsigned>(rng() % 100000000), 1 + static_cast<unsigned>(rng() % 12),
                      1 + static_cast<unsigned>(rng() % 28), static_cast<unsigned>(rng() % 100),
                      static_cast<unsigned>(rng()));
        list += line;
      }
    }
    // Four lines in five end in CR LF; the rest end in a bare LF or in CR CR LF, so a part may
    // also begin between two CRs.
    list += rng() % 5 ? "\r\n" : (rng() % 2 ? "\n" : "\r\r\n");
  }
  // The literal is split because "b" is a hex digit: written as one, the escape would run on into
  // the next word.
  if (rng() % 3 == 0) list += "\x1A" "behind the mark\r\n";
  // With no line feed the last line ends where the bytes end; if the mark was added too, this line
  // lies behind it.
  if (rng() % 3 == 0) list += "LAST.ZIP no line feed";
  return list;
}

struct Loaded {
  EntryTable table;
  std::string written;  // the new list as written
};

// With a null pool and the serial writer this gives the reference. The other ways through differ
// in pool, part size, block size and writer, so a difference in the result comes from one of
// those.
Loaded Load(const std::string& list, common::WorkPool* pool, uint64_t partBytes, size_t perBlock, bool serialWriter,
            tidylist::SortMode mode, bool sort) {
  Loaded out;
  tidylist::TakeListText(common::Bytes(list.begin(), list.end()), out.table, pool, partBytes);
  tidylist::LoadList(out.table, true, true, pool, partBytes);
  testing_support::TestFile file;
  if (serialWriter) {
    if (sort) tidylist::SortEntries(out.table, mode, pool);
    platform::TextWriter writer(file);
    tidylist::WriteNewList(out.table, writer);
    // The writer has to be flushed before the file's bytes are copied below, or the end of the
    // list could still be in its buffer.
    EXPECT_TRUE(writer.Flush());
  } else if (sort) {
    // Written while it is sorted, as a run does.
    tidylist::SortingEntries sorting(out.table, mode, pool);
    EXPECT_TRUE(tidylist::WriteNewListInBlocks(out.table, file, pool, perBlock, &sorting).ok());
  } else {
    EXPECT_TRUE(tidylist::WriteNewListInBlocks(out.table, file, pool, perBlock).ok());
  }
  out.written = file.written;
  return out;
}

// ASSERT macros return from the function they stand in, so this one must be void, and a mismatch
// ends this comparison but not the test that called it.
void ExpectSameTable(const EntryTable& a, const EntryTable& b) {
  // Sizes are compared first, so that the loop cannot index past the shorter table.
  ASSERT_EQ(a.file.size(), b.file.size());
  for (size_t k = 0; k < a.file.size(); ++k) {
    ASSERT_EQ(a.file[k].lineOffset, b.file[k].lineOffset) << k;
    ASSERT_EQ(a.file[k].lineLength, b.file[k].lineLength) << k;
    ASSERT_EQ(a.file[k].firstContinuation, b.file[k].firstContinuation) << k;
    ASSERT_EQ(a.file[k].continuationCount, b.file[k].continuationCount) << k;
  }
  ASSERT_EQ(a.continuations.size(), b.continuations.size());
  for (size_t k = 0; k < a.continuations.size(); ++k) ASSERT_EQ(a.continuations[k].offset, b.continuations[k].offset);
  ASSERT_EQ(a.passThrough.size(), b.passThrough.size());
  for (size_t k = 0; k < a.passThrough.size(); ++k) ASSERT_EQ(a.passThrough[k].offset, b.passThrough[k].offset);
  // The buffers are compared as a truth value, which keeps a mismatch from printing the whole
  // list.
  ASSERT_TRUE(a.text == b.text);
  ASSERT_TRUE(a.afterEof == b.afterEof);
  ASSERT_EQ(a.order, b.order);
}

TEST(ParallelLoad, EveryPartingGivesTheSameTableAndBytes) {
  std::mt19937 rng(2026);
  std::unique_ptr<common::WorkPool> pools[] = {std::make_unique<common::WorkPool>(2), std::make_unique<common::WorkPool>(3),
                                            std::make_unique<common::WorkPool>(8)};
  const tidylist::SortMode modes[] = {tidylist::SortMode::Name, tidylist::SortMode::DateAscending,
                                      tidylist::SortMode::DateDescending};
  for (int round = 0; round < 24; ++round) {
    const std::string list = RandomList(rng, 1 + rng() % 1500);
    const tidylist::SortMode mode = modes[rng() % 3];
    const bool sort = rng() % 4 != 0;
    // The reference is made once a round and held against 36 parallel runs: 3 pools, 4 part sizes
    // and 3 block sizes.
    const Loaded one = Load(list, nullptr, tidylist::kLoadPartBytes, tidylist::kEntriesPerBlock, true, mode, sort);
    for (auto& pool : pools) {
      for (uint64_t partBytes : {1ull, 7ull, 1000ull, 100000ull}) {
        for (size_t perBlock : {size_t{1}, size_t{3}, size_t{1000}}) {
          SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(pool->threads()) + " threads, parts of " +
                       std::to_string(partBytes) + " bytes, blocks of " + std::to_string(perBlock) + " entries");
          const Loaded many = Load(list, pool.get(), partBytes, perBlock, false, mode, sort);
          ExpectSameTable(one.table, many.table);
          ASSERT_EQ(one.written, many.written);
        }
      }
    }
  }
}

// Lists large enough to be sorted on the pool while they are written.
TEST(ParallelLoad, AListWrittenWhileItIsSortedGivesTheSameBytes) {
  std::mt19937 rng(2027);
  std::unique_ptr<common::WorkPool> pools[] = {std::make_unique<common::WorkPool>(2), std::make_unique<common::WorkPool>(3),
                                            std::make_unique<common::WorkPool>(8)};
  const tidylist::SortMode modes[] = {tidylist::SortMode::Name, tidylist::SortMode::DateAscending,
                                      tidylist::SortMode::DateDescending};
  for (int round = 0; round < 3; ++round) {
    // Between 9000 and 20999 lines.
    const std::string list = RandomList(rng, 9000 + rng() % 12000);
    // Each mode gets one round, so the number of rounds must not exceed the number of modes.
    const tidylist::SortMode mode = modes[round];
    const Loaded one = Load(list, nullptr, tidylist::kLoadPartBytes, tidylist::kEntriesPerBlock, true, mode, true);
    for (auto& pool : pools)
      for (size_t perBlock : {size_t{100}, size_t{1000}, tidylist::kEntriesPerBlock}) {
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(pool->threads()) + " threads, blocks of " +
                     std::to_string(perBlock) + " entries");
        const Loaded many = Load(list, pool.get(), 4096, perBlock, false, mode, true);
        ExpectSameTable(one.table, many.table);
        ASSERT_EQ(one.written, many.written);
      }
  }
}

// A write that fails stops the blocks where it failed, with its reason.
TEST(ParallelLoad, AFailedWriteStopsTheBlocks) {
  std::mt19937 rng(7);
  const std::string list = RandomList(rng, 2000);
  common::WorkPool pool(4);
  // Table and file are made anew for each failing call. The list must be long enough to need a
  // sixth write, or the last round would succeed and the check fail.
  for (int failAt = 1; failAt <= 6; ++failAt) {
    EntryTable table;
    tidylist::TakeListText(common::Bytes(list.begin(), list.end()), table, &pool, 64);
    tidylist::LoadList(table, true, true, &pool, 64);
    testing_support::TestFile file;
    file.failWriteCall = failAt;
    EXPECT_FALSE(tidylist::WriteNewListInBlocks(table, file, &pool, 16).ok()) << failAt;
  }
}

}  // namespace
