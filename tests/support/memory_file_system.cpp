/*
 * Keeps a tree of nodes in memory and serves it to the program under test as a file system that
 * can lose power. Each node holds its live state beside the state of its last sync. The program
 * works through folder and file handles, which look names up by the DOS rules, change the live
 * state and log changes of names and marks; a sync copies live to durable and flags the logged
 * changes. The images of a crash are built from the durable state plus the changes not yet synced.
 * Calls that tests make directly change both states at once and log nothing.
 */
#include "memory_file_system.h"

#include <algorithm>

#include "allocation_faults.h"
#include "dos_name.h"

namespace testing_support {

using platform::Failure;
using platform::NodeType;
using platform::Status;

// A node does not know its own name: names live in the `children` of the folder. Two names holding
// the same node are hard links, and an open handle keeps a node and its bytes in being after the
// last name is gone.
struct MemoryFileSystem::Node {
  NodeType type = NodeType::File;
  std::string data;                                        // a file's bytes
  std::string durableData;                                 // ... as its last sync left them
  std::map<std::string, std::shared_ptr<Node>> children;  // a folder's names, as spelt
  std::map<std::string, std::shared_ptr<Node>> durableChildren;  // ... as its last sync left them
  std::map<std::string, uint64_t> marks, durableMarks;
  std::string target;                                      // a link's
  uint64_t inode = 0;
  int64_t mtimeNs = 0;
  uint32_t mode = 0644, uid = 1000, gid = 1000;
  // Count the open handles by the sharing they asked for; OpenNode and OpenAppend refuse an open
  // by them. Files held through HoldFile count in `writers` but not here, so they do not block an
  // open.
  int exclusiveOpens = 0, sharedOpens = 0;
  int writers = 0;  // handles open for writing, ours or another program's
  bool locked = false;
};

namespace {

using Node = MemoryFileSystem::Node;

Status Err(Failure failure, const std::string& path, const std::string& reason) {
  return Status(failure, 0, path, reason);
}

// The root needs its own case: "/" and "A" give "/A", not "//A".
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == "/") return "/" + name;
  return folder + "/" + name;
}

// Both separators are refused, so a name given to a folder handle cannot lead out of that folder
// or into one below it.
bool IsPlain(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

// The lookup succeeded exactly when `node` is set; otherwise `failure` and `reason` say why not.
// `onDisk` is filled in either way, because callers build their messages from it and, when the
// name is free, create the new entry under it.
struct Found {
  Failure failure = Failure::None;
  std::string onDisk;  // as spelt on disk, or as given when missing
  std::shared_ptr<Node> node;
  std::string reason;
};

// The DOS rules: the exact spelling first, else the one equal name.
Found FindIn(const Node& folder, std::string_view name) {
  Found f;
  f.onDisk = std::string(name);
  if (!IsPlain(name)) {
    f.failure = Failure::NotFound;
    f.reason = "not a name of one file";
    return f;
  }
  // With "A.txt" and "a.txt" both on disk, "a.txt" is found here at once, while "A.TXT" goes on to
  // the loop below, matches both and is reported as ambiguous.
  auto exact = folder.children.find(f.onDisk);
  if (exact != folder.children.end()) {
    f.node = exact->second;
    return f;
  }
  // All matches are gathered instead of stopping at the second, because the reason lists every
  // one, as in ": A.txt, a.txt".
  std::vector<std::string> matches;
  for (const auto& [n, node] : folder.children)
    if (platform::EqualIgnoringCaseAZ(n, name)) matches.push_back(n);
  if (matches.size() == 1) {
    f.onDisk = matches[0];
    f.node = folder.children.at(matches[0]);
    return f;
  }
  if (matches.empty()) {
    f.failure = Failure::NotFound;
    f.reason = "No such file or directory";
    return f;
  }
  f.failure = Failure::Ambiguous;
  f.reason = platform::reason::kAmbiguous;
  for (size_t i = 0; i < matches.size(); ++i) f.reason += (i ? ", " : ": ") + matches[i];
  return f;
}

}  // namespace

// Every call of the memory file system: one at a time, and no allocation of
// its own counted against the program under test.
struct MemoryFileSystem::Guard {
  // The mutex is recursive because calls nest while it is held: OpenRead calls HostPath, and
  // Append may call Put. The members are destroyed in reverse order, so the pause ends before the
  // lock is let go.
  explicit Guard(MemoryFileSystem& fs) : hold(fs.mutex_) {}
  std::lock_guard<std::recursive_mutex> hold;
  AllocationFaults::Pause pause;
};

// An open handle on one node. Whether it reads or writes is settled when it is opened, and the
// other kind of call then fails. It holds the node and not the name, so it goes on working on the
// same bytes after a rename, replace or delete.
class MemoryFileSystem::MemFile final : public platform::File {
 public:
  // Changes the counts of the node without taking the lock, so the caller must hold it; the places
  // that build a MemFile all do.
  MemFile(MemoryFileSystem& fs, std::shared_ptr<Node> node, std::string path, bool writing, platform::Share share)
      : fs_(fs), node_(std::move(node)), path_(std::move(path)), writing_(writing), share_(share) {
    (share_ == platform::Share::DenyReadWrite ? node_->exclusiveOpens : node_->sharedOpens)++;
    if (writing_) ++node_->writers;
  }
  ~MemFile() override { Close(); }

