// TIDYLIST's part of the list replacement: the old list loaded, tidied and
// sorted, with the texts that say so, then written as the new list.
#pragma once

#include <optional>

#include "console.h"
#include "entry_table.h"
#include "list_replacement.h"
#include "run_options.h"
#include "sort.h"
#include "sort_mode.h"
#include "work_pool.h"

namespace tidylist {

class TidyProducer final : public common::ListProducer {
 public:
  // `pool`: the threads to share a large list out to (none for an area
  // prepared ahead, which is already on one of them).
  TidyProducer(platform::Console& console, const RunOptions& options, SortMode mode, common::WorkPool* pool,
               unsigned cpus);
  ~TidyProducer() override;

  void BeforeRead() override;
  uint64_t Damage(const common::OldList& old) override;
  bool Make(common::OldList& old) override;
  platform::Status Write(platform::File& file) override;

 private:
  platform::Console& console_;
  const RunOptions options_;
  const SortMode mode_;
  common::WorkPool* pool_;
  unsigned cpus_;
  EntryTable table_;
  std::optional<SortingEntries> sorting_;     // until the new list is written
  std::optional<common::TaskGroup> freeing_;  // the sort's and the table's memory go back while the new list is made durable
};

}  // namespace tidylist
