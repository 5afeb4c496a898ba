#include "add_entries.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "area_check.h"
#include "area_path.h"
#include "config_areas.h"
#include "description.h"
#include "dos_name.h"
#include "list_names.h"
#include "messages.h"
#include "new_entry.h"
#include "list_replacement.h"
#include "parallel.h"
#include "replacement_messages.h"
#include "program_texts.h"
#include "say.h"
#include "text_mode.h"

namespace listadd {
namespace {

using common::Fill;
using common::Say;
using common::SayLine;
using listchk::AreaList;
using listchk::TakeNames;
using listchk::UnlistedFiles;

// A file modified this recently may still be an upload in progress; its
// processor adds its own entry. A time ahead of ours by less than this is
// such a file on a server whose clock runs ahead; one further ahead is a
// wrong date, and the file is added with it.
constexpr int64_t kSettleNs = 10LL * 60 * 1000000000;

// Description files lying loose in the folder are no files of the area.
bool IsDescriptionFile(std::string_view name) {
  for (const char* own : {"FILE_ID.DIZ", "DESC.SDI", "FILES.BBS", "DESCRIPT.ION"})
    if (platform::EqualIgnoringCaseAZ(name, own)) return true;
  return false;
}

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

// The list as DOS text mode reads it, for the names its entries hold.
AreaList ListedNames(const common::Bytes& raw) {
  AreaList list;
  const void* eof = raw.empty() ? nullptr : std::memchr(raw.data(), platform::kEndOfFile, raw.size());
  const size_t end = eof ? static_cast<size_t>(static_cast<const uint8_t*>(eof) - raw.data()) : raw.size();
  list.text.assign(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(end));
  list.text.resize(platform::DropCrs(list.text.data(), list.text.size()));
  TakeNames(list);
  return list;
}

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

// LISTADD's part of the list replacement: the entries for the files that
// no entry names, at the end of the old list's text.
class AddProducer final : public common::ListProducer {
 public:
  AddProducer(const common::Context& context, platform::Clock& clock, const std::string& directory,
              const AddOptions& options, platform::Folder& folder)
      : context_(context), clock_(clock), directory_(directory), options_(options), folder_(folder) {}

  bool Make(common::OldList& old) override {
    platform::Console& console = context_.console;
    if (!FindCandidates(old.bytes)) return false;
    std::string newEntries;
    long long recent = 0;
    for (const Candidate& c : candidates_) {
      if (c.recent) ++recent;
      if (c.entry.empty()) continue;
      newEntries += c.entry;
      ++count_;
    }
    made_ = true;
    Say(console, Fill(options_.write ? text::kAdded : text::kToAdd, count_));
    if (!options_.write) {
      // The lines as they would be written, one console line each.
      for (char ch : newEntries)
        if (ch != '\r') Say(console, std::string_view(&ch, 1));
    }
    for (const Candidate& c : candidates_) {
      Say(console, c.note);
      if (!c.reason.empty()) console.Error(c.reason);
    }
    if (recent > 0) Say(console, Fill(Fill(text::kRecent, recent), folderPath_));
    // Nothing to add: the list is not rewritten.
    if (count_ == 0 || !options_.write) return false;
    bytes_ = NewListBytes(old.bytes, newEntries);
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
  // entries this program would write for files of the folder now.
  bool OwnFirstList(const common::Bytes& bytes) override {
    if (!FindCandidates(common::Bytes())) return false;
    std::map<std::string, std::string> entries;
    for (const Candidate& c : candidates_)
      if (!c.entry.empty()) entries[c.folded] = c.entry;
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (rest.empty()) return false;
    while (!rest.empty()) {
      // An entry: its line, then the continuation lines that begin with the break byte.
      size_t end = 0;
      do {
        const size_t lf = rest.find('\n', end);
        if (lf == std::string_view::npos) return false;
        end = lf + 1;
      } while (end < rest.size() && rest[end] == '\x02');
      const std::string_view entry = rest.substr(0, end);
      const std::string name = platform::UpperCasedAZ(std::string(NameFieldOf(entry)));
      auto it = entries.find(name);
      if (it == entries.end() || it->second != entry) return false;
      entries.erase(it);
      rest.remove_prefix(end);
    }
    return true;
  }

  long long count() const { return count_; }
  bool made() const { return made_; }
  bool stopped() const { return stopped_; }

 private:
  static std::string_view NameFieldOf(std::string_view line) {
    std::string_view name = line.substr(0, std::min<size_t>(12, line.size()));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\r' || name.back() == '\n')) name.remove_suffix(1);
    return name;
  }

  // The files that no entry of the list names, each with its entry or its note.
  bool FindCandidates(const common::Bytes& oldBytes) {
    if (found_) return !stopped_;
    found_ = true;
    platform::Console& console = context_.console;
    std::vector<platform::DirEntry> entries;
    const platform::Status listed = folder_.List(entries);
    if (!listed.ok()) {
      Say(console, "\n");
      Say(console, Fill(text::kFolderUnreadable, common::AreaPathsOf(directory_).directory));
      common::Complain(console, context_.program, listed);
      stopped_ = true;
      return false;
    }
    const AreaList list = ListedNames(oldBytes);
    folderPath_ = folder_.path();
    for (std::string_view name : UnlistedFiles(list, entries)) {
      if (IsDescriptionFile(name)) continue;
      Candidate c;
      c.name = std::string(name);
      c.folded = platform::UpperCasedAZ(name);
      c.shown = folderPath_ + context_.files.Separator() + c.name;
      candidates_.push_back(std::move(c));
    }
    // The bytewise order of the upper-cased names; two that differ only in
    // letter case would get one entry line, so neither gets one.
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [](const Candidate& a, const Candidate& b) { return a.folded < b.folded; });
    for (size_t k = 0; k + 1 < candidates_.size(); ++k)
      if (candidates_[k].folded == candidates_[k + 1].folded)
        for (size_t j : {k, k + 1}) candidates_[j].note = Fill(text::kCaseTwin, candidates_[j].shown);

    const int64_t now = clock_.NowNs();
    common::ForEachPart(context_.pool, candidates_.size(), [&](size_t k) {
      if (candidates_[k].note.empty()) Prepare(context_, clock_, directory_, folder_, now, candidates_[k]);
    });
    return true;
  }

  const common::Context& context_;
  platform::Clock& clock_;
  const std::string& directory_;
  const AddOptions& options_;
  platform::Folder& folder_;
  std::vector<Candidate> candidates_;
  std::string folderPath_;
  common::Bytes bytes_;
  long long count_ = 0;
  bool found_ = false, made_ = false, stopped_ = false;
};

}  // namespace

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
    producer = std::make_unique<AddProducer>(context, clock, directory, options, replacement.folder());
    const common::Outcome& prepared = replacement.Prepare(*producer);
    const common::Outcome& o = prepared.result == common::Result::Done ? replacement.Commit() : prepared;
    common::SayOutcome(console, context.program, paths, o, !producer->made() && !producer->stopped());
    if (!o.copyInstead.empty()) {
      // A backup or a temporary file may be the only copy of a list: nothing
      // is made or removed there.
      Say(console, "\n");
      Say(console, Fill(Fill(text::kCopyInstead, paths.directory), o.copyInstead));
      common::Complain(console, context.program, context.files.HostPath(paths.list),
                       "no list, but " + context.files.HostPath(o.copyInstead) + " may be the only copy of one");
      return AreaOutcome::Noted;
    }
    if (producer->stopped() || !o.ok()) return AreaOutcome::Stop;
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