  // Goes on from where the last Read ended. At the end of the file it succeeds with `got` 0, so a
  // short or empty count is how a reader learns of the end.
  Status Read(uint8_t* data, size_t n, size_t& got) override {
    Guard g(fs_);
    got = 0;
    if (!open_ || writing_) return Err(Failure::Other, path_, "Bad file descriptor");
    got = Copy(position_, data, n);
    position_ += got;
    return Status();
  }
  Status ReadAt(uint64_t offset, uint8_t* data, size_t n, size_t& got) override {
    Guard g(fs_);
    got = 0;
    if (!open_ || writing_) return Err(Failure::Other, path_, "Bad file descriptor");
    // Leaves `position_` alone, so calls of ReadAt may be mixed with a run of Read calls.
    got = Copy(offset, data, n);
    return Status();
  }
  Status Write(const uint8_t* data, size_t n) override {
    Guard g(fs_);
    if (!open_ || !writing_) return Err(Failure::Other, path_, "Bad file descriptor");
    std::string& d = node_->data;
    // The file can be shorter than the position if another program overwrote it with fewer bytes
    // since the last write; the gap is filled with zero bytes, as on a real file system.
    if (d.size() < position_) d.resize(position_, '\0');
    // Replaces what lies under the new bytes and lets the rest extend the file. With 10 bytes,
    // position 8 and n 5, 2 bytes are replaced by 5 and the size becomes 13.
    d.replace(static_cast<size_t>(position_), std::min<size_t>(n, d.size() - position_),
              reinterpret_cast<const char*>(data), n);
    position_ += n;
    fs_.Touch(*node_);
    return Status();
  }
  Status Append(const uint8_t* data, size_t n) override {
    Guard g(fs_);
    if (!open_ || !writing_) return Err(Failure::Other, path_, "Bad file descriptor");
    // Adds at the end as it is now, not at `position_`, so bytes that another program appended
    // meanwhile are kept. The position then moves to the new end, where a following Write would go
    // on.
    node_->data.append(reinterpret_cast<const char*>(data), n);
    position_ = node_->data.size();
    fs_.Touch(*node_);
    return Status();
  }
  // Makes the bytes and marks durable but not the name: a new file whose folder has not been
  // synced can still be missing after a crash.
  Status Sync() override {
    Guard g(fs_);
    if (!open_) return Err(Failure::Other, path_, "Bad file descriptor");
    fs_.SyncFile(node_);
    return Status();
  }
  Status Close() override {
    Guard g(fs_);
    // A second Close does nothing, so the destructor can call it after an explicit one without
    // counting the node's handles down twice.
    if (!open_) return Status();
    open_ = false;
    (share_ == platform::Share::DenyReadWrite ? node_->exclusiveOpens : node_->sharedOpens)--;
    if (writing_) --node_->writers;
    return Status();
  }
  Status Info(platform::FileInfo& info) override {
    Guard g(fs_);
    if (!open_) return Err(Failure::Other, path_, "Bad file descriptor");
    info = InfoOf(*node_);
    return Status();
  }
  Status TakeOwnerAndMode(const platform::FileInfo& from) override {
    Guard g(fs_);
    if (!open_) return Err(Failure::Other, path_, "Bad file descriptor");
    // Keeps the nine permission bits only. Mode and owner take effect at once and are not part of
    // an image, so files recreated by RestoreImage have the defaults again.
    node_->mode = from.mode & 0777;
    node_->uid = from.uid;
    node_->gid = from.gid;
    return Status();
  }
  Status GetMark(std::string_view key, uint64_t& value) override {
    Guard g(fs_);
    value = 0;
    if (!open_) return Err(Failure::Other, path_, "Bad file descriptor");
    // Two failures are kept apart: Unsupported when marks are switched off altogether, NotFound
    // when this file merely lacks the key. `value` is 0 in both cases.
    if (!fs_.options_.marks) return Err(Failure::Unsupported, path_, platform::reason::kNoMarks);
    auto it = node_->marks.find(std::string(key));
    if (it == node_->marks.end()) return Err(Failure::NotFound, path_, "No data available");
    value = it->second;
    return Status();
  }
  Status SetMark(std::string_view key, uint64_t value) override {
    Guard g(fs_);
    if (!open_) return Err(Failure::Other, path_, "Bad file descriptor");
    if (!fs_.options_.marks) return Err(Failure::Unsupported, path_, platform::reason::kNoMarks);
    // Goes through the change log, so until the file is synced a crash may come before or after
    // this mark.
    fs_.SetMarkOf(node_, std::string(key), value);
    return Status();
  }
  const std::string& path() const override { return path_; }

  // Every node reports the same device, so the inode number is what tells two files apart. The
  // size is that of `data`, which stays empty for folders and links.
  static platform::FileInfo InfoOf(const Node& n) {
    platform::FileInfo info;
    info.type = n.type;
    info.device = 7;
    info.inode = n.inode;
    info.size = n.data.size();
    info.mtimeNs = n.mtimeNs;
    info.mode = n.mode;
    info.uid = n.uid;
    info.gid = n.gid;
    return info;
  }

  const std::shared_ptr<Node>& node() const { return node_; }
  // Called by GiveName, so that later messages of the handle show the new name. Rename and Replace
  // do not update handles already open, which go on showing the path they were opened by.
  void Named(std::string path) { path_ = std::move(path); }

 private:
  size_t Copy(uint64_t at, uint8_t* data, size_t n) const {
    const std::string& d = node_->data;
    // Must come before the subtraction below, which would wrap round for an offset past the end.
    // With 10 bytes, reading 5 at offset 8 gives 2, and at offset 12 gives 0.
    if (at >= d.size()) return 0;
    const size_t k = std::min<size_t>(n, d.size() - at);
    std::copy_n(d.data() + at, k, data);
    return k;
  }

  MemoryFileSystem& fs_;
  std::shared_ptr<Node> node_;
  std::string path_;
  bool writing_;
  platform::Share share_;
  uint64_t position_ = 0;
  bool open_ = true;
};

// A handle on one folder node; its calls take a single name and look it up afresh each time with
// FindIn. `path_` is fixed at opening and serves the messages and the relative links, not the
// lookups.
class MemoryFileSystem::MemFolder final : public platform::Folder {
 public:
  MemFolder(MemoryFileSystem& fs, std::shared_ptr<Node> node, std::string path)
      : fs_(fs), node_(std::move(node)), path_(std::move(path)) {}
  ~MemFolder() override {
    Guard g(fs_);
    // Only the handle that took the lock frees it. Closing another handle on the same folder, or
    // one whose Lock was refused, leaves it in place.
    if (holdsLock_) node_->locked = false;
  }

