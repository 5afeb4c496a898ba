#include "tidy_producer.h"

#include <utility>

#include "list_findings.h"
#include "load_list.h"
#include "messages.h"
#include "say.h"
#include "sort.h"
#include "sort_records.h"
#include "write_entries.h"

namespace tidylist {

using common::Say;

TidyProducer::TidyProducer(platform::Console& console, const RunOptions& options, SortMode mode,
                           common::WorkPool* pool, unsigned cpus)
    : console_(console), options_(options), mode_(mode), pool_(pool), cpus_(cpus) {}

TidyProducer::~TidyProducer() {
  if (freeing_) freeing_->Wait();
}

void TidyProducer::BeforeRead() {
  Say(console_, options_.capitalize ? text::kCapitalizingLoading : text::kLoadingFile);
  console_.Flush();
}

// With --careful, the findings that say this run would damage the list, by
// the same rules that LISTCHK reports them with, for this run's options.
uint64_t TidyProducer::Damage(const common::OldList& old) {
  if (!options_.careful) return 0;
  const common::TidyRun run{options_.sort, options_.reformat, options_.capitalize, mode_ != SortMode::Name};
  const std::string_view bytes(reinterpret_cast<const char*>(old.bytes.data()), old.bytes.size());
  uint64_t damaging = 0;
  for (const common::ListFinding& f : common::FindListFindings(bytes, run, common::Details::None, pool_))
    if (common::Damages(f)) ++damaging;
  return damaging;
}

bool TidyProducer::Make(common::OldList& old) {
  if (old.textEnd <= old.bytes.size())
    TakeListTextTo(std::move(old.bytes), old.textEnd, table_);
  else
    TakeListText(std::move(old.bytes), table_, pool_);
  LoadList(table_, options_.reformat, options_.capitalize, pool_);
  Say(console_, text::kDone);
  if (options_.sort) {
    Say(console_, SortingText(mode_));
    console_.Flush();
    // On a pool the order is made while the new list is written from its
    // start; the texts are the same either way.
    const bool share = pool_ && SortThreads(table_.file.size(), cpus_) > 1;
    sorting_.emplace(table_, mode_, share ? pool_ : nullptr);
    Say(console_, text::kDone);
  }
  return true;
}

platform::Status TidyProducer::Write(platform::File& file) {
  const platform::Status written =
      WriteNewListInBlocks(table_, file, pool_, kEntriesPerBlock, sorting_ ? &*sorting_ : nullptr);
  // The memory goes back while the new list is made durable: the sort's
  // threads ended first (every entry is written), then the table.
  if (pool_ && table_.text.size() >= kLoadPartBytes) {
    try {
      freeing_.emplace(*pool_);
      freeing_->Run([this] {
        sorting_.reset();
        FreeEntries(table_);
      });
      return written;
    } catch (const std::bad_alloc&) {
      freeing_.reset();
    }
  }
  sorting_.reset();
  FreeEntries(table_);
  return written;
}

}  // namespace tidylist
