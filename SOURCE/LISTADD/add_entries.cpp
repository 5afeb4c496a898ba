#include "add_entries.h"

#include <algorithm>
#include <map>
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
#include "list_replacement.h"
#include "messages.h"
#include "program_frame.h"
#include "new_entry.h"
#include "new_list.h"
#include "parallel.h"
#include "program_texts.h"
#include "replacement_messages.h"
#include "root_folder.h"
#include "say.h"
#include "tuning.h"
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

// LISTADD's part of the list replacement: the entries for the files that
// no entry names, at the end of the old list's text.
class AddProducer final : public common::ListProducer {
 public:
  AddProducer(const common::Context& context, platform::Clock& clock, long areaNumber, const std::string& directory,
              const AddOptions& options, platform::Folder& folder)
      : context_(context), clock_(clock), areaNumber_(areaNumber), directory_(directory), options_(options),
        folder_(folder) {}

  bool Make(common::OldList& old) override {
    // A first list in the root folder would list a disk's top folder: an
    // empty area line names it.
    if (old.missing && common::IsRootFolder(folder_.path())) {
      Say(context_.console, "\n");
      Say(context_.console, Fill(text::kRootFolder, areaNumber_));
      common::Complain(context_.console, context_.program,
                       context_.files.HostPath(common::AreaPathsOf(directory_).list),
                       "no first list is made in the root folder");
      done_ = true;
      prepared_ = AreaOutcome::Noted;
      return false;
    }
    if (Prepare(old.bytes) != AreaOutcome::Done) return false;
    made_ = true;
    Report(context_.console, additions_, options_.write, folder_.path());
    // Nothing to add: the list is not rewritten.
    if (additions_.count == 0 || !options_.write) return false;
    bytes_ = NewListBytes(old.bytes, additions_.entries);
    return true;
  }

  platform::Status Write(platform::File& file) override {
    platform::TextWriter writer(file);
    writer.WriteRaw(bytes_.data(), bytes_.size());
    const platform::Status written = writer.Flush() ? platform::Status() : writer.status();
    common::Bytes().swap(bytes_);
    return written;
  }

  // A temporary file in an area without a list that holds nothing but the
  // entries this program would write for files of the folder now (or
  // nothing at all: a run stopped before it wrote any).
  bool OwnFirstList(const common::Bytes& bytes) override {
    if (Prepare(common::Bytes()) != AreaOutcome::Done) return false;
    std::map<std::string, std::string> entries;
    for (const Candidate& c : additions_.candidates)
      if (!c.entry.empty()) entries[c.folded] = c.entry;
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!rest.empty()) {
      // An entry: its line, then the continuation lines that begin with the break byte.
      size_t end = 0;
      do {
        const size_t lf = rest.find('\n', end);
        if (lf == std::string_view::npos) return false;
        end = lf + 1;
      } while (end < rest.size() && rest[end] == '\x02');
      const std::string_view entry = rest.substr(0, end);
      std::string_view name = entry.substr(0, std::min<size_t>(12, entry.size()));
      while (!name.empty() && (name.back() == ' ' || name.back() == '\r' || name.back() == '\n')) name.remove_suffix(1);
      auto it = entries.find(platform::UpperCasedAZ(std::string(name)));
      if (it == entries.end() || it->second != entry) return false;
      entries.erase(it);
      rest.remove_prefix(end);
    }
    return true;
  }

  long long count() const { return additions_.count; }
  bool made() const { return made_; }
  // Not done for a reason of the area's own, said already.
  AreaOutcome held() const { return prepared_; }

 private:
  AreaOutcome Prepare(const common::Bytes& oldList) {
    if (!done_) {
      done_ = true;
      prepared_ = PrepareAdditions(context_, clock_, directory_, folder_, oldList, options_, additions_);
    }
    return prepared_;
  }

  const common::Context& context_;
  platform::Clock& clock_;
  const long areaNumber_;
  const std::string& directory_;
  const AddOptions& options_;
  platform::Folder& folder_;
  Additions additions_;
  common::Bytes bytes_;
  AreaOutcome prepared_ = AreaOutcome::Done;
  bool done_ = false, made_ = false;
};

}  // namespace

// The area's list through the one replacement sequence, with the producer above.
AreaOutcome AddToArea(const common::Context& context, platform::Clock& clock, long areaNumber,
                      const std::string& directory, const AddOptions& options, long long& added) {
  platform::Console& console = context.console;
  const common::AreaPaths paths = common::AreaPathsOf(directory);
  Say(console, Fill(Fill(text::kAdding, areaNumber), paths.list));
  console.Flush();
  common::ReplaceOptions replace;
  replace.backup = options.backup;
  replace.lock = options.write;  // only a run that writes keeps other programs out
  replace.firstList = true;
  common::ListReplacement replacement(context, paths, replace);
  std::unique_ptr<AddProducer> producer;
  try {
    if (!replacement.Open()) {
      common::SayOutcome(console, context.program, paths, replacement.outcome(), true);
      return AreaOutcome::Stop;
    }
    producer = std::make_unique<AddProducer>(context, clock, areaNumber, directory, options, replacement.folder());
    const common::Outcome& prepared = replacement.Prepare(*producer);
    const common::Outcome& o = prepared.result == common::Result::Done ? replacement.Commit() : prepared;
    const bool said = producer->made() || producer->held() != AreaOutcome::Done;
    common::SayOutcome(console, context.program, paths, o, !said);
    if (!o.copyInstead.empty()) {
      // A backup or a temporary file may be the only copy of a list: nothing
      // is made or removed there.
      Say(console, "\n");
      Say(console, Fill(Fill(text::kCopyInstead, paths.directory), o.copyInstead));
      common::Complain(console, context.program, context.files.HostPath(paths.list),
                       "no list, but " + context.files.HostPath(o.copyInstead) + " may be the only copy of one");
      return AreaOutcome::Noted;
    }
    if (producer->held() != AreaOutcome::Done) return producer->held();
    if (!o.ok()) return AreaOutcome::Stop;
    added += producer->count();
    return AreaOutcome::Done;
  } catch (const std::bad_alloc&) {
    if (!producer || !producer->made()) Say(console, "\n");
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

const common::ProgramDescriptor kListadd{
    text::kProgram,
    text::kName,
    text::kCredit,
    common::text::BannerStyle::TrailingBlank,
    text::kHelp,
    ArchiveReadingAvailable() ? "" : "\nThis build reads no archives: every new entry gets \"No Description Available\".\n",
    text::kOutOfMemory};

int Run(int argc, char** argv, common::ProgramFrame& frame) {
  const platform::Services& services = frame.services();
  platform::Console& console = services.console;
  frame.SayBanner();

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
      pool = std::make_unique<common::WorkPool>(common::tuning::CpuThreads(services.cpus));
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
  common::ProgramFrame frame(kListadd, services);
  return frame.Run(argc, argv, Run);
}

}  // namespace listadd