  const std::string& path() const override { return path_; }

  Status Info(platform::FileInfo& info) override {
    Guard g(fs_);
    info = MemFile::InfoOf(*node_);
    return Status();
  }

  Status Lock() override {
    Guard g(fs_);
    if (!fs_.options_.locks) return Err(Failure::Unsupported, path_, platform::reason::kNoLocks);
    // Asking again through the same handle succeeds. A second handle on the same folder gets Busy,
    // even inside one program, since the lock belongs to the handle.
    if (holdsLock_) return Status();
    if (node_->locked) return Err(Failure::Busy, path_, platform::reason::kLocked);
    node_->locked = holdsLock_ = true;
    return Status();
  }

  Status Find(std::string_view name, std::string& onDisk) override {
    Guard g(fs_);
    const Found f = FindIn(*node_, name);
    // Set on failure too, where it is the name as given.
    onDisk = f.onDisk;
    return f.node ? Status() : Err(f.failure, Shown(f.onDisk), f.reason);
  }

  Status Stat(std::string_view name, bool follow, platform::FileInfo& info) override {
    Guard g(fs_);
    const Found f = FindIn(*node_, name);
    if (!f.node) return Err(f.failure, Shown(f.onDisk), f.reason);
    std::shared_ptr<Node> n = f.node;
    // Without `follow` the caller gets the information of the link itself. With it, a link whose
    // target is missing counts as not found, under the name of the link and not of the target.
    if (follow && n->type == NodeType::Link) {
      n = fs_.Walk(Target(*n), false, true);
      if (!n) return Err(Failure::NotFound, Shown(f.onDisk), "No such file or directory");
    }
    info = MemFile::InfoOf(*n);
    return Status();
  }

  Status List(std::vector<platform::DirEntry>& entries) override {
    Guard g(fs_);
    entries.clear();
    // The map is sorted by the bytes of the names, so the order is the same on every run and
    // capitals come before small letters.
    for (const auto& [name, n] : node_->children) {
      platform::DirEntry e;
      e.name = name;
      e.type = n->type;
      if (n->type == NodeType::Link) {
        const std::shared_ptr<Node> t = fs_.Walk(Target(*n), false, true);
        // A link that leads nowhere is still listed, with Missing as the type of its target.
        e.target = t ? t->type : NodeType::Missing;
      }
      entries.push_back(std::move(e));
    }
    return Status();
  }

  Status OpenRead(std::string_view name, platform::Share share, std::unique_ptr<platform::File>& file) override {
    Guard g(fs_);
    file.reset();
    const Found f = FindIn(*node_, name);
    if (!f.node) return Err(f.failure, Shown(f.onDisk), f.reason);
    // A link is refused here even when its target is a plain file, unlike
    // MemoryFileSystem::OpenRead, which follows it.
    if (f.node->type == NodeType::Link) return Err(Failure::IsLink, Shown(f.onDisk), platform::reason::kIsLink);
    return OpenNode(fs_, f.node, Shown(f.onDisk), share, file);
  }

  Status OpenAppend(std::string_view name, platform::Share share, std::unique_ptr<platform::File>& file) override {
    Guard g(fs_);
    file.reset();
    const Found f = FindIn(*node_, name);
    if (!f.node) return Err(f.failure, Shown(f.onDisk), f.reason);
    if (f.node->type == NodeType::Link) return Err(Failure::IsLink, Shown(f.onDisk), platform::reason::kIsLink);
    if (f.node->type != NodeType::File) return Err(Failure::NotAFile, Shown(f.onDisk), platform::reason::kNotAFile);
    if (f.node->exclusiveOpens > 0) return Err(Failure::Busy, Shown(f.onDisk), platform::reason::kHeldOpen);
    // The handle starts at position 0: Append adds at the end, but a first Write would replace
    // bytes from the start of the file.
    file = std::make_unique<MemFile>(fs_, f.node, Shown(f.onDisk), true, share);
    return Status();
  }

  Status CreateNew(std::string_view name, platform::Share share, std::unique_ptr<platform::File>& file) override {
    Guard g(fs_);
    file.reset();
    const Found f = FindIn(*node_, name);
    // The lookup ignores case, so "A.TXT" cannot be created while "a.txt" is there.
    if (f.node) return Err(Failure::Exists, Shown(f.onDisk), "File exists");
    if (f.failure != Failure::NotFound) return Err(f.failure, Shown(f.onDisk), f.reason);
    auto n = fs_.NewNode(NodeType::File);
    fs_.SetName(node_, f.onDisk, n);
    file = std::make_unique<MemFile>(fs_, n, Shown(f.onDisk), true, share);
    return Status();
  }

  Status CreateUnnamed(std::unique_ptr<platform::File>& file) override {
    Guard g(fs_);
    file.reset();
    if (!fs_.options_.unnamedFiles) return Err(Failure::Unsupported, path_, "Operation not supported");
    // The node is in no folder: the handle alone holds it, and it vanishes with the handle unless
    // GiveName puts it in one. Since it is opened with DenyReadWrite, others cannot open it after
    // the naming either, until the handle is closed.
    file = std::make_unique<MemFile>(fs_, fs_.NewNode(NodeType::File), path_ + " (unnamed file)", true,
                                     platform::Share::DenyReadWrite);
    return Status();
  }

  Status GiveName(platform::File& unnamed, std::string_view name) override {
    Guard g(fs_);
    const Found f = FindIn(*node_, name);
    if (f.node) return Err(Failure::Exists, Shown(f.onDisk), "File exists");
    if (f.failure != Failure::NotFound) return Err(f.failure, Shown(f.onDisk), f.reason);
    // The file must be one of this file system's own; for any other class the cast throws
    // std::bad_cast.
    auto& file = dynamic_cast<MemFile&>(unnamed);
    fs_.SetName(node_, f.onDisk, file.node());
    file.Named(Shown(f.onDisk));
    return Status();
  }

