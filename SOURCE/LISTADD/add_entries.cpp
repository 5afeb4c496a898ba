#include "add_entries.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "area_list.h"
#include "area_path.h"
#include "config_areas.h"
#include "description.h"
#include "dos_name.h"
#include "messages.h"
#include "new_entry.h"
#include "parallel.h"
#include "program_texts.h"
#include "root_folder.h"
#include "say.h"
#include "text_mode.h"
#include "unlisted_files.h"

namespace listadd {
namespace {

using common::Fill;
using common::Say;
using common::SayLine;
using common::AreaList;
using common::UnlistedFiles;

// A file modified this recently may still be an upload in progress; its
// processor adds its own entry. A time ahead of ours by less than this is
// such a file on a server whose clock runs ahead; one further ahead is a
// wrong date, and the file is added with it.
constexpr int64_t kSettleNs = 10LL * 60 * 1000000000;

// The archive's bytes through an open file of ours.
class FileBytes final : public ArchiveBytes {
 public:
  FileBytes(platform::File& file, uint64_t size) : file_(file), size_(size) {}
  uint64_t Size() const override { return size_; }
  long ReadAt(uint64_t offset, uint8_t* data, size_t n) override {
    size_t got = 0;
    if (!file_.ReadAt(offset, data, n, got).ok()) return -1;
    return static_cast<long>(got);
  }

