// The fault seam of the test builds: makes chosen operations fail, so that the
// tests can prove that a failure at any point loses no list. Never part of the
// shipped programs; only the fault-seam copies of them read these variables.
//
//   TIDYLIST_FAULT="Rename:2"    the second rename fails
//   TIDYLIST_FAULT="Write:3+"    the third write and every later one fail
//   TIDYLIST_FAULT="Rename:2!"   the program is killed at the second rename, before it is done
//   several at once, separated by commas: "Rename:2,Rename:3"
//   TIDYLIST_FAULT_COUNT=FILE    at exit, writes to FILE one line per kind:
//                                the name, how many operations were asked for, how many failed
#include "fault.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dos {
namespace {

constexpr int kKinds = static_cast<int>(FaultOp::Alloc) + 1;
constexpr const char* kNames[kKinds] = {"Open", "Read", "Write", "Flush", "Close", "Sync", "Rename", "Delete", "Alloc"};
constexpr int kMaxRules = 16;

enum class Action { Fail, FailFromHereOn, Kill };

struct Rule {
  int kind;
  unsigned long n;
  Action action;
};

// Plain data only: usable until the very end of the program, in any order of exit.
struct State {
  bool ready = false;
  Rule rules[kMaxRules];
  int ruleCount = 0;
  unsigned long asked[kKinds] = {};
  unsigned long failed[kKinds] = {};
  char countPath[4096] = {};
};
State state;

[[noreturn]] void BadSetting(const char* setting) {
  std::fprintf(stderr, "fault seam: cannot read TIDYLIST_FAULT=\"%s\"\n", setting);
  std::_Exit(125);
}

int KindOf(const char* name, size_t length) {
  for (int k = 0; k < kKinds; ++k) {
    const char* known = kNames[k];
    if (std::strlen(known) != length) continue;
    size_t i = 0;
    while (i < length && (name[i] | 0x20) == (known[i] | 0x20)) ++i;
    if (i == length) return k;
  }
  return -1;
}

void ReadRules(const char* setting) {
  const char* p = setting;
  while (*p) {
    const char* colon = std::strchr(p, ':');
    if (!colon || state.ruleCount == kMaxRules) BadSetting(setting);
    Rule rule;
    rule.kind = KindOf(p, static_cast<size_t>(colon - p));
    if (rule.kind < 0) BadSetting(setting);
    char* end = nullptr;
    rule.n = std::strtoul(colon + 1, &end, 10);
    if (end == colon + 1 || rule.n == 0) BadSetting(setting);
    rule.action = Action::Fail;
    if (*end == '+') {
      rule.action = Action::FailFromHereOn;
      ++end;
    } else if (*end == '!') {
      rule.action = Action::Kill;
      ++end;
    }
    if (*end == ',')
      ++end;
    else if (*end != '\0')
      BadSetting(setting);
    state.rules[state.ruleCount++] = rule;
    p = end;
  }
}

void WriteCounts() {
  std::FILE* f = std::fopen(state.countPath, "wb");
  if (!f) return;
  for (int k = 0; k < kKinds; ++k) std::fprintf(f, "%s %lu %lu\n", kNames[k], state.asked[k], state.failed[k]);
  std::fclose(f);
}

void Start() {
  state.ready = true;
  if (const char* setting = std::getenv("TIDYLIST_FAULT")) ReadRules(setting);
  const char* countPath = std::getenv("TIDYLIST_FAULT_COUNT");
  if (countPath && *countPath && std::strlen(countPath) < sizeof state.countPath) {
    std::strcpy(state.countPath, countPath);
    std::atexit(WriteCounts);
  }
}

[[noreturn]] void KillNow() {
#ifdef SIGKILL
  std::raise(SIGKILL);
#endif
  std::_Exit(137);  // as abrupt: no buffer is written, no file closed by us
}

}  // namespace

bool InjectFault(FaultOp op) {
  if (!state.ready) Start();
  const int kind = static_cast<int>(op);
  const unsigned long n = ++state.asked[kind];
  for (int r = 0; r < state.ruleCount; ++r) {
    const Rule& rule = state.rules[r];
    if (rule.kind != kind) continue;
    if (rule.action == Action::Kill && n == rule.n) KillNow();
    if (n == rule.n || (rule.action == Action::FailFromHereOn && n > rule.n)) {
      ++state.failed[kind];
      return true;
    }
  }
  return false;
}

}  // namespace dos