  Status Rename(std::string_view from, std::string_view to) override {
    Guard g(fs_);
    const Found source = FindIn(*node_, from);
    if (!source.node) return Err(source.failure, Shown(source.onDisk), source.reason);
    const Found target = FindIn(*node_, to);
    // The source itself can be what is found here: renaming "a.txt" to "A.TXT" matches "a.txt" and
    // fails with Exists.
    if (target.node) return Err(Failure::Exists, Shown(target.onDisk), "File exists");
    if (target.failure != Failure::NotFound) return Err(target.failure, Shown(target.onDisk), target.reason);
    // Both halves go into one logged change, so no crash image shows the file under both names or
    // under neither.
    fs_.SetNames(node_, {{source.onDisk, nullptr}, {target.onDisk, source.node}});
    return Status();
  }

  // Like Rename, but an existing target gives way. The target keeps its spelling on disk, and
  // handles open on the old file keep reading the old bytes, because its node is dropped from the
  // folder and not overwritten.
  Status Replace(std::string_view from, std::string_view to) override {
    Guard g(fs_);
    const Found source = FindIn(*node_, from);
    if (!source.node) return Err(source.failure, Shown(source.onDisk), source.reason);
    const Found target = FindIn(*node_, to);
    if (!target.node && target.failure != Failure::NotFound)
      return Err(target.failure, Shown(target.onDisk), target.reason);
    if (target.node && target.node->type == NodeType::Folder)
      return Err(Failure::NotAFile, Shown(target.onDisk), "Is a directory");
    // Two spellings can lead to one entry, such as "a.txt" and "A.TXT". There is nothing to move
    // then, so nothing is logged and the spelling stays.
    if (source.onDisk == target.onDisk) return Status();
    fs_.SetNames(node_, {{source.onDisk, nullptr}, {target.onDisk, source.node}});
    return Status();
  }

  Status Exchange(std::string_view a, std::string_view b) override {
    Guard g(fs_);
    const Found first = FindIn(*node_, a);
    if (!first.node) return Err(first.failure, Shown(first.onDisk), first.reason);
    const Found second = FindIn(*node_, b);
    if (!second.node) return Err(second.failure, Shown(second.onDisk), second.reason);
    // Checked after both lookups, so a missing name is reported as such even where exchanging is
    // not supported.
    if (!fs_.options_.exchange)
      return Err(Failure::Unsupported, Shown(first.onDisk), platform::reason::kNoExchange);
    // One logged change swaps both names, so a crash leaves either the old pair or the new one.
    // Open handles stay with their nodes and so follow the file, not the name.
    fs_.SetNames(node_, {{first.onDisk, second.node}, {second.onDisk, first.node}});
    return Status();
  }

  Status Link(std::string_view existing, std::string_view name) override {
    Guard g(fs_);
    const Found source = FindIn(*node_, existing);
    if (!source.node) return Err(source.failure, Shown(source.onDisk), source.reason);
    const Found target = FindIn(*node_, name);
    if (target.node) return Err(Failure::Exists, Shown(target.onDisk), "File exists");
    if (target.failure != Failure::NotFound) return Err(target.failure, Shown(target.onDisk), target.reason);
    if (!fs_.options_.hardLinks) return Err(Failure::Unsupported, Shown(target.onDisk), platform::reason::kNoLinks);
    if (source.node->type != NodeType::File) return Err(Failure::Denied, Shown(source.onDisk), "Operation not permitted");
    // The new name gets the same node, not a copy: a write through one name shows under the other,
    // and both report one inode number.
    fs_.SetName(node_, target.onDisk, source.node);
    return Status();
  }

  Status Delete(std::string_view name) override {
    Guard g(fs_);
    const Found f = FindIn(*node_, name);
    if (!f.node) return Err(f.failure, Shown(f.onDisk), f.reason);
    if (f.node->type == NodeType::Folder) return Err(Failure::NotAFile, Shown(f.onDisk), "Is a directory");
    // Takes away the name alone. The bytes live on while a hard link, an open handle or the
    // durable names of the folder still hold the node. A link is removed itself, its target left
    // alone.
    fs_.SetName(node_, f.onDisk, nullptr);
    return Status();
  }

  Status WrittenByAnother(std::string_view name, bool& written) override {
    Guard g(fs_);
    written = false;
    const Found f = FindIn(*node_, name);
    if (!f.node) return Err(f.failure, Shown(f.onDisk), f.reason);
    if (!fs_.options_.leases) return Err(Failure::Unsupported, Shown(f.onDisk), platform::reason::kNoLeases);
    // Counts every handle open for writing, the caller's own included, so a program has to close
    // its own writing handle before the answer tells it about others.
    written = f.node->writers > 0;
    return Status();
  }

  Status DeleteUnlessWritten(std::string_view name) override {
    {
      Guard g(fs_);
      const Found f = FindIn(*node_, name);
      // A missing name passes this test and is reported by Delete. With leases off, the writers
      // are not looked at and the file is deleted regardless.
      if (f.node && fs_.options_.leases && f.node->type == NodeType::File && f.node->writers > 0)
        return Err(Failure::Busy, Shown(f.onDisk), platform::reason::kHeldForWriting);
    }
    return Delete(name);
  }

  Status Sync() override {
    Guard g(fs_);
    // Makes the names in this folder durable, not the contents of its files and not the names in
    // folders below it.
    fs_.SyncFolder(node_);
    return Status();
  }

