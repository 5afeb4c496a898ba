// A file system that forwards every call to another and, where a rule says
// so, makes the Nth call of a kind fail (once, or from then on), runs
// something first (another program changing a file between two of our
// calls), or kills the process there. It counts every call, in all and per
// area folder, safely from several threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "file_system.h"

namespace testing_support {

enum class Op {
  OpenFolder,  // FileSystem::OpenFolder
  Lock,
  Find,
  Stat,
  List,
  Open,  // FileSystem::OpenRead and Folder::OpenRead
  Create,
  CreateUnnamed,
  GiveName,
  Read,  // Read and ReadAt
  Write,
  Sync,  // a file's
  Close,
  Info,
  Mode,  // TakeOwnerAndMode
  Rename,
  Replace,
  Link,
  Delete,  // Delete and DeleteUnlessWritten
  SyncFolder,
  Exchange,
  Mark,  // GetMark and SetMark
};
inline constexpr int kOpCount = static_cast<int>(Op::Mark) + 1;
const char* OpName(Op op);
bool OpByName(const std::string& name, Op& op);

struct FaultRule {
  enum class Action { Fail, FailFromHereOn, Kill, Call };
  Op op = Op::Open;
  uint64_t n = 1;  // the Nth call of the kind (from 1)
  Action action = Action::Fail;
  platform::Failure failure = platform::Failure::Other;
  std::function<void()> call;  // Call: runs before the Nth call, which then goes on
  bool afterCall = false;      // Call: runs right after the Nth call instead
  std::string folder;          // only calls in this host folder count (empty: every call;
                               // kOpenedByPath: the files opened by path, such as the configuration)
  std::string file;            // only calls on or naming this host file count (empty: any)
};

inline constexpr const char* kOpenedByPath = "(opened by path)";

class FaultyFileSystem final : public platform::FileSystem {
 public:
  explicit FaultyFileSystem(platform::FileSystem& base);
  ~FaultyFileSystem() override;

  void Add(FaultRule rule);
  void Clear();  // rules, counts and a cut
  // A power cut right after the nth call of any kind (counted in `folder`
  // only, when given): `cut` runs then (to take what survives it), and from
  // then on every call fails.
  void CutAfter(uint64_t n, std::function<void()> cut, std::string folder = "");
  bool Cut() const { return dead_; }
  uint64_t Count(Op op) const;   // calls made
  uint64_t Failed(Op op) const;  // calls made to fail
  uint64_t CountIn(const std::string& folder, Op op) const;
  std::vector<std::string> Folders() const;  // every folder a call was counted in

  platform::Status OpenRead(const std::string& path, platform::Share share, std::unique_ptr<platform::File>& file) override;
  platform::Status OpenFolder(const std::string& path, std::unique_ptr<platform::Folder>& folder) override;
  std::string HostPath(const std::string& path) override { return base_.HostPath(path); }
  char Separator() const override { return base_.Separator(); }

  // Reads rules from a setting such as "Rename:2,Write:3+,Replace:1!" (fail
  // the second rename, every write from the third, kill at the first
  // replace); "Link:1=Unsupported" fails with that kind; "Write:2@AREA1"
  // counts only the calls in that folder, "Read:2#/x/AREA1/A.ZIP" only those
  // on that file. False when it cannot be read.
  bool AddRules(const std::string& setting);
  // One line per kind: name, calls made, calls made to fail; then one per
  // kind and folder ("Write@AREA1") and per kind and file ("Read#/x/A.ZIP"),
  // with its calls.
  std::string Counts() const;

  class FaultyFile;
  class FaultyFolder;

 private:
  // The failure the rules give the call (ok: go on); what is to run after it
  // goes into `after`.
  platform::Status Check(Op op, const std::string& folder, const std::string& path,
                         std::vector<std::function<void()>>& after, const std::string& file);
  // Runs the call `f` as the rules say; `file`: the host file it is on or names.
  template <typename F>
  platform::Status Around(Op op, const std::string& folder, const std::string& path, F&& f,
                          const std::string& file = {}) {
    std::vector<std::function<void()>> after;
    platform::Status s = Check(op, folder, path, after, file);
    if (s.ok()) s = f();
    for (const auto& call : after) call();
    AfterCall(folder);
    return s;
  }
  // Counts the call towards a cut, and cuts the power after the one it names.
  void AfterCall(const std::string& folder);

  platform::FileSystem& base_;
  mutable std::mutex mutex_;
  std::vector<FaultRule> rules_;
  std::array<std::atomic<uint64_t>, kOpCount> counts_{};
  std::array<std::atomic<uint64_t>, kOpCount> failed_{};
  std::map<std::pair<std::string, int>, uint64_t> perFolder_;
  std::map<std::pair<std::string, int>, uint64_t> perFile_;
  std::atomic<uint64_t> cutAt_{0};  // 0: no cut armed, and no lock taken after each call
  uint64_t callsToCut_ = 0;
  std::string cutFolder_;
  std::function<void()> cut_;
  std::atomic<bool> dead_{false};
};

}  // namespace testing_support
