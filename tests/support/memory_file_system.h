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
    bool exchange = true;      // two names swapped at once
    bool marks = true;         // numbers kept with a file (extended attributes)
    bool leases = true;        // tells whether another program holds a file open for writing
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
  std::pair<uint32_t, uint32_t> OwnerOf(const std::string& path) const;  // uid, gid
  void SetOwner(const std::string& path, uint32_t uid, uint32_t gid);

  // Another program's doings.
  bool HoldLock(const std::string& folder);  // false when it is held already
  void Append(const std::string& path, const std::string& bytes);     // through the name, made if missing
  void Overwrite(const std::string& path, const std::string& bytes);  // the same file, new bytes
  void Advance(int64_t ns);                                           // the clock of modification times
  void TouchTime(const std::string& path);  // a new modification time, the bytes as they are
  // A handle that another program keeps on a file: what it writes later goes
  // to that file, wherever its names went meanwhile. Held for writing, it
  // keeps a lease from being granted until it is released.
  int HoldFile(const std::string& path, bool forWriting = true);
  void AppendHeld(int handle, const std::string& bytes);
  void OverwriteHeld(int handle, const std::string& bytes);
  void ReleaseHeld(int handle);
  // Another program's rename of a new file over `path` (made with `bytes`).
  void RenameOver(const std::string& path, const std::string& bytes);
  // The marks of a file by path, and one set as another program (or an
  // earlier run) left it.
  std::map<std::string, uint64_t> MarksOf(const std::string& path) const;
  void SetMark(const std::string& path, const std::string& key, uint64_t value);

  // What a power cut would leave: the bytes each file last made durable,
  // under the names (and with the marks) last made durable, plus the first
  // `k` of the changes of names and marks not made durable yet, for every k
  // from 0 to all of them. Everything done through the test's own calls
  // above counts as made durable at once (another program that synced).
  struct Image {
    std::map<std::string, std::string> files;                       // as Files()
    std::map<std::string, std::map<std::string, uint64_t>> marks;  // path -> key -> value
    std::map<std::string, uint64_t> inodes;                         // path -> file: hard links share one
    bool operator==(const Image&) const = default;
  };
  std::vector<Image> DurableImages() const;
  // The first of them: what is durable, none of those changes kept.
  Image DurableImage() const;
  // The live state, with its marks: what the run left, as an image.
  Image LiveImage() const;
  // Empties it and makes exactly this (every file durable, names synced).
  void RestoreImage(const Image& image);
  // As if every file and folder had been synced now.
  void MakeAllDurable();

  struct Node;
  struct Guard;
  class MemFile;
  class MemFolder;

 private:
  std::shared_ptr<Node> Walk(const std::string& path, bool makeFolders, bool follow) const;
  std::shared_ptr<Node> NewNode(platform::NodeType type);
  int64_t Stamp();
  void Touch(Node& node);
  // A change of a folder's names or of a file's marks through the programs'
  // calls, kept until its folder's or file's sync; null removes the name.
  using Names = std::vector<std::pair<std::string, std::shared_ptr<Node>>>;
  void SetNames(const std::shared_ptr<Node>& folder, Names names);  // at once: a cut keeps all or none
  void SetName(const std::shared_ptr<Node>& folder, const std::string& name, std::shared_ptr<Node> node) {
    SetNames(folder, {{name, std::move(node)}});
  }
  void SetMarkOf(const std::shared_ptr<Node>& file, const std::string& key, uint64_t value);
  void SyncFolder(const std::shared_ptr<Node>& folder);
  void SyncFile(const std::shared_ptr<Node>& file);
  // The test's own: made durable at once.
  void SetNameDurably(Node& folder, const std::string& name, std::shared_ptr<Node> node);
  using NameOverlay = std::map<const Node*, std::map<std::string, std::shared_ptr<Node>>>;
  using MarkOverlay = std::map<const Node*, std::map<std::string, uint64_t>>;
  void Collect(const Node& folder, bool durable, const std::string& prefix, Image& image, const NameOverlay* names,
               const MarkOverlay* marks) const;
  struct Change {
    std::shared_ptr<Node> folder;  // a change of names ...
    Names names;
    std::shared_ptr<Node> marked;  // ... or a mark's
    std::string key;
    uint64_t value = 0;
    bool synced = false;
  };
  std::vector<Change> changes_;

  Options options_;
  mutable std::recursive_mutex mutex_;
  std::shared_ptr<Node> root_;
  std::vector<std::shared_ptr<Node>> held_;
  std::vector<bool> heldForWriting_;
  uint64_t nextInode_ = 100;
  int64_t clockNs_ = 1600000000LL * 1000000000LL + 123456789;
};

}  // namespace testing_support