  static Status OpenNode(MemoryFileSystem& fs, const std::shared_ptr<Node>& n, const std::string& shown,
                         platform::Share share, std::unique_ptr<platform::File>& file) {
    if (n->type != NodeType::File)
      return Err(Failure::NotAFile, shown, n->type == NodeType::Folder ? "a folder, not a file" : platform::reason::kNotAFile);
    // DenyReadWrite needs the file to itself; any other sharing only needs that nobody holds it
    // so. Two shared readers get along, while a third asking for DenyReadWrite is Busy until both
    // have closed.
    const bool conflict = share == platform::Share::DenyReadWrite ? (n->exclusiveOpens > 0 || n->sharedOpens > 0)
                                                              : n->exclusiveOpens > 0;
    if (conflict) return Err(Failure::Busy, shown, platform::reason::kHeldOpen);
    file = std::make_unique<MemFile>(fs, n, shown, false, share);
    return Status();
  }

 private:
  std::string Shown(const std::string& name) const { return Join(path_, name); }
  // A link's target as a path from the root.
  std::string Target(const Node& link) const {
    // Either slash at the start means a path from the root. Otherwise the target starts from this
    // folder: in "/B", the target "C/X" becomes "/B/C/X".
    if (!link.target.empty() && (link.target[0] == '/' || link.target[0] == '\\')) return link.target;
    return Join(path_, link.target);
  }

  MemoryFileSystem& fs_;
  std::shared_ptr<Node> node_;
  std::string path_;
  bool holdsLock_ = false;
};

MemoryFileSystem::MemoryFileSystem() : MemoryFileSystem(Options{}) {}

MemoryFileSystem::MemoryFileSystem(Options options) : options_(options), root_(std::make_shared<Node>()) {
  root_->type = NodeType::Folder;
  root_->inode = nextInode_++;
}

MemoryFileSystem::~MemoryFileSystem() = default;

int64_t MemoryFileSystem::Stamp() {
  // Each stamp moves the clock on by 1000 ns, so successive changes get different times. With
  // `coarseTimes` the result is cut to whole seconds: 2500001000 gives 2000000000, and changes
  // close together may share a time, as on file systems with coarse stamps.
  clockNs_ += 1000;
  return options_.coarseTimes ? clockNs_ / 1000000000 * 1000000000 : clockNs_;
}

void MemoryFileSystem::Touch(Node& node) { node.mtimeNs = Stamp(); }

std::shared_ptr<Node> MemoryFileSystem::NewNode(NodeType type) {
  auto n = std::make_shared<Node>();
  n->type = type;
  // Numbers count up and are not handed out again, so a file put in place of another can be told
  // from it even when the bytes and times agree.
  n->inode = nextInode_++;
  n->mtimeNs = Stamp();
  return n;
}

// Follows the names of `path` from the root; links on the way are followed,
// the last one too when `follow`. Null when a name is not there.
std::shared_ptr<Node> MemoryFileSystem::Walk(const std::string& path, bool makeFolders, bool follow) const {
  std::shared_ptr<Node> at = root_;
  std::vector<std::string> trail;  // the folders walked, for ".." and relative links
  // Starts with the root, so it is one longer than `trail` throughout; the two grow and shrink
  // together.
  std::vector<std::shared_ptr<Node>> stack{root_};
  const std::vector<std::string_view> names = platform::SplitNames(path);
  int hops = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    if (name == ".") continue;
    if (name == "..") {
      // At the root ".." stays at the root. Below a link it returns to the folder in which the
      // link stands, not to the parent of the link's target.
      if (stack.size() > 1) {
        stack.pop_back();
        trail.pop_back();
      }
      at = stack.back();
      continue;
    }
    if (at->type != NodeType::Folder) return nullptr;
    Found f = FindIn(*at, name);
    if (!f.node) {
      // A folder is made only for a name that is missing. An ambiguous one ends the walk with null
      // even when `makeFolders` is set.
      if (!makeFolders || f.failure != Failure::NotFound) return nullptr;
      // Walk is const for the sake of the queries. The casts are reached only with `makeFolders`,
      // which only the non-const calls pass, and the folders made are durable at once because they
      // belong to a test's set-up.
      auto made = const_cast<MemoryFileSystem*>(this)->NewNode(NodeType::Folder);
      const_cast<MemoryFileSystem*>(this)->SetNameDurably(*at, f.onDisk, made);
      f.node = made;
    }
    std::shared_ptr<Node> next = f.node;
    const bool last = i + 1 == names.size();
    while (next->type == NodeType::Link && (!last || follow)) {
      if (++hops > 16) return nullptr;
      // A relative target starts from the folder holding the link, whose path is rebuilt from
      // `trail`: after "/A/B", the target "C/X" is walked as "/A/B/C/X".
      std::string base = "/";
      for (const std::string& t : trail) base += t + "/";
      next = Walk(next->target[0] == '/' ? next->target : base + next->target, false, true);
      if (!next) return nullptr;
    }
    // Records the name of the link and not that of its target; a path built from it later passes
    // through the link again and ends in the same place.
    trail.push_back(f.onDisk);
    stack.push_back(next);
    at = next;
  }
  return at;
}

platform::Status MemoryFileSystem::OpenRead(const std::string& path, platform::Share share, std::unique_ptr<platform::File>& file) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  file.reset();
  const std::string shown = HostPath(path);
  if (path.size() >= 2 && path[1] == ':') return Err(Failure::NotFound, path, "a drive letter has no meaning here");
  const std::vector<std::string_view> names = platform::SplitNames(path);
  if (names.empty()) return Err(Failure::NotAFile, shown, "a folder, not a file");
  std::string folder;
  // Joins all names but the last: "/A/B/X.TXT" gives "/A/B". For "X.TXT" alone it stays empty, and
  // Walk then returns the root.
  for (size_t i = 0; i + 1 < names.size(); ++i) folder += "/" + std::string(names[i]);
  const std::shared_ptr<Node> parent = Walk(folder, false, true);
  if (!parent || parent->type != NodeType::Folder) return Err(Failure::NotFound, shown, platform::reason::kNoFolder);
  // The last name is looked up on its own because Walk answers every failure with null, while
  // FindIn tells an ambiguous name from a missing one and gives the reason.
  const Found f = FindIn(*parent, names.back());
  if (!f.node) return Err(f.failure, shown, f.reason);
  const std::shared_ptr<Node> n = Walk(folder + "/" + f.onDisk, false, true);  // a configuration file may be a link
  if (!n) return Err(Failure::NotFound, shown, "No such file or directory");
  return MemFolder::OpenNode(*this, n, shown, share, file);
}

