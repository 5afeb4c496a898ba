/*
 * Builds the files that a set of areas has before a run and judges what stands there afterwards.
 * Fixture turns its areas into a map from path to bytes. Judge::Classify reduces one area's files
 * to a single state by comparing bytes, and Judge::Check adds the rules that span areas and ties
 * the states to the exit status and the messages. RunAgainUntilComplete runs the program again on
 * a Disk, using Classify to choose which copy to move back where a run halted. Problems come back
 * as text, and empty text means none were found.
 */
#include "areas.h"

#include <sstream>

namespace fault {

// Depends on nothing but the fixture's fields, because Check calls it again after the run and
// compares byte for byte. A fixture altered in between would be reported as a changed
// configuration file.
std::string Fixture::Config() const {
  std::string c = "My BBS File Areas\r\nSysop\r\n" + sortLine + "\r\n";
  for (const Area& a : areas) c += a.configLine + "\r\n";
  return c;
}

Files Fixture::Initial() const {
  Files files{{configName, Config()}};
  for (const Area& a : areas) {
    if (!a.noList) files[a.List()] = a.oldList;
    if (a.staleBackup) files[a.Backup()] = *a.staleBackup;
    if (a.staleTemp) files[a.Temp()] = *a.staleTemp;
    // Written last, so an entry here that has the list, backup or temporary name replaces what was
    // set above.
    for (const auto& [name, bytes] : a.others) files[a.folder + "/" + name] = bytes;
  }
  return files;
}

const char* Name(AreaState state) {
  switch (state) {
    case AreaState::Untouched:
      return "untouched";
    case AreaState::Done:
      return "done";
    case AreaState::DoneOldUnderTemp:
      return "done, the old list also under the temporary name";
    case AreaState::OldInPlace:
      return "old list in place";
    case AreaState::OldUnderBackup:
      return "old list under the backup name only";
    case AreaState::NewUnderTemp:
      return "new list under the temporary name only";
    case AreaState::BetweenRenames:
      return "old list as backup, new list as temporary file";
    case AreaState::Lost:
      return "LOST";
  }
  // Reached only by a value outside the enumeration. The switch has no default, which lets a
  // compiler warn when a new state has no text.
  return "?";
}

// Collects the area's three working files, then takes the first state that fits: untouched, new
// list in place, old list in place, no list. The order matters, since an untouched area with a
// list would also pass as OldInPlace. Other files are held to their exact bytes whatever the
// state.
AreaState Judge::Classify(size_t index, const Files& after, std::string* why) const {
  const Area& a = fixture.areas[index];
  const std::string& oldList = a.oldList;
  auto lost = [&](const std::string& reason) {
    if (why) *why = reason;
    return AreaState::Lost;
  };

  // The local `backup` hides the member of that name, so the setting is read as this->backup
  // further down.
  std::optional<std::string> list, backup, temp;
  const std::string prefix = a.folder + "/";
  for (const auto& [name, bytes] : after) {
    // The slash in the prefix keeps folders apart: "A1/" does not match "A10/SFFILES.BBS".
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name == a.List())
      list = bytes;
    else if (name == a.Backup())
      backup = bytes;
    else if (name == a.Temp())
      temp = bytes;
    else if (const auto other = a.others.find(name.substr(prefix.size())); other == a.others.end())
      return lost("unexpected file " + name);
    else if (other->second != bytes)
      return lost("the file " + name + " changed");
  }
  // The loop above sees only files that exist, so a file that disappeared needs this second pass.
  for (const auto& [name, bytes] : a.others)
    if (!after.count(prefix + name)) return lost("the file " + prefix + name + " went");
  auto isNew = [&](const std::string& bytes) { return IsNew(index, bytes); };
  auto isOld = [&](const std::string& bytes) { return IsOld(index, bytes); };

