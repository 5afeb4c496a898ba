// A file system in memory that keeps every promise of the interface, with the
// same DOS name rules as the host's: the exact spelling first, then the one
// name equal without regard to the case of a to z. Hard links, unnamed files,
// folder locks and sharing modes work as on a Linux disk; each can be
// switched off to play a file system without them. Tests also act on it as
// another program would.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "file_system.h"

namespace testing_support {

class MemoryFileSystem final : public platform::FileSystem {
 public:
  struct Options {
    bool hardLinks = true;
    bool unnamedFiles = true;
    bool locks = true;
    bool coarseTimes = false;  // modification times in whole seconds, as FAT or small ext4 inodes keep them
  };
  MemoryFileSystem();
  explicit MemoryFileSystem(Options options);
  ~MemoryFileSystem() override;

  platform::Status OpenRead(const std::string& path, platform::Share share, std::unique_ptr<platform::File>& file) override;
  platform::Status OpenFolder(const std::string& path, std::unique_ptr<platform::Folder>& folder) override;
  std::string HostPath(const std::string& path) override;

  // For tests, paths in "/" or "\" from the root, exactly as spelt.
  void Put(const std::string& path, const std::string& bytes);  // folders made on the way
  std::optional<std::string> Get(const std::string& path) const;
  void MakeFolder(const std::string& path);
  void MakeLink(const std::string& path, const std::string& target);  // target relative to the link's folder
  void MakeOther(const std::string& path);                            // a pipe or a device
  void Remove(const std::string& path);                               // a name of any kind
  // Every name of a regular file (each hard link on its own) and its bytes.
  std::map<std::string, std::string> Files() const;
  // Whether two names are one file.
  bool SameFile(const std::string& a, const std::string& b) const;
  uint32_t ModeOf(const std::string& path) const;
  void SetMode(const std::string& path, uint32_t mode);

  // Another program's doings.
  bool HoldLock(const std::string& folder);  // false when it is held already
  void ReleaseLock(const std::string& folder);
  void Append(const std::string& path, const std::string& bytes);     // through the name, made if missing
  void Overwrite(const std::string& path, const std::string& bytes);  // the same file, new bytes
  void Advance(int64_t ns);                                           // the clock of modification times
  // A handle that another program keeps on a file: what it writes later goes
  // to that file, wherever its names went meanwhile.
  int HoldFile(const std::string& path);
  void AppendHeld(int handle, const std::string& bytes);
  void OverwriteHeld(int handle, const std::string& bytes);

  const Options& options() const { return options_; }

  struct Node;
  struct Guard;
  class MemFile;
  class MemFolder;

 private:
  std::shared_ptr<Node> Walk(const std::string& path, bool makeFolders, bool follow) const;
  std::shared_ptr<Node> NewNode(platform::NodeType type);
  int64_t Stamp();
  void Touch(Node& node);

  Options options_;
  mutable std::recursive_mutex mutex_;
  std::shared_ptr<Node> root_;
  std::vector<std::shared_ptr<Node>> held_;
  uint64_t nextInode_ = 100;
  int64_t clockNs_ = 1600000000LL * 1000000000LL + 123456789;
};

}  // namespace testing_support