platform::Status MemoryFileSystem::OpenFolder(const std::string& path, std::unique_ptr<platform::Folder>& folder) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  folder.reset();
  const std::string shown = HostPath(path);
  if (path.size() >= 2 && path[1] == ':') return Err(Failure::NotFound, path, "a drive letter has no meaning here");
  const std::shared_ptr<Node> n = Walk(path, false, true);
  if (!n || n->type != NodeType::Folder) return Err(Failure::NotFound, shown, platform::reason::kNoFolder);
  // Each call makes a new handle, but all handles on a folder share its node, which is how a lock
  // taken through one is seen by the others.
  folder = std::make_unique<MemFolder>(*this, n, shown);
  return Status();
}

// Respells each name as on disk, so "/area1/a.zip" may become "/AREA1/A.ZIP". It has no failure:
// from the first name that is not found, or after a "." or "..", the rest is kept as given, though
// "." itself is left out.
std::string MemoryFileSystem::HostPath(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  if (path.size() >= 2 && path[1] == ':') return path;
  std::string out;
  std::shared_ptr<Node> at = root_;
  for (std::string_view name : platform::SplitNames(path)) {
    std::string spelt(name);
    if (at && at->type == NodeType::Folder && name != "." && name != "..") {
      const Found f = FindIn(*at, name);
      if (f.node) spelt = f.onDisk;
      at = f.node;
      // The names after a link are looked up in its target, but the result keeps the name of the
      // link.
      if (at && at->type == NodeType::Link) at = Walk(out + "/" + spelt, false, true);
    } else {
      at = nullptr;
    }
    if (spelt == ".") continue;
    out += "/" + spelt;
  }
  return out.empty() ? "/" : out;
}

void MemoryFileSystem::Put(const std::string& path, const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  const std::vector<std::string_view> names = platform::SplitNames(path);
  std::string folder;
  for (size_t i = 0; i + 1 < names.size(); ++i) folder += "/" + std::string(names[i]);
  const std::shared_ptr<Node> parent = Walk(folder, true, true);
  const std::string name(names.back());
  // Looks for the exact spelling, not by the DOS rules, so a test can put "a.txt" beside "A.TXT"
  // and so make a name ambiguous.
  auto it = parent->children.find(name);
  std::shared_ptr<Node> slot = it == parent->children.end() ? nullptr : it->second;
  // An existing file keeps its node, and with it the inode, mode, marks, hard links and open
  // handles; only the bytes change. Anything else under that name gives way to a new file.
  if (!slot || slot->type != NodeType::File) {
    slot = NewNode(NodeType::File);
    SetNameDurably(*parent, name, slot);
  }
  slot->data = slot->durableData = bytes;
  Touch(*slot);
}

std::optional<std::string> MemoryFileSystem::Get(const std::string& path) const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  // The last name is not followed, so a link yields no bytes, just as a folder or a missing name
  // does.
  const std::shared_ptr<Node> n = Walk(path, false, false);
  if (!n || n->type != NodeType::File) return std::nullopt;
  return n->data;
}

void MemoryFileSystem::MakeFolder(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  Walk(path, true, true);
}

void MemoryFileSystem::MakeLink(const std::string& path, const std::string& target) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  const std::vector<std::string_view> names = platform::SplitNames(path);
  std::string folder;
  for (size_t i = 0; i + 1 < names.size(); ++i) folder += "/" + std::string(names[i]);
  auto link = NewNode(NodeType::Link);
  // The target is stored as given and not looked up, so a test can make a link that leads nowhere
  // or create the target later.
  link->target = target;
  SetNameDurably(*Walk(folder, true, true), std::string(names.back()), link);
}

void MemoryFileSystem::MakeOther(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  const std::vector<std::string_view> names = platform::SplitNames(path);
  std::string folder;
  for (size_t i = 0; i + 1 < names.size(); ++i) folder += "/" + std::string(names[i]);
  SetNameDurably(*Walk(folder, true, true), std::string(names.back()), NewNode(NodeType::Other));
}

void MemoryFileSystem::Remove(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  const std::vector<std::string_view> names = platform::SplitNames(path);
  std::string folder;
  for (size_t i = 0; i + 1 < names.size(); ++i) folder += "/" + std::string(names[i]);
  // Takes the exact spelling and any type of node; a folder goes with all that is in it. A name
  // that is not there is passed over quietly.
  if (auto parent = Walk(folder, false, true)) SetNameDurably(*parent, std::string(names.back()), nullptr);
}

std::map<std::string, std::string> MemoryFileSystem::Files() const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  std::map<std::string, std::string> files;
  std::vector<std::pair<std::string, std::shared_ptr<Node>>> todo{{"", root_}};
  while (!todo.empty()) {
    // Copies the pair, since pop_back destroys the element that a reference would point to.
    auto [prefix, folder] = todo.back();
    todo.pop_back();
    for (const auto& [name, n] : folder->children) {
      // Paths have no leading slash, as in "AREA1/A.ZIP". Links are neither listed nor followed.
      const std::string path = prefix.empty() ? name : prefix + "/" + name;
      if (n->type == NodeType::File) files[path] = n->data;
      if (n->type == NodeType::Folder) todo.emplace_back(path, n);
    }
  }
  return files;
}

bool MemoryFileSystem::SameFile(const std::string& a, const std::string& b) const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  const auto x = Walk(a, false, false), y = Walk(b, false, false);
  // Compares nodes, so two hard links are the same file and two files with equal bytes are not.
  // Two missing paths are not the same either, which is why `x` is tested first.
  return x && x == y;
}