  // These compare optionals: both must be absent, or both present with equal bytes. A stale backup
  // that was removed therefore rules out Untouched.
  if (list && *list == oldList && backup == a.staleBackup && temp == a.staleTemp) return AreaState::Untouched;
  // For an area that had no list and still has none. The temporary file may be gone, be the stale
  // one, or, with leftovers allowed, be empty, as when a run was cut between creating the file and
  // its first write.
  if (a.noList && !list && backup == a.staleBackup && (!temp || temp == a.staleTemp || (leftoversAllowed && temp->empty())))
    return AreaState::Untouched;

  const bool staleBackup = backup && a.staleBackup && *backup == *a.staleBackup;
  const bool staleTemp = temp && a.staleTemp && *temp == *a.staleTemp;

  // New is tested before old, so bytes that count as both are judged as a finished area here.
  if (list && isNew(*list)) {
    if (temp && isOld(*temp)) {
      // After the exchange the old list came out under the temporary name,
      // which could not go: it is also under the backup name, or only there.
      if (backup && !isOld(*backup) && !(staleBackup && leftoversAllowed))
        return lost("the new list in place, the old one as temporary file, and a backup that is neither");
      return AreaState::DoneOldUnderTemp;
    }
    // Not excused by leftoversAllowed: beside a new list, the only temporary file accepted is the
    // old list, handled above.
    if (temp) return lost("a temporary file beside the new list");
    // There was no old list to back up, so the backup name must be just as it was before the run.
    if (a.noList) {
      if (backup != a.staleBackup) return lost("a backup beside a first list");
    } else if (this->backup) {
      if (!backup || !isOld(*backup)) return lost("the new list in place but the backup is not the old list");
    } else if (backup && !(staleBackup && leftoversAllowed) && !isOld(*backup)) {
      return lost("a backup beside the new list with the backup off");
    }
    return AreaState::Done;
  }
  if (list && isOld(*list)) {
    // The old list may also have its backup name still: a second name of it.
    if (backup && !staleBackup && !isOld(*backup)) return lost("the old list in place and a backup that is no stale one");
    // The temporary file may be the stale one or a complete new list, since a run can stop after
    // writing it and before the rename. Anything else, such as half a list, needs
    // leftoversAllowed.
    if (temp && !staleTemp && !isNew(*temp) && !leftoversAllowed)
      return lost("the old list in place and a temporary file left behind");
    return AreaState::OldInPlace;
  }
  if (list) return lost("the list is neither the old one nor the new one");

  // With /NB too the old list has its backup name until the new one is in place.
  const bool oldAsBackup = backup && isOld(*backup);
  // From here on the list name is empty, and the state depends on which complete copies remain.
  const bool newAsTemp = temp && isNew(*temp);
  if (oldAsBackup && newAsTemp) return AreaState::BetweenRenames;
  if (oldAsBackup) {
    if (temp && !leftoversAllowed) return lost("the old list as backup and a temporary file that is not the new list");
    return AreaState::OldUnderBackup;
  }
  if (newAsTemp) {
    if (backup && !(staleBackup && leftoversAllowed)) return lost("the new list as temporary file beside a backup");
    return AreaState::NewUnderTemp;
  }
  return lost("no list, and neither the old list as backup nor the new list as temporary file");
}

