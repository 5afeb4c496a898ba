#include "remove_backups.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "area_names.h"
#include "area_path.h"
#include "bytes.h"
#include "list_replacement.h"
#include "replacement_texts.h"
#include "config_areas.h"
#include "messages.h"
#include "program_frame.h"
#include "program_texts.h"
#include "say.h"
#include "text_mode.h"

namespace clearsav {

using common::Fill;
using common::Say;
using common::SayLine;

namespace {

// The host path of a name in an open folder, for standard error.
std::string InFolder(const common::Context& context, platform::Folder& folder, const std::string& name) {
  std::string path = folder.path();
  if (path.empty() || path.back() != context.files.Separator()) path.push_back(context.files.Separator());
  return path + name;
}

// What another program wrote to the backup after the run that made it (the
// bytes beyond the count that run kept with it) goes to the end of the list
// before the backup may go, under the area's lock. False when the backup has
// to stay: the list has an end-of-file mark (TIDYLIST puts the bytes before
// it), or they could not be added.
bool AddLateBytes(const common::Context& context, platform::Folder& folder, const common::AreaNames& names,
                  const std::string& backupOnDisk, const common::AreaPaths& paths, const platform::FileInfo& list) {
  std::unique_ptr<platform::File> backup;
  uint64_t taken = 0;
  platform::FileInfo info;
  if (!folder.OpenRead(backupOnDisk, platform::Share::DenyNone, backup).ok() || !backup->Info(info).ok() ||
      info.SameFile(list) || !backup->GetMark(common::kTakenMark, taken).ok() || info.size <= taken)
    return true;  // nothing recorded, or nothing beyond it
  auto fail = [&](const platform::Status& why) {
    Say(context.console, Fill(text::kErrorRemoving, paths.backup));
    common::Complain(context.console, context.program, why);
    return false;
  };
  common::Bytes late(static_cast<size_t>(info.size - taken));
  for (size_t have = 0; have < late.size();) {
    size_t got = 0;
    const platform::Status s = backup->ReadAt(taken + have, late.data() + have, late.size() - have, got);
    if (!s.ok()) return fail(s);
    if (got == 0)
      return fail(platform::Status(platform::Failure::Other, 0, backup->path(), "it became shorter while it was read"));
    have += got;
  }
  // The list's end: an end-of-file mark, and whether its last line ends.
  std::unique_ptr<platform::File> reading;
  platform::Status s = folder.OpenRead(names.list, platform::Share::DenyNone, reading);
  if (!s.ok()) return fail(s);
  bool mark = false;
  uint8_t last = platform::kLf;
  common::Bytes block(1 << 16);
  for (uint64_t at = 0;;) {
    size_t got = 0;
    s = reading->ReadAt(at, block.data(), block.size(), got);
    if (!s.ok()) return fail(s);
    if (got == 0) break;
    if (std::memchr(block.data(), platform::kEndOfFile, got)) mark = true;
    last = block[got - 1];
    at += got;
  }
  reading.reset();
  if (mark) {
    Say(context.console, Fill(text::kLateNotAdded, paths.backup));
    common::Complain(context.console, context.program, backup->path(),
                     "kept: it holds " + std::to_string(late.size()) +
                         " bytes written after the last run, and SFFILES.BBS has an end-of-file mark (run tidylist)");
    return false;
  }
  std::unique_ptr<platform::File> appending;
  s = folder.OpenAppend(names.list, platform::Share::DenyNone, appending);
  static const uint8_t kLineEnd[] = {platform::kCr, platform::kLf};
  if (s.ok() && last != platform::kLf) s = appending->Append(kLineEnd, 2);
  if (s.ok()) s = appending->Append(late.data(), late.size());
  if (s.ok()) s = appending->Sync();
  if (!s.ok()) return fail(s);
  // Only now the count: a cut before it adds the same bytes again, never loses them.
  if (backup->SetMark(common::kTakenMark, info.size).ok()) backup->Sync();
  Say(context.console,
      Fill(Fill(Fill(common::text::kLateAdded, static_cast<long long>(late.size())), paths.backup), paths.list));
  return true;
}

// A backup whose folder could not be looked into may still be there: said
// as a backup that could not go.
bool CouldNotLook(const common::Context& context, const common::AreaPaths& paths, const platform::Status& why) {
  Say(context.console, Fill(text::kRemoving, paths.backup));
  Say(context.console, Fill(text::kErrorRemoving, paths.backup));
  common::Complain(context.console, context.program, why);
  return false;
}

}  // namespace

bool ClearArea(const common::Context& context, const std::string& directory) {
  const common::AreaPaths paths = common::AreaPathsOf(directory);
  std::unique_ptr<platform::Folder> folder;
  const platform::Status opened = context.files.OpenFolder(paths.directory, folder);
  if (!opened.ok()) {
    // No folder, no backup to remove: as for a missing backup, nothing more is said.
    if (opened.failure() != platform::Failure::NotFound) return CouldNotLook(context, paths, opened);
    Say(context.console, Fill(text::kRemoving, paths.backup));
    return true;
  }
  platform::Status locked = folder->Lock();
  if (locked.failure() == platform::Failure::Busy) {
    SayLine(context.console, Fill(common::text::kAreaBusy, paths.directory));
    common::Complain(context.console, context.program, locked);
    return false;
  }
  if (!locked.ok()) common::Complain(context.console, context.program, locked);  // on without the lock

  // Without a list that is a file, the backup is the only copy of the area's
  // list: a link that leads nowhere (a share not mounted), a folder, a pipe.
  // Two lists that differ only in letter case are lists all the same.
  common::AreaNames names;
  const platform::Status spelt = common::NamesSpeltLike(*folder, names);
  if (!spelt.ok() && spelt.failure() != platform::Failure::Ambiguous) return CouldNotLook(context, paths, spelt);
  platform::FileInfo list;
  const platform::Status looked = folder->Stat(names.list, false, list);
  if (!looked.ok() && looked.failure() != platform::Failure::NotFound) return CouldNotLook(context, paths, looked);
  const bool listIsFile = looked.ok() && list.type == platform::NodeType::File;
  std::string backupOnDisk;
  const platform::Status found = folder->Find(names.backup, backupOnDisk);
  if (!listIsFile && found.ok()) {
    // A lost list is news for a person, not a success.
    Say(context.console, Fill(text::kBackupKept, paths.backup));
    common::Complain(context.console, context.program, InFolder(context, *folder, backupOnDisk),
                     "kept: SFFILES.BBS is missing, this is the only copy");
    return false;
  }
  Say(context.console, Fill(text::kRemoving, paths.backup));
  if (!found.ok()) {
    if (found.failure() == platform::Failure::NotFound) return true;  // a missing backup is no error
    Say(context.console, Fill(text::kErrorRemoving, paths.backup));
    common::Complain(context.console, context.program, found);
    return false;
  }
  if (!AddLateBytes(context, *folder, names, backupOnDisk, paths, list)) return false;
  // A backup that another program still writes to stays: what it writes
  // there goes into the list at the next run.
  const platform::Status removed = folder->DeleteUnlessWritten(backupOnDisk);
  if (removed.ok()) {
    folder->Sync();  // gone for good: a power cut does not bring it back
    return true;
  }
  if (removed.failure() == platform::Failure::NotFound) return true;
  if (removed.failure() == platform::Failure::Busy) {
    Say(context.console, Fill(common::text::kOldListHeldOpen, paths.backup));
    common::Complain(context.console, context.program, removed);
    return false;
  }
  Say(context.console, Fill(text::kErrorRemoving, paths.backup));
  common::Complain(context.console, context.program, removed);
  return false;
}

namespace {

const common::ProgramDescriptor kClearsav{text::kProgram, text::kName, text::kCredit,
                                          common::text::BannerStyle::TrailingBlank, text::kHelp, "",
                                          text::kOutOfMemory};

int Run(int argc, char** argv, common::ProgramFrame& frame) {
  const platform::Services& services = frame.services();
  platform::Console& console = services.console;
  const common::Context context{services.files, console, text::kProgram};
  frame.SayBanner();

  if (argc != 2) {
    SayLine(console, common::text::kCommandLineError);
    SayLine(console, text::kUsage);
    common::Complain(console, text::kProgram, "", "exactly one argument, the configuration file, is needed (see clearsav --help)");
    return 1;
  }

  const std::string configPath = argv[1];  // as typed: not upper-cased
  std::unique_ptr<platform::File> configFile;
  const platform::Status opened = services.files.OpenRead(configPath, platform::Share::DenyNone, configFile);
  if (!opened.ok()) {
    Say(console, Fill(common::text::kErrorOpening, configPath));
    common::Complain(console, text::kProgram, opened);
    return 1;
  }

  // A failed read is no end of the file: the areas behind it would be left
  // with their backups, unnoticed.
  platform::TextReader reader(*configFile);
  common::ConfigAreas areas(reader);
  bool allWell = true;
  for (;;) {
    const common::ConfigAreas::Line area = areas.Next();
    if (area.kind == common::ConfigAreas::Kind::End) break;
    if (area.kind == common::ConfigAreas::Kind::ReadError) {
      Say(console, Fill(common::text::kErrorReadingConfig, configPath));
      common::Complain(console, text::kProgram, reader.status());
      return 1;
    }
    if (area.kind == common::ConfigAreas::Kind::Skipped)
      Say(console, area.note);
    else if (!ClearArea(context, area.directory))
      allWell = false;
  }

  SayLine(console, text::kAllDone);
  return allWell ? 0 : 1;
}

}  // namespace

int RemoveBackups(int argc, char** argv, const platform::Services& services) {
  common::ProgramFrame frame(kClearsav, services);
  return frame.Run(argc, argv, Run);
}

}  // namespace clearsav