uint32_t MemoryFileSystem::ModeOf(const std::string& path) const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  const auto n = Walk(path, false, false);
  return n ? n->mode : 0;
}

void MemoryFileSystem::SetMode(const std::string& path, uint32_t mode) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  if (auto n = Walk(path, false, false)) n->mode = mode;
}

std::pair<uint32_t, uint32_t> MemoryFileSystem::OwnerOf(const std::string& path) const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  const auto n = Walk(path, false, false);
  return n ? std::make_pair(n->uid, n->gid) : std::make_pair(0u, 0u);
}

void MemoryFileSystem::SetOwner(const std::string& path, uint32_t uid, uint32_t gid) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  if (auto n = Walk(path, false, false)) {
    n->uid = uid;
    n->gid = gid;
  }
}

bool MemoryFileSystem::HoldLock(const std::string& folder) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  auto n = Walk(folder, false, true);
  if (!n || n->locked) return false;
  // Stands for another program's lock. No handle owns it, so no destructor clears it, and Lock on
  // this folder then answers Busy.
  n->locked = true;
  return true;
}

void MemoryFileSystem::Append(const std::string& path, const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  auto n = Walk(path, false, true);
  if (!n) {
    Put(path, bytes);
    return;
  }
  n->data += bytes;
  // Added to each state separately, so the program's own unsynced bytes do not become durable by
  // the way: live "ab" and durable "a" with "c" appended become "abc" and "ac".
  n->durableData += bytes;
  Touch(*n);
}

void MemoryFileSystem::Overwrite(const std::string& path, const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  if (auto n = Walk(path, false, true)) {
    // Changes the file in place, so the inode stays and open handles see the new bytes; RenameOver
    // is the counterpart that brings a new node.
    n->data = n->durableData = bytes;
    Touch(*n);
  }
}

int MemoryFileSystem::HoldFile(const std::string& path, bool forWriting) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  std::shared_ptr<Node> n = Walk(path, false, true);
  if (n && forWriting) ++n->writers;
  // Pushed even when the file is missing, so that the handle returned is a valid index. Such a
  // handle may be released, but AppendHeld and OverwriteHeld need one whose file was there.
  held_.push_back(n);
  heldForWriting_.push_back(n && forWriting);
  return static_cast<int>(held_.size()) - 1;
}

void MemoryFileSystem::ReleaseHeld(int handle) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  const size_t k = static_cast<size_t>(handle);
  if (held_.at(k) && heldForWriting_.at(k)) --held_[k]->writers;
  // Cleared so that a second release does not count the writer down again. The entry itself stays,
  // which keeps the numbers of the other handles right.
  heldForWriting_[k] = false;
}

void MemoryFileSystem::AppendHeld(int handle, const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  // Goes to the node that was held, whatever its name is now. This is how a test writes to a file
  // after the program has renamed or replaced it.
  Node& n = *held_.at(static_cast<size_t>(handle));
  n.data += bytes;
  n.durableData += bytes;
  Touch(n);
}

void MemoryFileSystem::OverwriteHeld(int handle, const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  Node& n = *held_.at(static_cast<size_t>(handle));
  n.data = n.durableData = bytes;
  Touch(n);
}

void MemoryFileSystem::RenameOver(const std::string& path, const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  const std::vector<std::string_view> names = platform::SplitNames(path);
  std::string folder;
  for (size_t i = 0; i + 1 < names.size(); ++i) folder += "/" + std::string(names[i]);
  const std::shared_ptr<Node> parent = Walk(folder, false, true);
  if (!parent) return;
  const Found f = FindIn(*parent, names.back());
  // Acts like a program that writes a new file and renames it over the old one: the name gets a
  // fresh node with a new inode, while handles open on the old node keep the old bytes.
  auto made = NewNode(NodeType::File);
  made->data = made->durableData = bytes;
  SetNameDurably(*parent, f.onDisk, made);
}

std::map<std::string, uint64_t> MemoryFileSystem::MarksOf(const std::string& path) const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  const auto n = Walk(path, false, false);
  return n ? n->marks : std::map<std::string, uint64_t>{};
}

void MemoryFileSystem::SetMark(const std::string& path, const std::string& key, uint64_t value) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  if (auto n = Walk(path, false, false)) n->marks[key] = n->durableMarks[key] = value;
}

void MemoryFileSystem::SetNames(const std::shared_ptr<Node>& folder, Names names) {
  // Changes the live names only; a null node takes its name away. The durable names wait for
  // SyncFolder.
  for (const auto& [name, node] : names) {
    if (node)
      folder->children[name] = node;
    else
      folder->children.erase(name);
  }
  Touch(*folder);
  Change c;
  c.folder = folder;
  // The whole list is kept as one change. DurableImages applies it in one step, which is what
  // makes a rename or an exchange all or nothing in a crash.
  c.names = std::move(names);
  changes_.push_back(std::move(c));
}

void MemoryFileSystem::SetMarkOf(const std::shared_ptr<Node>& file, const std::string& key, uint64_t value) {
  // The modification time is left as it is: setting a mark is not a change of content.
  file->marks[key] = value;
  Change c;
  c.marked = file;
  c.key = key;
  c.value = value;
  changes_.push_back(std::move(c));
}

void MemoryFileSystem::SyncFolder(const std::shared_ptr<Node>& folder) {
  folder->durableChildren = folder->children;
  // Flags the changes and leaves them in the log, so those still pending keep their order. The log
  // is emptied by MakeAllDurable and RestoreImage.
  for (Change& c : changes_)
    if (c.folder == folder) c.synced = true;
}

void MemoryFileSystem::SyncFile(const std::shared_ptr<Node>& file) {
  file->durableData = file->data;
  file->durableMarks = file->marks;
  for (Change& c : changes_)
    if (c.marked == file) c.synced = true;
}

