// File areas for the fault, race and crash tests: the areas of a
// configuration with their lists, and the judgement of what a run (failed,
// stopped or killed) left in each area. The files are a map, whether they
// stand on a disk or in a memory file system.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fault {

using Files = std::map<std::string, std::string>;  // path relative to the folder -> bytes

// How a run of a program ended.
struct Outcome {
  bool exited = true;  // by itself, with a status
  int status = 0;
  std::string output;    // standard output
  std::string describe;  // for failure messages, when it did not exit
};

// Where the areas stand, as an operator sees them.
class Disk {
 public:
  virtual ~Disk() = default;
  virtual Files Snapshot() const = 0;
  virtual void Move(const std::string& from, const std::string& to) = 0;
};

struct Area {
  std::string configLine;  // the area line of the configuration, without its line end
  std::string folder;      // on disk, relative to the scratch folder
  std::string dosDir;      // as the messages show it: upper case, with its backslash
  // The names as spelt on disk (lower case next to a list spelt in lower case).
  std::string listName = "SFFILES.BBS";
  std::string backupName = "SFFILES.TDL";
  std::string tempName = "00000001.TMP";
  std::string oldList;
  bool noList = false;  // the area has no list: LISTADD makes its first one
  std::optional<std::string> staleBackup;
  std::optional<std::string> staleTemp;
  // The area's other files (name in the folder -> bytes): a run must leave them as they are.
  Files others;

  std::string List() const { return folder + "/" + listName; }
  std::string Backup() const { return folder + "/" + backupName; }
  std::string Temp() const { return folder + "/" + tempName; }
  std::string DosBackup() const { return dosDir + "SFFILES.TDL"; }
  std::string DosTemp() const { return dosDir + "00000001.TMP"; }
  std::string DosList() const { return dosDir + "SFFILES.BBS"; }
};

struct Fixture {
  std::string configName = "BBS.CFG";
  std::string sortLine = "NAME";
  std::vector<Area> areas;

  std::string Config() const;
  Files Initial() const;  // the configuration and every area's files before a run
};

// Where one area stands after a run.
enum class AreaState {
  Untouched,       // every file as before the run
  Done,            // the new list in place (and with the backup on, the old one as backup)
  DoneOldUnderTemp,  // the new list in place, the old one (also) under the temporary name: a name
                     // the run could not tidy away after the exchange, and said
  OldInPlace,      // the old list still in place
  OldUnderBackup,  // no list; the old one under the backup name
  NewUnderTemp,    // no list; the new one under the temporary name
  BetweenRenames,  // no list; the old one under the backup name and the new one under the temporary name
  Lost,            // no complete list under any name, or a file that should not be there
};
const char* Name(AreaState state);

struct Judge {
  const Fixture& fixture;
  std::vector<std::string> newLists;  // per area, what a complete run writes
  bool backup = true;
  // Our own temporary file, or a stale backup or temporary file, may be left
  // over: a delete failed, or the run was killed.
  bool leftoversAllowed = false;
  // Another list that also counts as a complete new one of area `index`
  // (a program whose new list depends on what it could read); none: only newLists.
  std::function<bool(size_t index, const std::string& list)> alsoNew = nullptr;
  // The same for the old list (one that another program appended to meanwhile).
  std::function<bool(size_t index, const std::string& list)> alsoOld = nullptr;
  // The program leaves an area that it has nothing to write to as it is
  // (LISTADD): after the run that completes, a copy of a list may still
  // stand under the temporary or backup name that an interrupted run left.
  bool copiesMayStay = false;

  // Classifies one area; `why` says what is wrong when the state is Lost.
  AreaState Classify(size_t area, const Files& after, std::string* why = nullptr) const;
  // Whether `list` is area `index`'s new list, or its old one, as above.
  bool IsNew(size_t index, const std::string& list) const {
    return list == newLists[index] || (alsoNew && alsoNew(index, list));
  }
  bool IsOld(size_t index, const std::string& list) const {
    return list == fixture.areas[index].oldList || (alsoOld && alsoOld(index, list));
  }
  // Empty when every area of the folder holds a complete list, old or new, as
  // the order of the file operations allows after a run that ended so: areas
  // done, then at most one that was stopped (or killed), then untouched areas;
  // a copy that is not under the list's name must have a message that says
  // where it is. `killed`: the run was killed and printed nothing to go by.
  std::string Check(const Files& after, const Outcome& result, bool killed = false) const;
};

// The files of a fixture as text for failure messages: names and sizes.
std::string Listing(const Files& files);

// After a run that was killed or stopped: runs the program again (`rerun`)
// until it completes, doing in between what an operator would when it stops
// at an area without a list (puts the new list, or else the old one, back
// under the list name). Then every area must hold the new list, the backup
// one of the two lists, and nothing else. Empty when all is well; `restores`
// counts the operator's repairs.
std::string RunAgainUntilComplete(Disk& disk, const Judge& judge, const std::function<Outcome()>& rerun,
                                  int* restores = nullptr);

}  // namespace fault
