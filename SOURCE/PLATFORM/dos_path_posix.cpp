/*
 * Turns a DOS path into a host path by matching it name by name against what the disk holds.
 * Resolve tries each name as spelled and, only when that is missing, asks FolderNames for
 * spellings that differ in the case of a to z. FolderNames is one cache for the whole process,
 * filled for a folder by its first lookup or by a listing that a caller offers. After a successful
 * create, delete or rename the caller must report it through Added and Removed, or later lookups
 * go by the old names.
 */
#include "dos_path_posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dos::posix {
namespace {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// DOS folds only a to z; no locale may touch the other bytes.
std::string Fold(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return out;
}

// An empty prefix stays empty, so a relative path does not turn into one from the root.
std::string Join(const std::string& prefix, std::string_view name) {
  std::string out = prefix;
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// The views point into the caller's path and are valid only as long as it is.
std::vector<std::string_view> SplitNames(std::string_view path) {
  std::vector<std::string_view> names;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    size_t j = i;
    while (j < path.size() && !IsSeparator(path[j])) ++j;
    if (j > i) names.push_back(path.substr(i, j - i));
    i = j;
  }
  return names;
}

bool ReadFolder(const std::string& folder, std::vector<std::string>& names) {
  return ForEachInFolder(folder, [&names](int, const dirent& e) { names.emplace_back(e.d_name); });
}

HostPath Fail(OpenError error) {
  HostPath r;
  r.error = error;
  return r;
}

}  // namespace

// False when the folder cannot be opened or reading breaks off; visit may have seen some entries
// by then.
bool ForEachInFolder(const std::string& folder, const std::function<void(int dirFd, const dirent& entry)>& visit) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool ok = true;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared on each pass because visit may have left a value in it.
    errno = 0;
    const dirent* e = readdir(dir);
    if (!e) {
      ok = errno == 0;
      break;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    visit(dirfd(dir), *e);
  }
  closedir(dir);
  return ok;
}

FolderNames& FolderNames::Instance() {
  static FolderNames instance;
  return instance;
}

// Device and inode identify the folder itself, so "." and its full path share one entry.
bool FolderNames::KeyOf(const std::string& folder, Key& key) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return false;
  key = Key(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
  return true;
}

// list.txt and List.txt both go under LIST.TXT. A spelling is kept once, since a duplicate would
// make Resolve call a single file ambiguous.
void FolderNames::Insert(Names& names, const std::string& name) {
  std::vector<std::string>& same = names[Fold(name)];
  if (std::find(same.begin(), same.end(), name) == same.end()) same.push_back(name);
}

std::vector<std::string> FolderNames::Matches(const std::string& folder, std::string_view name) {
  Key key;
  if (!KeyOf(folder, key)) return {};
  auto it = folders_.find(key);
  if (it == folders_.end()) {
    // Read once; a folder that cannot be listed counts as holding no other spelling.
    std::vector<std::string> listed;
    ReadFolder(folder, listed);
    Names names;
    for (const std::string& n : listed) Insert(names, n);
    it = folders_.emplace(key, std::move(names)).first;
  }
  auto found = it->second.find(Fold(name));
  if (found == it->second.end()) return {};
  // A copy, so the caller may move from it without touching the cache.
  return found->second;
}

void FolderNames::Added(const std::string& folder, const std::string& name) {
  Key key;
  // A folder not held yet needs no update: its first lookup reads the new name from the disk.
  if (folders_.empty() || !KeyOf(folder, key)) return;
  auto it = folders_.find(key);
  if (it != folders_.end()) Insert(it->second, name);
}

void FolderNames::Removed(const std::string& folder, const std::string& name) {
  Key key;
  if (folders_.empty() || !KeyOf(folder, key)) return;
  auto it = folders_.find(key);
  if (it == folders_.end()) return;
  auto same = it->second.find(Fold(name));
  if (same == it->second.end()) return;
  std::vector<std::string>& v = same->second;
  v.erase(std::remove(v.begin(), v.end(), name), v.end());
  if (v.empty()) it->second.erase(same);
}

// Spares Matches a second read of a folder just listed; an entry already held is left alone.
void FolderNames::Offer(const std::string& folder, const std::vector<std::string>& names) {
  Key key;
  if (!KeyOf(folder, key) || folders_.count(key)) return;
  Names folded;
  for (const std::string& n : names) Insert(folded, n);
  folders_.emplace(key, std::move(folded));
}

// "A\B\" gives [2, 3), the B; a path of separators alone gives [0, 0).
std::pair<size_t, size_t> LastName(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && !IsSeparator(path[begin - 1])) --begin;
  return {begin, end};
}

HostPath Resolve(std::string_view dosPath) {
  // A drive letter means nothing here; a NUL byte cannot reach the system.
  if (dosPath.empty() || dosPath.find('\0') != std::string_view::npos) return Fail(OpenError::NotFound);
  if (dosPath.size() >= 2 && IsAsciiLetter(dosPath[0]) && dosPath[1] == ':') return Fail(OpenError::NotFound);

  std::string prefix = IsSeparator(dosPath[0]) ? "/" : "";
  const std::vector<std::string_view> names = SplitNames(dosPath);
  HostPath r;
  if (names.empty()) {  // the root itself
    r.path = r.folder = "/";
    r.exists = true;
    return r;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    const std::string_view name = names[i];
    const std::string folder = prefix.empty() ? "." : prefix;
    std::string chosen(name);
    bool found = true;
    if (name != "." && name != "..") {
      struct stat st;
      // lstat does not follow a link, so a link whose target is gone still counts as existing.
      if (lstat(Join(prefix, name).c_str(), &st) != 0) {  // the exact spelling first
        switch (errno) {
          case ENOENT:
            break;
          case EACCES:
            return Fail(OpenError::Denied);
          case ENOTDIR:
          case ENAMETOOLONG:
          case ELOOP:
            return Fail(OpenError::NotFound);
          default:
            return Fail(OpenError::Other);
        }
        std::vector<std::string> matches = FolderNames::Instance().Matches(folder, name);
        if (matches.size() > 1) return Fail(OpenError::Ambiguous);
        if (matches.size() == 1) {
          chosen = std::move(matches[0]);
        } else {
          found = false;  // a new name keeps the spelling it was given
        }
      }
    }
    // Only the last name may be missing, which is how CreateNew gets the path of a file to be
    // made.
    if (!found && !last) return Fail(OpenError::NotFound);
    if (last) {
      r.folder = folder;
      r.name = chosen;
      r.exists = found;
    }
    // The next name is looked up under the spelling found: with DATA on disk, "\data\new.txt" goes
    // from "/" to "/DATA" to "/DATA/new.txt".
    prefix = Join(prefix, chosen);
  }
  r.path = prefix;
  return r;
}

}  // namespace dos::posix