// Used where a test arranges the disk: it writes both states and logs nothing, so the change is
// not one of those that a crash may lose.
void MemoryFileSystem::SetNameDurably(Node& folder, const std::string& name, std::shared_ptr<Node> node) {
  if (node) {
    folder.children[name] = node;
    folder.durableChildren[name] = std::move(node);
  } else {
    folder.children.erase(name);
    folder.durableChildren.erase(name);
  }
}

// Adds the files below `folder` to `image`. An overlay, where given, replaces the whole set of
// names of a folder or of marks of a file; nodes without an entry in it use their own.
void MemoryFileSystem::Collect(const Node& folder, bool durable, const std::string& prefix, Image& image,
                               const NameOverlay* names, const MarkOverlay* marks) const {
  const std::map<std::string, std::shared_ptr<Node>>* children = durable ? &folder.durableChildren : &folder.children;
  if (names) {
    auto it = names->find(&folder);
    if (it != names->end()) children = &it->second;
  }
  for (const auto& [name, n] : *children) {
    const std::string path = prefix.empty() ? name : prefix + "/" + name;
    if (n->type == NodeType::File) {
      // The overlays cover names and marks but not bytes: a durable image shows the data of the
      // last sync even when it includes later, unsynced changes of names.
      image.files[path] = durable ? n->durableData : n->data;
      image.inodes[path] = n->inode;
      const std::map<std::string, uint64_t>* m = durable ? &n->durableMarks : &n->marks;
      if (marks) {
        auto it = marks->find(n.get());
        if (it != marks->end()) m = &it->second;
      }
      if (!m->empty()) image.marks[path] = *m;
    }
    if (n->type == NodeType::Folder) Collect(*n, durable, path, image, names, marks);
  }
}

// Gives the states a crash may leave, supposing that unsynced changes reach the disk in the order
// they were made. With A on disk and unsynced a rename of A to B and a creation of C, the images
// hold A, then B, then B and C.
std::vector<MemoryFileSystem::Image> MemoryFileSystem::DurableImages() const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  std::vector<Image> images;
  NameOverlay names;
  MarkOverlay marks;
  auto take = [&] {
    Image image;
    Collect(*root_, true, "", image, &names, &marks);
    images.push_back(std::move(image));
  };
  take();
  for (const Change& c : changes_) {
    // The durable state holds these already; applying one again could bring back a name that a
    // later, synced change took away.
    if (c.synced) continue;
    if (c.folder) {
      auto [it, fresh] = names.try_emplace(c.folder.get());
      // The first pending change of a folder starts from its durable names; later ones add to the
      // same overlay, so each image includes the changes before it.
      if (fresh) it->second = c.folder->durableChildren;
      for (const auto& [name, node] : c.names) {
        if (node)
          it->second[name] = node;
        else
          it->second.erase(name);
      }
    } else {
      auto [it, fresh] = marks.try_emplace(c.marked.get());
      if (fresh) it->second = c.marked->durableMarks;
      it->second[c.key] = c.value;
    }
    take();
  }
  return images;
}

MemoryFileSystem::Image MemoryFileSystem::DurableImage() const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  NameOverlay names;
  MarkOverlay marks;
  Image image;
  // With both overlays empty this is the plain synced state, the same as the first of
  // DurableImages.
  Collect(*root_, true, "", image, &names, &marks);
  return image;
}

void MemoryFileSystem::MakeAllDurable() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  std::vector<std::shared_ptr<Node>> todo{root_};
  while (!todo.empty()) {
    std::shared_ptr<Node> folder = todo.back();
    todo.pop_back();
    // Walks the live tree, so a file without a name is not reached and keeps its durable state as
    // it was.
    folder->durableChildren = folder->children;
    for (const auto& [name, n] : folder->children) {
      n->durableData = n->data;
      n->durableMarks = n->marks;
      if (n->type == NodeType::Folder) todo.push_back(n);
    }
  }
  changes_.clear();
}

MemoryFileSystem::Image MemoryFileSystem::LiveImage() const {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  Image image;
  // The state with every write counted, synced or not, as it stands when a process dies but the
  // machine goes on.
  Collect(*root_, false, "", image, nullptr, nullptr);
  return image;
}

void MemoryFileSystem::RestoreImage(const Image& image) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  // The old nodes leave the tree, but handles still open hold on to them and would work on files
  // no longer on the disk. Handles from HoldFile become void, and their numbers start from 0
  // again. Since an image lists files only, empty folders and links do not come back.
  root_->children.clear();
  root_->durableChildren.clear();
  held_.clear();
  heldForWriting_.clear();
  changes_.clear();
  std::map<uint64_t, std::string> first;  // a file's first name, for its hard links
  for (const auto& [path, bytes] : image.files) {
    auto inode = image.inodes.find(path);
    auto linked = inode == image.inodes.end() ? first.end() : first.find(inode->second);
    // The inode numbers of the image serve only to group names. If two paths share number 5, the
    // first is written as a new file with a new number, and the second is given that same node.
    if (linked == first.end()) {
      Put(path, bytes);
      if (inode != image.inodes.end()) first[inode->second] = path;
      continue;
    }
    const std::vector<std::string_view> names = platform::SplitNames(path);
    std::string folder;
    for (size_t i = 0; i + 1 < names.size(); ++i) folder += "/" + std::string(names[i]);
    SetNameDurably(*Walk(folder, true, true), std::string(names.back()), Walk(linked->second, false, false));
  }
  // Comes last because SetMark looks up the path and does nothing when the file is not there yet.
  for (const auto& [path, keys] : image.marks)
    for (const auto& [key, value] : keys) SetMark(path, key, value);
}

void MemoryFileSystem::TouchTime(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  AllocationFaults::Pause pause;
  // Gives the file a new time with the same bytes, so a test can tell a check by time from one by
  // content.
  if (auto n = Walk(path, false, true)) Touch(*n);
}

void MemoryFileSystem::Advance(int64_t ns) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // With `coarseTimes`, moving on by 1000000000 ns ensures that the next change gets a later time
  // than the last.
  clockNs_ += ns;
}

}  // namespace testing_support
