/*
 * Wraps a file system so that its calls can be counted, made to fail, interrupted by a callback or
 * a kill, or cut off as by a loss of power. Folders and files opened through it come back as
 * FaultyFolder and FaultyFile, whose overrides hand each operation, with its folder and file, to
 * Around. Check counts the call and applies the matching rules, and AfterCall counts towards the
 * cut. The wrappers hold a reference to the file system that made them, so it must outlive them.
 * Bookkeeping here pauses the allocation faults, and the rules and the maps of counts are guarded
 * by mutex_.
 */
#include "faulty_file_system.h"

#include <csignal>
#include <cstdlib>

#include "allocation_faults.h"
#include "file_system_wrappers.h"

namespace testing_support {
namespace {

// Indexed by the value of Op, so the order must follow the enumeration. A missing entry would
// leave a null pointer at the end, which OpByName would then compare with a string.
constexpr const char* kNames[kOpCount] = {"OpenFolder", "Lock",   "Find",  "Stat",   "List",  "Open",   "Create",
                                          "CreateUnnamed", "GiveName", "Read", "Write", "Sync", "Close", "Info",
                                          "Mode",       "Rename", "Replace", "Link", "Delete", "SyncFolder",
                                          "Exchange",   "Mark"};

struct FailureName {
  const char* name;
  platform::Failure failure;
};
// The spellings that AddRules accepts after '='. They are compared exactly, so "busy" is refused
// where "Busy" is known.
constexpr FailureName kFailures[] = {
    {"NotFound", platform::Failure::NotFound}, {"Ambiguous", platform::Failure::Ambiguous}, {"Busy", platform::Failure::Busy},
    {"Denied", platform::Failure::Denied},     {"Exists", platform::Failure::Exists},       {"NotAFile", platform::Failure::NotAFile},
    {"IsLink", platform::Failure::IsLink},     {"NoSpace", platform::Failure::NoSpace},     {"NoMemory", platform::Failure::NoMemory},
    {"NoHandles", platform::Failure::NoHandles}, {"Unsupported", platform::Failure::Unsupported}, {"Other", platform::Failure::Other},
};

// Does not return. The _Exit stands behind the signal so that the promise to the compiler holds
// even if raise comes back.
[[noreturn]] void KillNow() {
  std::raise(SIGKILL);
  std::_Exit(137);  // as abrupt: no buffer is written, no file closed by us
}

}  // namespace

const char* OpName(Op op) { return kNames[static_cast<int>(op)]; }

// Leaves `op` as it was when the name is unknown.
bool OpByName(const std::string& name, Op& op) {
  for (int k = 0; k < kOpCount; ++k)
    if (name == kNames[k]) {
      op = static_cast<Op>(k);
      return true;
    }
  return false;
}

// A file that counts under the folder key given when it was opened and under its own path. Rules
// on a folder and rules on a file can therefore both match the same call.
class FaultyFileSystem::FaultyFile final : public platform::FileWrapper {
 public:
  FaultyFile(FaultyFileSystem& fs, std::unique_ptr<platform::File> base, std::string folder)
      : FileWrapper(std::move(base)), fs_(fs), folder_(std::move(folder)) {}

  platform::Status Read(uint8_t* data, size_t n, size_t& got) override {
    // Cleared before the call, so that a failure which does not reach the base still reports no
    // bytes.
    got = 0;
    return Call(Op::Read, [&] { return FileWrapper::Read(data, n, got); });
  }
  // Counted as Read like the sequential form: one Read followed by one ReadAt makes the second
  // call the one that a rule with n 2 hits. Append shares Write in the same way.
  platform::Status ReadAt(uint64_t offset, uint8_t* data, size_t n, size_t& got) override {
    got = 0;
    return Call(Op::Read, [&] { return FileWrapper::ReadAt(offset, data, n, got); });
  }
  platform::Status Write(const uint8_t* data, size_t n) override {
    return Call(Op::Write, [&] { return FileWrapper::Write(data, n); });
  }
  platform::Status Append(const uint8_t* data, size_t n) override {
    return Call(Op::Write, [&] { return FileWrapper::Append(data, n); });
  }
  platform::Status Sync() override { return Call(Op::Sync, [&] { return FileWrapper::Sync(); }); }
  platform::Status Close() override {
    // A repeated Close returns the first result and is not counted again, so it cannot use up a
    // rule meant for another file.
    if (closed_) return closeStatus_;
    closed_ = true;
    platform::Status b;
    // `b` holds the base's own result apart from the injected one. It stays ok if the base was not
    // reached, and the next line then closes the file for real; a failure of the base itself is
    // not followed by a second close.
    platform::Status s = Call(Op::Close, [&] { return b = FileWrapper::Close(); });
    if (!s.ok() && b.ok()) FileWrapper::Close();  // an injected failure: the file is closed all the same
    closeStatus_ = s;
    return closeStatus_;
  }
  platform::Status Info(platform::FileInfo& info) override {
    return Call(Op::Info, [&] { return FileWrapper::Info(info); });
  }
  platform::Status TakeOwnerAndMode(const platform::FileInfo& from) override {
    return Call(Op::Mode, [&] { return FileWrapper::TakeOwnerAndMode(from); });
  }
  platform::Status GetMark(std::string_view key, uint64_t& value) override {
    value = 0;
    return Call(Op::Mark, [&] { return FileWrapper::GetMark(key, value); });
  }
  platform::Status SetMark(std::string_view key, uint64_t value) override {
    return Call(Op::Mark, [&] { return FileWrapper::SetMark(key, value); });
  }

