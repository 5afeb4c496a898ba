// How the work is cut up and how far ahead it goes: every size and count
// that only speed and memory depend on. None of them changes a byte that is
// written or said; bench/RESULTS.md has what each was chosen from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace common::tuning {

// Threads. CPU work goes to at most kMaxCpuThreads threads, whatever the
// machine has: beyond that the memory, not the CPUs, sets the pace.
// Waiting for the disk goes to threads of its own, which cost no CPU: the
// disk takes many syncs at once in not much more time than one.
inline constexpr unsigned kMaxCpuThreads = 8;
inline constexpr unsigned kWaitThreads = 48;

// The threads for CPU work on `cpus` usable CPUs; one: no pool.
inline unsigned CpuThreads(unsigned cpus) { return cpus < 2 ? 1 : std::min(cpus, kMaxCpuThreads); }

// Reading a list: one call reads a block, a part is read before its blocks
// are digested (while they are in the cache); the digest is kept per block.
inline constexpr size_t kReadBlock = 1 << 20;
inline constexpr uint64_t kReadPart = 8 << 20;
inline constexpr size_t kDigestBlock = 1 << 20;
// A list of at least twice this many bytes is read on the pool, in parts of
// at least this size, one for each thread where they fit, at most kReadPart:
// one thread fills fresh memory at about a gigabyte a second.
inline constexpr uint64_t kReadPartLeast = 2 << 20;

// Below this many bytes a list is taken and loaded in one part, and below
// twice this many looked at for findings in one part: more threads would
// cost more than they save.
inline constexpr uint64_t kLoadPartBytes = 2 << 20;
inline constexpr uint64_t kFindingPartBytes = 2 << 20;

// Sorting: from this many entries on a list is sorted on the pool; a range
// below kSortTaskMin records stays with the thread that split it off; keys
// are made in parts of kKeysPerPart; positions are known final per stretch
// of kSortStretch, which the writer waits for.
inline constexpr uint64_t kSortThreadsFrom = 8192;
inline constexpr int64_t kSortTaskMin = 2048;
inline constexpr size_t kKeysPerPart = 1 << 16;
inline constexpr int64_t kSortStretch = 4096;

// Writing: a block of the new list holds kEntriesPerBlock entries (about a
// megabyte of a typical list); a writer of a list of twice kSyncEvery or
// more starts the writeback every kSyncEvery bytes (the disk then writes
// while the rest is formatted: 16 MiB left a 100,000-entry list all to its
// last sync), and a thread formats at most kBlocksAhead blocks ahead of
// the writer; entries are asked for kEntriesAhead ahead of the one formatted,
// their lines kLinesAhead ahead.
inline constexpr size_t kEntriesPerBlock = 8192;
inline constexpr uint64_t kSyncEvery = 4 << 20;
inline constexpr size_t kBlocksAhead = 1;
inline constexpr size_t kLinesAhead = 16;
inline constexpr size_t kEntriesAhead = 2 * kLinesAhead;

// Areas prepared ahead of their turn: lists up to kAheadMaxBytes (a larger
// one is shared out over the threads at its turn); kAreasAheadPerThread for
// each CPU thread, at most kMostAreasAhead, or kAreasAheadWaiting where
// their syncs wait on threads of their own.
inline constexpr uint64_t kAheadMaxBytes = 1 << 20;
inline constexpr size_t kAreasAheadPerThread = 4;
inline constexpr size_t kMostAreasAhead = 64;
inline constexpr size_t kAreasAheadWaiting = 96;

}  // namespace common::tuning
