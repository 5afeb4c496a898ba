#include "area_run.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "area_check.h"
#include "area_list.h"
#include "area_path.h"
#include "dos_name.h"
#include "list_findings.h"
#include "list_replacement.h"
#include "messages.h"
#include "read_list.h"

namespace listchk {
namespace {

bool HasFile(const std::vector<platform::DirEntry>& folder, const char* name) {
  for (const platform::DirEntry& e : folder)
    if (e.type == platform::NodeType::File && platform::EqualIgnoringCaseAZ(e.name, name)) return true;
  return false;
}

// A reason of the system's as a detail puts it: "Permission denied" as
// "permission denied".
std::string LowerFirst(std::string reason) {
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] + 0x20);
  return reason;
}

// Why an area has no list it can be checked by, and what to do about it.
// `opened` is how opening the area folder went; `folderRead` says whether
// `folder` holds the area folder's names.
std::string NoListDetail(ListStatus status, const platform::Status& opened, bool folderRead,
                         const std::vector<platform::DirEntry>& folder) {
  switch (status) {
    case ListStatus::Read:
      return {};
    case ListStatus::Ambiguous:
      return "(more than one file matches SFFILES.BBS in letter case)";
    case ListStatus::Denied:
      return "(cannot be opened: in use by another program, or not permitted)";
    case ListStatus::NotAFile:
      return "(not a file)";
    case ListStatus::IsLink:
      return "(a symbolic link, not a list: TIDYLIST will not use it)";
    case ListStatus::OpenFailed:
      return "(cannot be opened)";
    case ListStatus::ReadError:
      return "(cannot be read)";
    case ListStatus::NotFound:
      break;
  }
  if (!opened.ok() && opened.failure() != platform::Failure::NotFound)
    return "(the folder cannot be opened: " + LowerFirst(opened.reason()) + ")";
  if (!folderRead) return "(no such folder)";
  // What an interrupted TIDYLIST leaves: the old list as the backup, the new
  // one as the temporary file, or both.
  const bool backup = HasFile(folder, common::kBackupName);
  const bool temp = HasFile(folder, common::kTempName);
  if (backup && temp) return "(SFFILES.TDL and 00000001.TMP are there: rename SFFILES.TDL to SFFILES.BBS; see listchk(1))";
  if (backup) return "(SFFILES.TDL is there: rename it to SFFILES.BBS)";
  if (temp) return "(00000001.TMP is there: check it, rename it to SFFILES.BBS; see listchk(1))";
  return "(not there)";
}

// The list's own name as it stands in the folder, for the findings about
// it; the system's spelling where none can be found.
std::string ListNameOnDisk(platform::Folder& folder) {
  std::string onDisk;
  if (!folder.Find(common::kListName, onDisk).ok()) return common::kListName;
  return onDisk;
}

// A folder's host path as the findings put it in front of a name: with the
// host's separator at its end (the root has it already).
std::string InFolder(std::string folderPath, char separator) {
  if (folderPath.empty() || folderPath.back() != separator) folderPath.push_back(separator);
  return folderPath;
}

// SFFILES.TDL as the last run left it: the bytes beyond the count it kept
// there were written after that run (the next run adds them to the list),
// and a program that holds it open for writing writes there still.
void CheckOldList(platform::Folder& area, const std::string& shown, Report& report) {
  std::string name;
  if (!area.Find(common::kBackupName, name).ok()) return;
  std::unique_ptr<platform::File> backup;
  platform::FileInfo info, list;
  uint64_t taken = 0;
  const bool sameAsList = area.Stat(common::kListName, false, list).ok();
  if (area.OpenRead(name, platform::Share::DenyNone, backup).ok() && backup->Info(info).ok() &&
      !(sameAsList && info.SameFile(list)) && backup->GetMark(common::kTakenMark, taken).ok() && info.size > taken) {
    std::string detail = "(";
    detail += std::to_string(info.size - taken);
    detail += " bytes written after the last run: the next run adds them to the list)";
    report.Add(Tag::Late, shown, name, detail);
  }
  backup.reset();
  bool written = false;
  if (area.WrittenByAnother(name, written).ok() && written)
    report.Add(Tag::Late, shown, name, "(held open for writing by another program, which writes into it)");
}

}  // namespace

void RunArea(platform::FileSystem& files, const std::string& directory, bool byDate, Report& report, AlsoIn& alsoIn) {
  std::unique_ptr<platform::Folder> area;
  // Opened as TIDYLIST opens it; shown as it stands on the host, so that a
  // finding can be pasted into a shell. A folder that is not there keeps
  // the spelling of its area line.
  const platform::Status opened = files.OpenFolder(platform::UpperCasedAZ(directory), area);
  const bool folderThere = opened.ok();
  const std::string shown = InFolder(folderThere ? area->path() : files.HostPath(directory), files.Separator());
  common::Bytes raw;
  const ListStatus status = folderThere ? ReadRawList(*area, raw) : ListStatus::NotFound;
  std::vector<platform::DirEntry> folder;
  if (status != ListStatus::Read) {
    const bool folderRead = status == ListStatus::NotFound && folderThere && area->List(folder).ok();
    report.CountArea();
    report.Add(Tag::NoList, shown, folderThere ? ListNameOnDisk(*area) : common::kListName,
               NoListDetail(status, opened, folderRead, folder));
    return;
  }
  if (!area->List(folder).ok()) {
    report.Note(text::Fill(text::kFolderUnreadable, area->path()));
    report.CountSkipped();
    return;
  }
  // What TIDYLIST run without options would do, from the bytes as they stand
  // on disk; then the same bytes as text mode reads them, for the names.
  common::TidyRun run;
  run.byDate = byDate;
  const std::vector<common::ListFinding> findings =
      common::FindListFindings(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()), run);
  const common::AreaList list = common::AreaListOf(std::move(raw));
  report.CountArea();
  report.CountEntries(list.entries);
  const std::string listName = ListNameOnDisk(*area);
  alsoIn.AddArea(shown, listName, CheckArea(shown, listName, list, folder, findings, report));
  CheckOldList(*area, shown, report);
}

}  // namespace listchk
