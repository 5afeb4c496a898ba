// A console that keeps what is said until it is told where to: an area
// prepared ahead of its turn says its texts when its turn comes, in the
// order in which they were said, so that the console reads byte for byte as
// if the areas had been done one after the other.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console.h"

namespace common {

class DeferredConsole final : public platform::Console {
 public:
  explicit DeferredConsole(bool terminal) : terminal_(terminal) {}

  void Write(std::string_view text) override {
    if (target_)
      target_->Write(text);
    else
      kept_.emplace_back(false, std::string(text));
  }
  void Flush() override {
    if (target_) target_->Flush();
  }
  bool IsTerminal() override { return terminal_; }
  void Error(std::string_view line) override {
    if (target_)
      target_->Error(line);
    else
      kept_.emplace_back(true, std::string(line));
  }

  // How many texts were kept: a mark to replay them up to.
  size_t Kept() const { return kept_.size(); }
  // Says the kept texts [from, to) on `target`, in their order.
  void Replay(platform::Console& target, size_t from, size_t to) const {
    for (size_t k = from; k < to && k < kept_.size(); ++k) {
      if (kept_[k].first)
        target.Error(kept_[k].second);
      else
        target.Write(kept_[k].second);
    }
  }
  // All of them.
  void Replay(platform::Console& target) const { Replay(target, 0, kept_.size()); }
  // Whether what was kept for standard output ends in the middle of a line.
  bool EndsMidLine() const {
    for (size_t k = kept_.size(); k-- > 0;)
      if (!kept_[k].first && !kept_[k].second.empty()) return kept_[k].second.back() != '\n';
    return false;
  }
  void Clear() { kept_.clear(); }
  // From now on everything goes straight to `target`.
  void Forward(platform::Console& target) { target_ = &target; }

 private:
  bool terminal_;
  platform::Console* target_ = nullptr;
  std::vector<std::pair<bool, std::string>> kept_;  // standard error?, text
};

}  // namespace common
