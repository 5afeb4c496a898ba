// DOS names on a host that tells letter case apart: how "SUB\AREA1\SFFILES.BBS"
// finds sub/area1/sffiles.bbs. Private to the POSIX file system (and its tests).
#pragma once

#include <dirent.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "status.h"

namespace platform::posix {

// Calls `visit` with each entry of the folder open as `dirFd` but "." and "..";
// the descriptor itself stays open and where it was.
Status ForEachInFolder(int dirFd, const std::string& folderPath, const std::function<void(const dirent&)>& visit);

// The names of folders, read once and kept current through our own creates,
// renames and deletes, so that thousands of areas cost no rescanning. A
// folder changed by someone else since it was read is read again before a
// name is looked up in it. Safe to use from several threads.
class FolderNames {
 public:
  // The names in the folder that equal `name` without regard to the case of a to z.
  std::vector<std::string> Matches(int dirFd, const std::string& folderPath, std::string_view name);
  void Added(int dirFd, const std::string& name);
  void Removed(int dirFd, const std::string& name);
  // A complete listing made elsewhere.
  void Offer(int dirFd, const std::vector<std::string>& names);
  void Reset();

 private:
  using Key = std::pair<uint64_t, uint64_t>;  // device and inode of the folder
  struct Names {
    std::unordered_map<std::string, std::vector<std::string>> byFolded;  // folded -> as on disk
    int64_t mtimeNs = 0;  // the folder's, when it was read or last changed by us
  };
  static bool KeyOf(int dirFd, Key& key, int64_t& mtimeNs);
  static void Insert(Names& names, const std::string& name);
  std::mutex mutex_;
  std::map<Key, Names> folders_;
};

// One name of a folder, found by the DOS rules.
struct FoundName {
  Status status;        // NotFound or Ambiguous, or another failure of the lookup
  std::string onDisk;   // as spelt on disk; as given when it is not there
  bool exists = false;
};
FoundName FindName(FolderNames& names, int dirFd, const std::string& folderPath, std::string_view name);

// A name that may stand in a folder: not empty, no separator, no NUL, not "." or "..".
bool IsPlainName(std::string_view name);

// A DOS path walked from the current folder (or the root): every name but
// the last must be there.
struct WalkedPath {
  Status status;           // how the walk failed
  int folderFd = -1;       // the folder that holds the last name (the caller closes it); -1 on failure
  std::string folderPath;  // as spelt on disk
  FoundName last;          // the last name; for a path of no names (the root), "." found
};
WalkedPath WalkToLast(FolderNames& names, std::string_view dosPath);

// The absolute host path: names that exist as spelt on disk, the rest as given.
std::string HostPathOf(FolderNames& names, std::string_view dosPath);

}  // namespace platform::posix
