// File areas on disk for the fault and crash tests: a scratch folder, the
// areas of a configuration with their lists, and the judgement of what a run
// (failed, stopped or killed) left in each area.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "child.h"

namespace fault {

using Files = std::map<std::string, std::string>;  // path relative to the folder -> bytes

// A fresh folder below the system's temporary folder, removed with the object.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  void Put(const std::string& relative, const std::string& bytes) const;
  std::string Get(const std::string& relative) const;
  bool Has(const std::string& relative) const;
  // Every regular file below the folder.
  Files Snapshot() const;
  // Empties the folder and writes exactly these files.
  void Restore(const Files& files) const;

 private:
  std::filesystem::path dir_;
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
  std::optional<std::string> staleBackup;
  std::optional<std::string> staleTemp;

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

  // Classifies one area; `why` says what is wrong when the state is Lost.
  AreaState Classify(size_t area, const Files& after, std::string* why = nullptr) const;
  // Empty when every area of the folder holds a complete list, old or new, as
  // the order of the file operations allows after a run that ended so: areas
  // done, then at most one that was stopped (or killed), then untouched areas;
  // an area without a list must have a message that says where it is.
  // `killed`: the run was killed and printed nothing to go by.
  std::string Check(const Files& after, const ChildResult& result, bool killed = false) const;
};

// The files of a fixture as text for failure messages: names and sizes.
std::string Listing(const Files& files);

// After a run that was killed or stopped: runs `program` again until it
// completes, doing in between what an operator would when it stops at an area
// without a list (puts the new list, or else the old one, back under the list
// name). Then every area must hold the new list, the backup one of the two
// lists, and nothing else. Empty when all is well; `restores` counts the
// operator's repairs.
std::string RunAgainUntilComplete(const Scratch& scratch, const Judge& judge, const std::string& program,
                                  const std::vector<std::string>& args, int* restores = nullptr);

// The per-kind counts that the fault seam writes: name -> {asked, failed}.
std::map<std::string, std::pair<unsigned long, unsigned long>> ReadCounts(const std::filesystem::path& file);

}  // namespace fault
