// CLEARSAV: deletes the backup list that TIDYLIST keeps in every area named
// by the configuration file. The backup path comes from the same rule that
// TIDYLIST uses, so exactly the file TIDYLIST kept is the one that goes.
#include <memory>
#include <string>
#include <string_view>

#include "area_path.h"
#include "config_areas.h"
#include "console.h"
#include "dos_file.h"
#include "say.h"

namespace clearsav {
namespace {
namespace text {

// "\xFE" is the square bullet of code page 437.
inline constexpr const char* kVersion = "1.10";
inline constexpr const char* kCredit = "Backup List Cleaner For Bulletin Board Systems";
inline constexpr const char* kContact = "Bug Reports And Questions: See The README That Came With This Program\n";

inline constexpr const char* kCommandLineError = "* NOTE: Command Line ERROR!!  Program Halting!";
inline constexpr const char* kUsage = "\xFE" " USAGE: CLEARSAV [Config File]";
inline constexpr const char* kErrorOpening = "* NOTE: Error Opening %s!!  Program Halting!\n";
inline constexpr const char* kErrorReading = "* NOTE: Error Reading Config File %s!!  Program Halting!\n";
inline constexpr const char* kRemoving = "Removing %s\n";
inline constexpr const char* kBackupKept = "* NOTE: %s Kept: SFFILES.BBS Is Missing!!\n";
inline constexpr const char* kAllDone = "\xFE" " All Done!  Thank You For Using TIDYLIST!!";

}  // namespace text

void ClearArea(const std::string& directory) {
  const std::string listPath = bbs::AreaFilePath(directory, bbs::kListName);
  const std::string backupPath = bbs::AreaFilePath(directory, bbs::kBackupName);
  // The names spelt as TIDYLIST spells them on disk, next to a list in lower case.
  const std::string list = dos::SpellLike(listPath, listPath);
  const std::string backup = dos::SpellLike(backupPath, listPath);

  // Without its list, the backup is the only copy of the area's list.
  if (!dos::Exists(list) && dos::Exists(backup)) {
    bbs::Say(bbs::Fill(text::kBackupKept, backupPath));
    return;
  }
  bbs::Say(bbs::Fill(text::kRemoving, backupPath));
  dos::Delete(backup);  // a missing backup or one that cannot go is no error
}

int RemoveBackups(int argc, char** argv) {
  bbs::Say(std::string("CLEARSAV Version ") + text::kVersion + " -=- " + text::kCredit + "\n");
  bbs::SayLine(text::kContact);

  if (argc != 2) {
    bbs::SayLine(text::kCommandLineError);
    bbs::SayLine(text::kUsage);
    return 1;
  }

  const std::string configPath = argv[1];  // as typed: not upper-cased
  std::unique_ptr<dos::File> config = dos::OpenRead(configPath, dos::Share::DenyNone);
  if (!config) {
    bbs::Say(bbs::Fill(text::kErrorOpening, configPath));
    return 1;
  }

  // A failed read is no end of the file: the areas behind it would be left
  // with their backups, unnoticed.
  bbs::ConfigAreas areas(*config);
  for (;;) {
    const bbs::ConfigAreas::Line area = areas.Next();
    if (area.kind == bbs::ConfigAreas::Kind::End) break;
    if (area.kind == bbs::ConfigAreas::Kind::ReadError) {
      bbs::Say(bbs::Fill(text::kErrorReading, configPath));
      return 1;
    }
    if (area.kind == bbs::ConfigAreas::Kind::Skipped)
      bbs::Say(area.note);
    else
      ClearArea(area.directory);
  }

  bbs::SayLine(text::kAllDone);
  return 0;
}

}  // namespace
}  // namespace clearsav

int main(int argc, char** argv) { dos::Exit(clearsav::RemoveBackups(argc, argv)); }