 private:
  // The path goes in twice: first as the text for a failure's status, then as the key for the
  // counts per file.
  template <typename F>
  platform::Status Call(Op op, F&& f) {
    return fs_.Around(op, folder_, path(), std::forward<F>(f), path());
  }

  FaultyFileSystem& fs_;
  std::string folder_;
  bool closed_ = false;
  platform::Status closeStatus_;
};

// Counts under the folder's own path, and for calls that take a name also under the file it names.
// Files it opens are wrapped with the same folder key, so their reads and writes add to this
// folder's counts.
class FaultyFileSystem::FaultyFolder final : public platform::FolderWrapper {
 public:
  FaultyFolder(FaultyFileSystem& fs, std::unique_ptr<platform::Folder> base) : FolderWrapper(std::move(base)), fs_(fs) {}

  platform::Status Lock() override { return Call(Op::Lock, [&] { return FolderWrapper::Lock(); }); }
  platform::Status Find(std::string_view name, std::string& onDisk) override {
    return Call(Op::Find, [&] { return FolderWrapper::Find(name, onDisk); }, name);
  }
  platform::Status Stat(std::string_view name, bool follow, platform::FileInfo& info) override {
    return Call(Op::Stat, [&] { return FolderWrapper::Stat(name, follow, info); }, name);
  }
  platform::Status List(std::vector<platform::DirEntry>& entries) override {
    return Call(Op::List, [&] { return FolderWrapper::List(entries); });
  }
  platform::Status OpenRead(std::string_view name, platform::Share share, std::unique_ptr<platform::File>& file) override {
    return Open(Op::Open, file, [&](std::unique_ptr<platform::File>& f) { return FolderWrapper::OpenRead(name, share, f); }, name);
  }
  platform::Status OpenAppend(std::string_view name, platform::Share share, std::unique_ptr<platform::File>& file) override {
    return Open(Op::Open, file, [&](std::unique_ptr<platform::File>& f) { return FolderWrapper::OpenAppend(name, share, f); }, name);
  }
  platform::Status CreateNew(std::string_view name, platform::Share share, std::unique_ptr<platform::File>& file) override {
    return Open(Op::Create, file, [&](std::unique_ptr<platform::File>& f) { return FolderWrapper::CreateNew(name, share, f); }, name);
  }
  platform::Status CreateUnnamed(std::unique_ptr<platform::File>& file) override {
    return Open(Op::CreateUnnamed, file, [&](std::unique_ptr<platform::File>& f) { return FolderWrapper::CreateUnnamed(f); });
  }
  platform::Status GiveName(platform::File& unnamed, std::string_view name) override {
    // The cast is unchecked: `unnamed` must be a file that this wrapper handed out, as
    // CreateUnnamed does. The base folder is given the inner file, not the wrapper.
    return Call(Op::GiveName, [&] { return FolderWrapper::GiveName(static_cast<FaultyFile&>(unnamed).base(), name); }, name);
  }
  // Calls with two names are counted on the first one only. A rule on the target of a rename does
  // not see it; Replace, Exchange and Link follow the same rule.
  platform::Status Rename(std::string_view from, std::string_view to) override {
    return Call(Op::Rename, [&] { return FolderWrapper::Rename(from, to); }, from);
  }
  platform::Status Replace(std::string_view from, std::string_view to) override {
    return Call(Op::Replace, [&] { return FolderWrapper::Replace(from, to); }, from);
  }
  platform::Status Exchange(std::string_view a, std::string_view b) override {
    return Call(Op::Exchange, [&] { return FolderWrapper::Exchange(a, b); }, a);
  }
  platform::Status Link(std::string_view existing, std::string_view name) override {
    return Call(Op::Link, [&] { return FolderWrapper::Link(existing, name); }, existing);
  }
  platform::Status Delete(std::string_view name) override {
    return Call(Op::Delete, [&] { return FolderWrapper::Delete(name); }, name);
  }
  // Has no kind of its own: it counts as Stat, and DeleteUnlessWritten counts as Delete, which
  // shifts the numbers that rules on those kinds go by.
  platform::Status WrittenByAnother(std::string_view name, bool& written) override {
    written = false;
    return Call(Op::Stat, [&] { return FolderWrapper::WrittenByAnother(name, written); }, name);
  }
  platform::Status DeleteUnlessWritten(std::string_view name) override {
    return Call(Op::Delete, [&] { return FolderWrapper::DeleteUnlessWritten(name); }, name);
  }
  platform::Status Sync() override { return Call(Op::SyncFolder, [&] { return FolderWrapper::Sync(); }); }