// Gathers problems instead of stopping at the first, except for a run that did not exit or ended
// with a status other than 0 or 1, where the files are not judged at all.
std::string Judge::Check(const Files& after, const Outcome& result, bool killed) const {
  std::ostringstream problems;
  if (!killed) {
    if (!result.exited) return "the run did not end by itself: " + result.describe;
    if (result.status != 0 && result.status != 1) return "exit status " + std::to_string(result.status);
    if (result.status == 1 && result.output.find("* NOTE: ") == std::string::npos)
      problems << "status 1 without a \"* NOTE: \" message\n";
  }

  for (const auto& [name, bytes] : after) {
    bool known = name == fixture.configName;
    for (const Area& a : fixture.areas) known = known || name.compare(0, a.folder.size() + 1, a.folder + "/") == 0;
    if (!known) problems << "unexpected file " << name << "\n";
  }
  auto config = after.find(fixture.configName);
  if (config == after.end() || config->second != fixture.Config()) problems << "the configuration file changed\n";

  std::vector<AreaState> states;
  for (size_t k = 0; k < fixture.areas.size(); ++k) {
    std::string why;
    states.push_back(Classify(k, after, &why));
    if (states.back() == AreaState::Lost) problems << fixture.areas[k].folder << ": " << why << "\n";
  }
  // An old list left under the temporary name beside the new one must be said.
  for (size_t k = 0; k < states.size() && !killed; ++k)
    if (states[k] == AreaState::DoneOldUnderTemp && !leftoversAllowed &&
        result.output.find("Old List Is Kept As " + fixture.areas[k].DosTemp()) == std::string::npos)
      problems << fixture.areas[k].folder << ": the old list is left under the temporary name, and no message says so\n";
  // Done areas first, then at most one that was stopped, then untouched ones.
  size_t stopped = 0;
  // Finds the first area that is not done. With Done, Done, OldInPlace, Untouched, `stopped`
  // becomes 2 and only index 3 is left for the loop below.
  while (stopped < states.size() && (states[stopped] == AreaState::Done || states[stopped] == AreaState::DoneOldUnderTemp))
    ++stopped;
  // Lost is passed over here because its reason was already reported when the states were
  // collected.
  for (size_t k = stopped + 1; k < states.size(); ++k)
    if (states[k] != AreaState::Untouched && states[k] != AreaState::Lost)
      problems << fixture.areas[k].folder << ": " << Name(states[k]) << " after an area that was stopped\n";
  // What follows reads the status and the output and indexes states[stopped], so it needs a run
  // that ended by itself and an index inside the vector.
  if (killed || stopped == states.size()) return problems.str();

  const Area& a = fixture.areas[stopped];
  const AreaState state = states[stopped];
  // Status 0 claims completion, so any area that is not done contradicts it, even an untouched
  // one.
  if (result.status == 0) problems << a.folder << ": " << Name(state) << " after status 0\n";
  // An area without a list: the operator must be told where it is.
  if ((state == AreaState::OldUnderBackup || state == AreaState::BetweenRenames) &&
      result.output.find("* NOTE: ") == std::string::npos)
    problems << a.folder << ": no message\n";
  if ((state == AreaState::OldUnderBackup || state == AreaState::BetweenRenames) &&
      result.output.find(a.DosBackup()) == std::string::npos)
    problems << a.folder << ": the old list is under the backup name only, and no message names " << a.DosBackup()
             << "\n";
  // The whole phrase must match: with dosDir "C:\A1\" the output has to contain "New List Is Kept
  // As C:\A1\00000001.TMP".
  if (state == AreaState::NewUnderTemp && result.output.find("New List Is Kept As " + a.DosTemp()) == std::string::npos)
    problems << a.folder << ": the new list is under the temporary name only, and no message names " << a.DosTemp()
             << "\n";
  if (state == AreaState::BetweenRenames && !leftoversAllowed &&
      result.output.find("New List Is Kept As " + a.DosTemp()) == std::string::npos)
    problems << a.folder << ": the temporary file was left beside the backup, with no list\n";
  // With the backup off, an old list kept beside the new one: the message must name it.
  for (size_t k = 0; k < stopped && !this->backup; ++k) {
    const Area& d = fixture.areas[k];
    auto b = after.find(d.Backup());
    if (b != after.end() && b->second == d.oldList && !leftoversAllowed &&
        result.output.find("Old List Is Kept As " + d.DosBackup()) == std::string::npos)
      problems << d.folder << ": the old list is kept beside the new one with the backup off, and no message says so\n";
  }
  // Our new list left beside the old one in place: the message must name it.
  if (state == AreaState::OldInPlace && !leftoversAllowed) {
    auto temp = after.find(a.Temp());
    if (temp != after.end() && (temp->second == newLists[stopped] || (alsoNew && alsoNew(stopped, temp->second))) &&
        result.output.find("New List Is Kept As " + a.DosTemp()) == std::string::npos)
      problems << a.folder << ": the new list is left under the temporary name, and no message names it\n";
  }
  return problems.str();
}

