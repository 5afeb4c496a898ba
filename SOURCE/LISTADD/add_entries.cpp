#include "add_entries.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "area_path.h"
#include "archive_description.h"
#include "candidates.h"
#include "config_areas.h"
#include "descriptions.h"
#include "dos_name.h"
#include "messages.h"
#include "new_entry.h"
#include "new_list.h"
#include "parallel.h"
#include "program_texts.h"
#include "say.h"
#include "text_mode.h"

namespace listadd {
namespace {

using common::Fill;
using common::Say;
using common::SayLine;

// The entries that the folder's unlisted files get, each file looked at,
// described and formatted on the pool. Noted: a description file of the
// folder could not be read, and nothing is added; Stop: the folder could not
// be listed.
AreaOutcome PrepareAdditions(const common::Context& context, platform::Clock& clock, const std::string& directory,
                             platform::Folder& folder, const common::Bytes& oldList, const AddOptions& options,
                             Additions& additions) {
  platform::Console& console = context.console;
  std::vector<platform::DirEntry> entries;
  const platform::Status listed = folder.List(entries);
  if (!listed.ok()) {
    Say(console, "\n");
    Say(console, Fill(text::kFolderUnreadable, common::AreaPathsOf(directory).directory));
    common::Complain(console, context.program, listed);
    return AreaOutcome::Stop;
  }
  FolderDescriptions descriptions;
  if (!descriptions.Read(context.files, directory, folder.path(), entries, additions.notes, additions.errors)) {
    Say(console, "\n");
    Say(console, additions.notes);
    console.Error(additions.errors);
    return AreaOutcome::Noted;
  }
  additions.candidates = FindCandidates(oldList, entries, folder.path(), context.files.Separator());

  const int64_t now = clock.NowNs();
  common::ForEachPart(context.pool, additions.candidates.size(), [&](size_t k) {
    Candidate& c = additions.candidates[k];
    if (c.skipped) return;
    LookAt(folder, clock, now, c);
    if (c.skipped) return;
    Describe(context.files, context.program, descriptions, directory, c);
    const NewEntry entry = FormatEntry(c.name, c.size, c.date, c.description, options.capitalize);
    c.entry = entry.lines;
    if (entry.textLeftOut) c.notes += Fill(text::kTextLeftOut, c.shown);
  });
  CollectEntries(additions);
  return AreaOutcome::Done;
}

}  // namespace

// Every call of the list replacement stands here, in the order of a run.
AreaOutcome AddToArea(const common::Context& context, platform::Clock& clock, long areaNumber, const std::string& directory,
                      const AddOptions& options, long long& added) {
  platform::Console& console = context.console;
  const common::AreaPaths paths = common::AreaPathsOf(directory);
  Say(console, Fill(Fill(text::kAdding, areaNumber), paths.list));
  console.Flush();
  common::ListReplacement replacement(context, paths, options.backup);
  replacement.SetMidLine(true);
  try {
    // Only a run that writes keeps other programs out.
    if (!replacement.OpenArea(options.write)) return AreaOutcome::Stop;
    common::OldList old;
    bool firstList = false;
    switch (replacement.OpenList()) {
      case common::ListReplacement::Found::Stopped:
        return AreaOutcome::Stop;
      case common::ListReplacement::Found::Missing: {
        // A folder, pipe or device under the list's name: no first list can go there.
        if (replacement.ListNameTaken()) {
          replacement.SayMissing();
          return AreaOutcome::Stop;
        }
        // A backup or a temporary file may be the only copy of a list: nothing
        // is made or removed there.
        const std::string copy = replacement.CopyInsteadOfList();
        if (!copy.empty()) {
          Say(console, "\n");
          Say(console, Fill(Fill(text::kCopyInstead, paths.directory), copy));
          common::Complain(console, context.program, context.files.HostPath(paths.list),
                           "no list, but " + context.files.HostPath(copy) + " may be the only copy of one");
          return AreaOutcome::Noted;
        }
        firstList = true;
        break;
      }
      case common::ListReplacement::Found::List:
        if (!replacement.ReadList(old, true)) return AreaOutcome::Stop;
        break;
    }

    Additions additions;
    const AreaOutcome prepared =
        PrepareAdditions(context, clock, directory, replacement.folder(), old.bytes, options, additions);
    if (prepared != AreaOutcome::Done) return prepared;
    replacement.SetMidLine(false);
    Report(console, additions, options.write, replacement.folder().path());
    if (additions.count == 0 || !options.write) {
      added += additions.count;
      return AreaOutcome::Done;  // nothing to add: the list is not rewritten
    }

    if (!firstList) replacement.ClearStale();
    if (!replacement.CreateTemp()) return AreaOutcome::Stop;
    const common::Bytes bytes = NewListBytes(old.bytes, additions.entries);
    platform::TextWriter writer(replacement.temp());
    writer.WriteRaw(bytes.data(), bytes.size());
    if (!replacement.FinishTemp(writer)) return AreaOutcome::Stop;
    if (!(firstList ? replacement.PutFirstList() : replacement.PutInPlace())) return AreaOutcome::Stop;
    added += additions.count;
    return AreaOutcome::Done;
  } catch (const std::bad_alloc&) {
    replacement.SetMidLine(false);
    Say(console, "\n");
    Say(console, text::kOutOfMemory);
    replacement.Abandon();
    try {
      common::Complain(console, context.program, context.files.HostPath(paths.list), platform::reason::kNoMemory);
    } catch (const std::bad_alloc&) {
      // said on standard output already
    }
    return AreaOutcome::Stop;
  }
}

namespace {

int Run(int argc, char** argv, const platform::Services& services) {
  platform::Console& console = services.console;
  if (argc == 2) {
    const std::string_view only = argv[1];
    if (only == "--help" || only == "-h" || only == "/?") {
      Say(console, text::kHelp);
      if (!ArchiveReadingAvailable())
        Say(console, "\nThis build reads no archives: every new entry gets \"No Description Available\".\n");
      return 0;
    }
    if (only == "--version") {
      Say(console, common::text::VersionLine(text::kProgram));
      return 0;
    }
  }
  Say(console, common::text::Banner(text::kName, text::kCredit, common::text::BannerStyle::TrailingBlank));

  AddOptions options;
  bool commandLineOk = argc >= 2;
  for (int k = 2; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (platform::EqualIgnoringCaseAZ(arg, "/NB"))
      options.backup = false;
    else if (platform::EqualIgnoringCaseAZ(arg, "/NW"))
      options.write = false;
    else if (platform::EqualIgnoringCaseAZ(arg, "/NC"))
      options.capitalize = false;
    else
      commandLineOk = false;  // a program that writes lists takes no guess at what was meant
  }
  if (!commandLineOk) {
    SayLine(console, common::text::kCommandLineError);
    SayLine(console, text::kUsage);
    common::Complain(console, text::kProgram, "", text::kUsageError);
    return 1;
  }

  const std::string configPath = argv[1];  // as typed, as CLEARSAV takes it
  std::unique_ptr<platform::File> configFile;
  const platform::Status opened = services.files.OpenRead(configPath, platform::Share::DenyNone, configFile);
  if (!opened.ok()) {
    Say(console, Fill(common::text::kErrorOpening, configPath));
    common::Complain(console, text::kProgram, opened);
    return 1;
  }
  if (!options.backup) SayLine(console, common::text::kNoBackupMode);
  if (!options.write) SayLine(console, text::kNoWriteMode);

  std::unique_ptr<common::WorkPool> pool;
  if (services.cpus > 1) {
    try {
      pool = std::make_unique<common::WorkPool>(std::min(services.cpus, 8u));
    } catch (const std::exception&) {
      pool.reset();  // on in this one thread
    }
  }
  const common::Context context{services.files, console, text::kProgram, pool.get(), services.cpus};
  platform::TextReader reader(*configFile);
  common::ConfigAreas areas(reader);
  long areaNumber = 0;
  long long added = 0;
  bool allWell = true;
  for (;;) {
    const common::ConfigAreas::Line area = areas.Next();
    if (area.kind == common::ConfigAreas::Kind::End) break;
    if (area.kind == common::ConfigAreas::Kind::ReadError) {
      Say(console, Fill(common::text::kErrorReadingConfig, configPath));
      common::Complain(console, text::kProgram, reader.status());
      return 1;
    }
    ++areaNumber;
    if (area.kind == common::ConfigAreas::Kind::Skipped) {
      Say(console, area.note);
      continue;
    }
    const AreaOutcome outcome = AddToArea(context, services.clock, areaNumber, area.directory, options, added);
    if (outcome == AreaOutcome::Stop) return 1;
    if (outcome == AreaOutcome::Noted) allWell = false;
  }
  SayLine(console, Fill(options.write ? text::kAllDone : text::kAllDoneNoWrite, added));
  return allWell ? 0 : 1;
}

}  // namespace

int AddEntries(int argc, char** argv, const platform::Services& services) {
  int status = 1;
  try {
    status = Run(argc, argv, services);
  } catch (const std::bad_alloc&) {
    services.console.Write(text::kOutOfMemory);
    services.console.Error("listadd: out of memory\n");
  }
  services.console.Flush();
  return status;
}

}  // namespace listadd
