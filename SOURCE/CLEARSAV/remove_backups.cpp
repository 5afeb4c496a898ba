#include "remove_backups.h"

#include <memory>
#include <string_view>

#include "area_names.h"
#include "area_path.h"
#include "config_areas.h"
#include "messages.h"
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
  const platform::Status removed = folder->Delete(backupOnDisk);
  if (removed.ok() || removed.failure() == platform::Failure::NotFound) return true;
  Say(context.console, Fill(text::kErrorRemoving, paths.backup));
  common::Complain(context.console, context.program, removed);
  return false;
}

namespace {

int Run(int argc, char** argv, const platform::Services& services) {
  platform::Console& console = services.console;
  const common::Context context{services.files, console, text::kProgram};
  if (argc == 2) {
    const std::string_view only = argv[1];
    if (only == "--help" || only == "-h" || only == "/?") {
      Say(console, text::kHelp);
      return 0;
    }
    if (only == "--version") {
      Say(console, common::text::VersionLine(text::kProgram));
      return 0;
    }
  }
  Say(console, common::text::Banner(text::kName, text::kCredit, common::text::BannerStyle::TrailingBlank));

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
  const int status = Run(argc, argv, services);
  services.console.Flush();
  return status;
}

}  // namespace clearsav