std::string Listing(const Files& files) {
  std::ostringstream s;
  for (const auto& [name, bytes] : files) s << "  " << name << " (" << bytes.size() << " bytes)\n";
  return s.str();
}

std::string RunAgainUntilComplete(Disk& disk, const Judge& judge, const std::function<Outcome()>& rerun,
                                  int* restores) {
  std::ostringstream problems;
  const Fixture& fixture = judge.fixture;
  Outcome r;
  // Each run that stops must earn one repair, so the bound is one run per area plus one that
  // completes: two areas allow three runs. If the last one also stops, the status test after the
  // loop reports it.
  for (size_t attempt = 0; attempt <= fixture.areas.size(); ++attempt) {
    r = rerun();
    if (!r.exited || (r.status != 0 && r.status != 1)) return "the run after: " + r.describe + "\n" + r.output;
    if (r.status == 0) break;
    // The one stop allowed: an area without a list, whose copies stay for the operator.
    const Files now = disk.Snapshot();
    bool repaired = false;
    for (size_t k = 0; k < fixture.areas.size() && !repaired; ++k) {
      const Area& a = fixture.areas[k];
      if (r.output.find("* NOTE: Error Opening " + a.DosList() + "!!  Program Halting!\n") == std::string::npos)
        continue;
      const AreaState state = judge.Classify(k, now);
      if (state != AreaState::NewUnderTemp && state != AreaState::BetweenRenames && state != AreaState::OldUnderBackup)
        return a.folder + ": the run after stopped there, leaving " + Name(state) + "\n" + r.output;
      // The new list is preferred whenever it exists. In BetweenRenames that leaves the old list
      // under the backup name, while OldUnderBackup moves the only copy and leaves no backup until
      // the next run.
      const std::string from = state == AreaState::OldUnderBackup ? a.Backup() : a.Temp();
      disk.Move(from, a.List());
      repaired = true;
      if (restores) ++*restores;
    }
    if (!repaired) return "the run after stopped for another reason:\n" + r.output;
  }
  if (r.status != 0) return "the runs after never completed:\n" + r.output;

  const Files after = disk.Snapshot();
  for (size_t k = 0; k < fixture.areas.size(); ++k) {
    const Area& a = fixture.areas[k];
    auto list = after.find(a.List());
    auto isNew = [&](const std::string& bytes) { return judge.IsNew(k, bytes); };
    auto isOld = [&](const std::string& bytes) { return judge.IsOld(k, bytes); };
    if (list == after.end() || !isNew(list->second))
      problems << a.folder << ": after the run that completed, the list is not what a clean run writes\n";
    auto backup = after.find(a.Backup());
    // Either list will do as backup: once the new list was put back by hand, the next run can take
    // it for the existing list and back that up. An area that began without a list need not have a
    // backup.
    if (judge.backup && !a.noList && (backup == after.end() || (!isOld(backup->second) && !isNew(backup->second))))
      problems << a.folder << ": after the run that completed, the backup is neither list\n";
    auto temp = after.find(a.Temp());
    auto isCopy = [&](const std::string& bytes) { return judge.copiesMayStay && (isOld(bytes) || isNew(bytes)); };
    if (!judge.backup && backup != after.end() && !isCopy(backup->second))
      problems << a.folder << ": a backup with the backup off\n";
    if (temp != after.end() && !isCopy(temp->second))
      problems << a.folder << ": a temporary file after the run that completed\n";
  }
  return problems.str();
}

}  // namespace fault