 private:
  // The host file that a call names, for the counts per file.
  std::string FileOf(std::string_view name) const {
    // An empty name means the call concerns no single file. Check then keeps no count per file,
    // and rules on a file do not match.
    if (name.empty()) return {};
    AllocationFaults::Pause pause;
    return path() + fs_.Separator() + std::string(name);
  }
  template <typename F>
  platform::Status Call(Op op, F&& f, std::string_view name = {}) {
    return fs_.Around(op, path(), path(), std::forward<F>(f), FileOf(name));
  }
  template <typename F>
  platform::Status Open(Op op, std::unique_ptr<platform::File>& file, F&& f, std::string_view name = {}) {
    // Emptied first, so that after any failure the caller holds no file from an earlier open.
    file.reset();
    return fs_.Around(
        op, path(), path(),
        [&] {
          std::unique_ptr<platform::File> inner;
          platform::Status s = f(inner);
          if (s.ok()) {
            // Pauses only for building the wrapper. The base's open ran before this, outside the
            // pause.
            AllocationFaults::Pause pause;
            file = std::make_unique<FaultyFile>(fs_, std::move(inner), path());
          }
          return s;
        },
        FileOf(name));
  }

  FaultyFileSystem& fs_;
};

FaultyFileSystem::FaultyFileSystem(platform::FileSystem& base) : base_(base) {}
FaultyFileSystem::~FaultyFileSystem() = default;

// A rule's number is measured from the last Clear, not from this call. After five writes, a rule
// for write 6 hits the next one, a single failure at 3 has been missed, and one that fails from 3
// onwards applies at once.
void FaultyFileSystem::Add(FaultRule rule) {
  AllocationFaults::Pause pause;
  std::lock_guard<std::mutex> hold(mutex_);
  rules_.push_back(std::move(rule));
}

// Also turns the power back on after a cut and starts the numbering again at 1. Folders and files
// already open keep their reference and go on under the new rules.
void FaultyFileSystem::Clear() {
  AllocationFaults::Pause pause;
  std::lock_guard<std::mutex> hold(mutex_);
  rules_.clear();
  perFolder_.clear();
  perFile_.clear();
  for (auto& c : counts_) c = 0;
  for (auto& c : failed_) c = 0;
  cutAt_ = 0;
  callsToCut_ = 0;
  cutFolder_.clear();
  cut_ = nullptr;
  dead_ = false;
}

// `n` counts from this call and 0 disarms the cut. With an empty `folder` the calls of every
// folder count.
void FaultyFileSystem::CutAfter(uint64_t n, std::function<void()> cut, std::string folder) {
  AllocationFaults::Pause pause;
  std::lock_guard<std::mutex> hold(mutex_);
  cutAt_ = n;
  callsToCut_ = 0;
  cutFolder_ = std::move(folder);
  cut_ = std::move(cut);
}

void FaultyFileSystem::AfterCall(const std::string& folder) {
  if (dead_ || cutAt_ == 0) return;
  std::function<void()> cut;
  {
    AllocationFaults::Pause pause;
    std::lock_guard<std::mutex> hold(mutex_);
    // Tested again under the lock, because the cut may have been changed since the quick test
    // above.
    if (cutAt_ == 0 || (!cutFolder_.empty() && folder != cutFolder_)) return;
    // Equality makes the cut fire once: with cutAt_ 3 the first two calls return here, the third
    // goes on, and a fourth returns again.
    if (++callsToCut_ != cutAt_) return;
    // Copied so that it can run after the lock is released. A callback that used this file system
    // while mutex_ was held would block on it.
    cut = cut_;
  }
  // What is durable now is what the cut leaves; nothing after it counts.
  if (cut) cut();
  // Set only after the callback, which can thus still work through this file system. From then on
  // Check refuses each call.
  dead_ = true;
}

uint64_t FaultyFileSystem::Count(Op op) const { return counts_[static_cast<int>(op)]; }
uint64_t FaultyFileSystem::Failed(Op op) const { return failed_[static_cast<int>(op)]; }

uint64_t FaultyFileSystem::CountIn(const std::string& folder, Op op) const {
  AllocationFaults::Pause pause;
  std::lock_guard<std::mutex> hold(mutex_);
  // `folder` must be spelt as the counts have it: the folder's own path, without a trailing
  // separator. A folder or kind without calls gives 0.
  auto it = perFolder_.find({folder, static_cast<int>(op)});
  return it == perFolder_.end() ? 0 : it->second;
}

std::vector<std::string> FaultyFileSystem::Folders() const {
  AllocationFaults::Pause pause;
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<std::string> folders;
  // Comparing with the last name added is enough only because the entries of one folder stand next
  // to each other, ordered by folder first.
  for (const auto& [key, count] : perFolder_)
    if (folders.empty() || folders.back() != key.first) folders.push_back(key.first);
  return folders;
}

// Returns the failure to inject, or an ok status. Callbacks due before the call are run here,
// while those due after it are put into `after` for the caller to run.
platform::Status FaultyFileSystem::Check(Op op, const std::string& folder, const std::string& path,
                                         std::vector<std::function<void()>>& after, const std::string& file) {
  AllocationFaults::Pause pause;
  const int kind = static_cast<int>(op);
  std::vector<std::function<void()>> calls;
  platform::Status result;
  // Calls made after the cut are refused before the counters, so the counts show only what
  // happened up to it.
  if (dead_) return platform::Status(platform::Failure::Other, 0, path, "the power is off");
  {
    std::lock_guard<std::mutex> hold(mutex_);
    const uint64_t n = ++counts_[kind];
    const uint64_t inFolder = ++perFolder_[{folder, kind}];
    const uint64_t onFile = file.empty() ? 0 : ++perFile_[{file, kind}];
    for (const FaultRule& rule : rules_) {
      if (rule.op != op) continue;
      // The number of this call in the rule's own scope: on its file, in its folder, or overall.
      // If a call is the 7th write overall and the 2nd in its folder, a rule on that folder with n
      // 2 matches it. 0 means the rule is about another file or folder.
      const uint64_t at = !rule.file.empty()    ? (rule.file == file ? onFile : 0)
                          : rule.folder.empty() ? n
                                                : (rule.folder == folder ? inFolder : 0);
      if (at == 0) continue;
      switch (rule.action) {
        case FaultRule::Action::Kill:
          // Takes effect inside the loop, so callbacks already collected for this call do not run.
          if (at == rule.n) KillNow();
          break;
        case FaultRule::Action::Call:
          if (at == rule.n) {
            (rule.afterCall ? after : calls).push_back(rule.call);
          }
          break;
        case FaultRule::Action::Fail:
        case FaultRule::Action::FailFromHereOn:
          // The first matching failure wins and is counted once. Later rules are still visited, so
          // a callback or a kill on the same call is not lost.
          if (result.ok() && (at == rule.n || (rule.action == FaultRule::Action::FailFromHereOn && at > rule.n))) {
            ++failed_[kind];
            result = platform::Status(rule.failure, 0, path, std::string("injected failure of ") + OpName(op));
          }
          break;
      }
    }
  }
  // These run even when the call is going to fail.
  for (const auto& call : calls) call();  // outside the lock: it may use the file system
  return result;
}

platform::Status FaultyFileSystem::OpenRead(const std::string& path, platform::Share share, std::unique_ptr<platform::File>& file) {
  file.reset();
  std::string named;
  {
    AllocationFaults::Pause pause;
    named = base_.HostPath(path);
  }
  // Counted under kOpenedByPath and not under the folder that holds the file, so a rule on that
  // folder misses this call. A rule on the file matches by its host path.
  return Around(
      Op::Open, kOpenedByPath, path,
      [&] {
        std::unique_ptr<platform::File> inner;
        platform::Status s = base_.OpenRead(path, share, inner);
        if (s.ok()) {
          AllocationFaults::Pause pause;
          file = std::make_unique<FaultyFile>(*this, std::move(inner), kOpenedByPath);
        }
        return s;
      },
      named);
}

platform::Status FaultyFileSystem::OpenFolder(const std::string& path, std::unique_ptr<platform::Folder>& folder) {
  folder.reset();
  // Counted in the folder it opens, as the folder names itself.
  std::string key = base_.HostPath(path);
  while (key.size() > 1 && (key.back() == '/' || key.back() == '\\')) key.pop_back();
  // The loop above drops trailing separators so that "/a/" and "/a" share one count, and its size
  // test keeps a lone "/" whole.
  return Around(Op::OpenFolder, key, path, [&] {
    std::unique_ptr<platform::Folder> inner;
    platform::Status s = base_.OpenFolder(path, inner);
    if (s.ok()) {
      AllocationFaults::Pause pause;
      folder = std::make_unique<FaultyFolder>(*this, std::move(inner));
    }
    return s;
  });
}

// Reads rules separated by commas, each an operation, a colon and a number, then optionally '+' or
// '!', '=' with a failure, and a folder or file. "Write:3+=NoSpace@/a" fails the third and later
// writes in /a with NoSpace. It returns false at the first part it cannot read, with the parts
// before it already added. An empty setting adds nothing and returns true.
bool FaultyFileSystem::AddRules(const std::string& setting) {
  size_t at = 0;
  while (at < setting.size()) {
    size_t end = setting.find(',', at);
    if (end == std::string::npos) end = setting.size();
    std::string part = setting.substr(at, end - at);
    at = end + 1;
    FaultRule rule;
    // "@FOLDER" at the end: only the calls in that folder count; "#FILE": only those on that file.
    const size_t in = part.find_first_of("@#");
    // The first of the two signs decides and the rest is the name, so "Open:1#/a/x@y" means the
    // file /a/x@y. A name cannot contain a comma, which has already split the setting.
    if (in != std::string::npos) {
      (part[in] == '@' ? rule.folder : rule.file) = part.substr(in + 1);
      if (part.size() == in + 1) return false;
      part.resize(in);
    }
    const size_t colon = part.find(':');
    if (colon == std::string::npos) return false;
    if (!OpByName(part.substr(0, colon), rule.op)) return false;
    size_t pos = colon + 1;
    size_t digits = pos;
    while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') ++digits;
    if (digits == pos) return false;
    // A number too large for the type becomes its largest value and not an error.
    rule.n = std::strtoull(part.substr(pos, digits - pos).c_str(), nullptr, 10);
    // Calls are numbered from 1, so 0 names none of them.
    if (rule.n == 0) return false;
    pos = digits;
    if (pos < part.size() && part[pos] == '+') {
      rule.action = FaultRule::Action::FailFromHereOn;
      ++pos;
    } else if (pos < part.size() && part[pos] == '!') {
      rule.action = FaultRule::Action::Kill;
      ++pos;
    }
    if (pos < part.size() && part[pos] == '=') {
      const std::string kind = part.substr(pos + 1);
      bool known = false;
      for (const FailureName& f : kFailures)
        if (kind == f.name) {
          rule.failure = f.failure;
          known = true;
        }
      if (!known) return false;
      pos = part.size();
    }
    // Whatever is left unread makes the part invalid, as the "x" in "Write:3x" does.
    if (pos != part.size()) return false;
    Add(std::move(rule));
  }
  return true;
}

// Gives one line per kind with the calls and the injected failures, then the calls per folder and
// per file. Failures are counted by kind only, so the last column of those later lines is a fixed
// 0.
std::string FaultyFileSystem::Counts() const {
  std::string out;
  for (int k = 0; k < kOpCount; ++k)
    out += std::string(kNames[k]) + " " + std::to_string(counts_[k]) + " " + std::to_string(failed_[k]) + "\n";
  AllocationFaults::Pause pause;
  std::lock_guard<std::mutex> hold(mutex_);
  // '@' and '#' are the signs that AddRules reads, and the keys are the ones that Check compares,
  // so a folder or file can be copied from here into a setting.
  for (const auto& [key, count] : perFolder_)
    if (!key.first.empty()) out += std::string(kNames[key.second]) + "@" + key.first + " " + std::to_string(count) + " 0\n";
  for (const auto& [key, count] : perFile_)
    out += std::string(kNames[key.second]) + "#" + key.first + " " + std::to_string(count) + " 0\n";
  return out;
}

}  // namespace testing_support