 private:
  platform::File& file_;
  uint64_t size_;
};

// One file that no entry names, on its way to an entry.
struct Candidate {
  std::string name;    // as spelt on disk
  std::string folded;  // upper-cased: the order of the new entries
  std::string shown;   // its host path, for the notes
  std::string note;    // why it is left out, or what was changed about it
  std::string reason;  // for standard error: an archive that could not be read
  std::string entry;   // the lines to add; empty when it is left out
  bool recent = false;
};

// The old list with the new entries at the end of its text: before its first
// 0x1A, behind a line end that is added when its last line has none.
common::Bytes NewListBytes(const common::Bytes& old, const std::string& entries) {
  const void* eof = old.empty() ? nullptr : std::memchr(old.data(), platform::kEndOfFile, old.size());
  const size_t end = eof ? static_cast<size_t>(static_cast<const uint8_t*>(eof) - old.data()) : old.size();
  common::Bytes out;
  out.reserve(old.size() + entries.size() + 2);
  out.insert(out.end(), old.begin(), old.begin() + static_cast<std::ptrdiff_t>(end));
  // The text's last byte as text mode sees it: CRs do not count.
  size_t last = end;
  while (last > 0 && old[last - 1] == platform::kCr) --last;
  if (last > 0 && old[last - 1] != platform::kLf) out.insert(out.end(), {platform::kCr, platform::kLf});
  out.insert(out.end(), entries.begin(), entries.end());
  out.insert(out.end(), old.begin() + static_cast<std::ptrdiff_t>(end), old.end());
  return out;
}

// Looks at one file: what entry it gets, or why none.
void Prepare(const common::Context& context, platform::Clock& clock, const std::string& directory, platform::Folder& folder,
             int64_t now, Candidate& c) {
  if (!IsDosName(c.name)) {
    c.note = Fill(text::kNotDosName, c.shown);
    return;
  }
  platform::FileInfo info;
  if (!folder.Stat(c.name, true, info).ok() || info.type != platform::NodeType::File) return;  // gone meanwhile
  if (info.mtimeNs > now - kSettleNs && info.mtimeNs < now + kSettleNs) {
    c.recent = true;
    return;
  }
  if (info.size > kLargestSize) {
    c.note = Fill(text::kTooLarge, c.shown);
    return;
  }
  platform::CivilDate civil;
  Date date{1980, 1, 1};
  if (clock.LocalDate(info.mtimeNs, civil)) date = Date{civil.year, civil.month, civil.day};
  const FittedDate fitted = FitDate(date);
  if (fitted.fit == DateFit::BeforeRange) c.note = Fill(text::kBefore1980, c.shown);
  if (fitted.fit == DateFit::AfterRange) c.note = Fill(text::kAfter2079, c.shown);

  // A link to a file is followed; a pipe or a device never opened as one.
  std::vector<std::string> lines;
  std::unique_ptr<platform::File> file;
  const platform::Status opened = context.files.OpenRead(platform::UpperCasedAZ(directory) + c.name, platform::Share::DenyWrite, file);
  if (!opened.ok()) {
    c.reason = common::ReasonLine(context.program, opened.path(), opened.reason());
  } else {
    FileBytes bytes(*file, info.size);
    const Description d = ReadDescription(bytes);
    if (d.source == DescriptionSource::Found) lines = d.lines;
    if (d.source == DescriptionSource::Unreadable)
      c.reason = common::ReasonLine(context.program, file->path(), "cannot read the archive: " + d.reason);
  }
  c.entry = FormatEntry(c.name, info.size, fitted.date, lines);
}

}  // namespace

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
        // A first list in the root folder would list a disk's top folder:
        // an empty area line names it.
        if (common::IsRootFolder(replacement.folder().path())) {
          Say(console, "\n");
          Say(console, Fill(text::kRootFolder, areaNumber));
          common::Complain(console, context.program, context.files.HostPath(paths.list),
                           "no first list is made in the root folder");
          return AreaOutcome::Noted;
        }
        firstList = true;
        break;
      }
      case common::ListReplacement::Found::List:
        if (!replacement.ReadList(old, true)) return AreaOutcome::Stop;
        break;
    }

    std::vector<platform::DirEntry> entries;
    const platform::Status listed = replacement.folder().List(entries);
    if (!listed.ok()) {
      Say(console, "\n");
      Say(console, Fill(text::kFolderUnreadable, paths.directory));
      common::Complain(console, context.program, listed);
      return AreaOutcome::Stop;
    }
    const AreaList list = common::AreaListOf(old.bytes);
    std::vector<Candidate> candidates;
    const std::string folderPath = replacement.folder().path();
    for (std::string_view name : UnlistedFiles(list, entries)) {
      Candidate c;
      c.name = std::string(name);
      c.folded = platform::UpperCasedAZ(name);
      c.shown = folderPath + context.files.Separator() + c.name;
      candidates.push_back(std::move(c));
    }
    // The bytewise order of the upper-cased names; two that differ only in
    // letter case would get one entry line, so neither gets one.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.folded < b.folded; });
    for (size_t k = 0; k + 1 < candidates.size(); ++k)
      if (candidates[k].folded == candidates[k + 1].folded)
        for (size_t j : {k, k + 1}) candidates[j].note = Fill(text::kCaseTwin, candidates[j].shown);

    const int64_t now = clock.NowNs();
    common::ForEachPart(context.pool, candidates.size(), [&](size_t k) {
      if (candidates[k].note.empty()) Prepare(context, clock, directory, replacement.folder(), now, candidates[k]);
    });

    std::string newEntries;
    long long count = 0, recent = 0;
    for (const Candidate& c : candidates) {
      if (c.recent) ++recent;
      if (c.entry.empty()) continue;
      newEntries += c.entry;
      ++count;
    }
    replacement.SetMidLine(false);
    Say(console, Fill(options.write ? text::kAdded : text::kToAdd, count));
    if (!options.write) {
      // The lines as they would be written, one console line each.
      for (char ch : newEntries)
        if (ch != '\r') Say(console, std::string_view(&ch, 1));
    }
    for (const Candidate& c : candidates) {
      Say(console, c.note);
      if (!c.reason.empty()) console.Error(c.reason);
    }
    if (recent > 0) Say(console, Fill(Fill(text::kRecent, recent), folderPath));
    if (count == 0 || !options.write) {
      added += count;
      return AreaOutcome::Done;  // nothing to add: the list is not rewritten
    }

    if (!firstList) replacement.ClearStale();
    if (!replacement.CreateTemp()) return AreaOutcome::Stop;
    const common::Bytes bytes = NewListBytes(old.bytes, newEntries);
    platform::TextWriter writer(replacement.temp());
    writer.WriteRaw(bytes.data(), bytes.size());
    if (!replacement.FinishTemp(writer)) return AreaOutcome::Stop;
    if (!(firstList ? replacement.PutFirstList() : replacement.PutInPlace())) return AreaOutcome::Stop;
    added += count;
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
    else
      commandLineOk = false;  // a program that writes lists takes no guess at what was meant
  }
  if (!commandLineOk) {
    SayLine(console, common::text::kCommandLineError);
    SayLine(console, text::kUsage);
    common::Complain(console, text::kProgram, "", "usage: listadd CONFIG [/NB] [/NW] (see listadd --help)");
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
