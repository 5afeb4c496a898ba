#include "process_area.h"

#include <new>
#include <optional>
#include <utility>

#include "config_areas.h"
#include "load_list.h"
#include "messages.h"
#include "say.h"
#include "sort.h"
#include "sort_records.h"
#include "work_pool.h"
#include "write_entries.h"

namespace tidylist {
namespace {

using common::Fill;
using common::Say;

// The new list through the temporary file, then in place of the old one.
AreaResult ReplaceList(const common::Context& context, common::ListReplacement& replacement, const RunOptions& options,
                       SortMode mode) {
  if (!replacement.LockArea()) return AreaResult::Halt;
  switch (replacement.OpenList()) {
    case common::ListReplacement::Found::List:
      break;
    case common::ListReplacement::Found::Missing:
      // The backup and the temporary file may be the only copies: they stay.
      replacement.SayMissing();
      return AreaResult::Halt;
    case common::ListReplacement::Found::Stopped:
      return AreaResult::Halt;
  }
  replacement.ClearStale();
  if (!replacement.CreateTemp()) return AreaResult::Halt;

  EntryTable table;
  if (!LoadAndSort(context, replacement, table, options, mode, context.pool)) return AreaResult::Halt;

  const platform::Status written = WriteNewListInBlocks(table, replacement.temp(), context.pool);
  {
    // The table's memory goes back while the new list is made durable.
    std::optional<common::TaskGroup> freeing;
    if (context.pool && table.text.size() >= kLoadPartBytes) {
      freeing.emplace(*context.pool);
      freeing->Run([&table] { FreeEntries(table); });
    } else {
      FreeEntries(table);
    }
    const bool finished = replacement.FinishTemp(written);
    if (freeing) freeing->Wait();
    if (!finished) return AreaResult::Halt;
  }
  return replacement.PutInPlace() ? AreaResult::Done : AreaResult::Halt;
}

}  // namespace

bool LoadAndSort(const common::Context& context, common::ListReplacement& replacement, EntryTable& table,
                 const RunOptions& options, SortMode mode, common::WorkPool* pool) {
  platform::Console& console = context.console;
  Say(console, options.capitalize ? text::kCapitalizingLoading : text::kLoadingFile);
  console.Flush();
  {
    common::OldList old;
    if (!replacement.ReadList(old, true)) return false;
    TakeListText(std::move(old.bytes), table, pool);
  }
  LoadList(table, options.reformat, options.capitalize, pool);
  Say(console, text::kDone);
  if (options.sort) {
    Say(console, SortingText(mode));
    console.Flush();
    const bool share = pool && SortThreads(table.file.size(), context.cpus) > 1;
    SortEntries(table, mode, share ? pool : nullptr);
    Say(console, text::kDone);
  }
  return true;
}

AreaResult StopOutOfMemory(const common::Context& context, common::ListReplacement& replacement) {
  // The one out-of-memory stop of an area: what was made before the old
  // list was touched goes; after that every list is complete under its name.
  Say(context.console, text::kOutOfMemory);
  replacement.Abandon();
  try {
    common::Complain(context.console, context.program, context.files.HostPath(replacement.paths().list),
                  platform::reason::kNoMemory);
  } catch (const std::bad_alloc&) {
    // said on standard output already
  }
  return AreaResult::HaltWithAlarm;
}

AreaResult ProcessArea(const common::Context& context, long areaNumber, std::string_view areaLine,
                       const RunOptions& options, SortMode mode) {
  common::AreaPaths paths;
  if (!common::MakeAreaPaths(areaLine, paths)) {
    Say(context.console, Fill(text::AreaTooLong(), areaNumber));
    common::Complain(context.console, context.program, common::ConfigAreas::Shown(areaLine),
                  "the area folder is longer than " + std::to_string(common::kMaxAreaDirectory) + " characters");
    return AreaResult::Halt;
  }
  Say(context.console, Fill(Fill(text::kLoadingArea, areaNumber), paths.list));
  context.console.Flush();

  common::ListReplacement replacement(context, paths, options.backup);
  try {
    return ReplaceList(context, replacement, options, mode);
  } catch (const std::bad_alloc&) {
    return StopOutOfMemory(context, replacement);
  }
}

}  // namespace tidylist
