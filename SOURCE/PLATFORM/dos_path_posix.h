// DOS paths on a case-sensitive host: how a path such as "SUB\AREA1\SFFILES.BBS"
// finds sub/area1/sffiles.bbs. Private to the POSIX file services (and their tests).
#pragma once

#include <dirent.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos_file.h"

namespace dos::posix {

struct HostPath {
  OpenError error = OpenError::None;  // the path names nothing (the fields below are then empty)
  std::string path;                   // the host path to hand to the system
  std::string folder;                 // the host folder that holds the last name
  std::string name;                   // the last name as spelt on disk, or as given when missing
  bool exists = false;                // the last name was found
};

// Every name but the last must exist; the last may be missing (a name to create).
HostPath Resolve(std::string_view dosPath);

// Calls `visit` with the folder's descriptor and each entry but "." and "..";
// false when the folder cannot be opened or read to its end.
bool ForEachInFolder(const std::string& folder, const std::function<void(int dirFd, const dirent& entry)>& visit);

// The last name of a DOS path: [first, second) byte offsets, empty when it has none.
std::pair<size_t, size_t> LastName(std::string_view dosPath);

// Names of host folders, read once per run and kept current through our own
// creates, renames and deletes, so that thousands of areas cost no rescanning.
class FolderNames {
 public:
  static FolderNames& Instance();

  // The names in `folder` that match `name` without regard to the case of a to z.
  std::vector<std::string> Matches(const std::string& folder, std::string_view name);
  void Added(const std::string& folder, const std::string& name);
  void Removed(const std::string& folder, const std::string& name);
  // Takes a complete listing made elsewhere, when the folder is not read yet.
  void Offer(const std::string& folder, const std::vector<std::string>& names);
  // Forgets everything (tests, after changing files behind our back).
  void Reset() { folders_.clear(); }

 private:
  using Key = std::pair<uint64_t, uint64_t>;  // device and inode of the folder
  using Names = std::unordered_map<std::string, std::vector<std::string>>;  // folded -> on disk
  static bool KeyOf(const std::string& folder, Key& key);
  static void Insert(Names& names, const std::string& name);
  std::map<Key, Names> folders_;
};

}  // namespace dos::posix
