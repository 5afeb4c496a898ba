// LISTADD replaces lists with the code that TIDYLIST uses: every call of a
// run over two areas with archives made to fail once, and the run killed at
// each call in turn. Whatever happens, every area holds a complete list, old
// or new, and a status 1 comes with a message. The runs may use one CPU, and
// then the calls come in the same order every time; or four, and then the
// files of an area are looked at side by side, so that a rule counts only
// the calls on one file (or, for a call that names none, in one folder) and
// each rule still hits the same call every run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "faulty_file_system.h"
#include "programs.h"
#include "skips.h"

namespace fault {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// A zip of `members`, made by the zip tool; empty when there is none.
std::string Zip(const Members& members) {
  Scratch work;
  std::string command = "cd '" + work.dir().string() + "' && zip -q -X out.zip";
  for (const auto& [name, bytes] : members) {
    work.Put(name, bytes);
    command += " '" + name + "'";
  }
  if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0) return {};
  return work.Get("out.zip");
}

// Two areas, one with an end-of-file mark and stale copies, one spelt in
// lower case; archives with and without a description, a text file, a file
// that is listed already.
Fixture TwoAreasWithArchives() {
  Fixture f;
  Area one;
  one.configLine = "AREA1";
  one.folder = "AREA1";
  one.dosDir = "AREA1\\";
  one.oldList = Crlf("\xC9\xCD Uploads \xCD\xBB\nOLD.ZIP         1,234  01/02/93  An Old File\n") + "\x1A" "SAUCE00";
  one.staleBackup = Crlf("stale backup of area one\n");
  one.staleTemp = Crlf("stale temporary file of area one\n");
  one.others = {{"OLD.ZIP", "listed already"},
                {"TOOL.ZIP", Zip({{"README.TXT", "Read me.\r\n"}, {"FILE_ID.DIZ", "great tool\r\nfor DOS\r\n"}})},
                {"NOTES.TXT", "not an archive\r\n"}};
  f.areas.push_back(one);

  Area two;
  two.configLine = "files\\Area2\\";
  two.folder = "files/area2";
  two.dosDir = "FILES\\AREA2\\";
  two.listName = "sffiles.bbs";
  two.backupName = "sffiles.tdl";
  two.tempName = "00000001.tmp";
  two.oldList = Crlf("B.ZIP            ,  1  01/01/90  B\nA.ZIP            ,  1  01/01/90  A\n");
  two.others = {{"game.zip", Zip({{"file_id.diz", "a game\r\n\r\nwith levels\r\n"}})},
                {"DOCS.ZIP", Zip({{"MANUAL.TXT", "no description in here\r\n"}})}};
  f.areas.push_back(two);
  return f;
}

// The files as the fixture has them, every other file dated long enough ago
// to be no upload in progress.
void Restore(const Scratch& scratch, const Fixture& fixture) {
  scratch.Restore(fixture.Initial());
  struct tm noon {};
  noon.tm_year = 95;
  noon.tm_mday = 2;
  noon.tm_hour = 12;
  const time_t when = timegm(&noon);
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  for (const Area& a : fixture.areas)
    for (const auto& [name, bytes] : a.others)
      utimensat(AT_FDCWD, (scratch.dir() / a.folder / name).c_str(), times, 0);
}

std::vector<std::string> Blocks(const std::string& entries) {
  std::vector<std::string> blocks;
  for (size_t at = 0; at < entries.size();) {
    size_t end = entries.find("\r\n", at);
    end = end == std::string::npos ? entries.size() : end + 2;
    if (blocks.empty() || entries[at] != '\x02')
      blocks.push_back(entries.substr(at, end - at));
    else
      blocks.back() += entries.substr(at, end - at);
    at = end;
  }
  return blocks;
}

// A new list that a run writes when it could not read some archive or look
// at some file: the clean run's new list with some entries left out and
// some with the placeholder for their description, all else the same.
bool DegradedNewList(const Area& a, const std::string& clean, const std::string& list) {
  const size_t textEnd = std::min(a.oldList.find('\x1A'), a.oldList.size());
  const size_t tail = a.oldList.size() - textEnd;
  if (list.size() < textEnd + tail || list.compare(0, textEnd, a.oldList, 0, textEnd) != 0 ||
      list.compare(list.size() - tail, tail, a.oldList, textEnd, tail) != 0)
    return false;
  const std::vector<std::string> all = Blocks(clean.substr(textEnd, clean.size() - textEnd - tail));
  const std::vector<std::string> written = Blocks(list.substr(textEnd, list.size() - textEnd - tail));
  if (written.empty()) return false;  // with nothing to add, the list is not rewritten
  size_t k = 0;
  for (const std::string& block : written) {
    while (k < all.size() && block != all[k] && block != all[k].substr(0, 33) + "No Description Available\r\n") ++k;
    if (k == all.size()) return false;
    ++k;
  }
  return true;
}

struct Tally {
  int failures = 0;
  int degraded = 0;  // runs that wrote a list with an entry left out or a placeholder
  int kills = 0;
};
Tally tally;

// A call to make fail: the Nth of its kind, counted where `place` says
// ("" everywhere, "#FILE" on one file, "@FOLDER" in one folder).
struct Target {
  std::string kind;
  std::string place;
  unsigned long count;
};

class ListaddFaults : public ::testing::TestWithParam<unsigned> {
 protected:
  unsigned cpus() const { return GetParam(); }
  bool backup() const { return backup_; }
  std::vector<std::string> Args() const {
    return backup() ? std::vector<std::string>{fixture_.configName}
                    : std::vector<std::string>{fixture_.configName, "/NB"};
  }

  void SetUp() override {
    NEED_TOOL("zip");
  }

  // A clean run of the shipped program, for the lists to expect, and one of
  // the faulty one without faults, for the calls to count.
  void Prepare(bool backup) {
    backup_ = backup;
    fixture_ = TwoAreasWithArchives();
    newLists_.clear();
    for (const Area& a : fixture_.areas)
      for (const auto& [name, bytes] : a.others) ASSERT_FALSE(bytes.empty()) << name;
    Restore(areas_, fixture_);
    const ChildResult clean = RunChild(areas_.dir(), ShippedListadd(), Args());
    ASSERT_EQ(clean.status, 0) << clean.output << clean.errors;
    const Files after = areas_.Snapshot();
    for (const Area& a : fixture_.areas) {
      newLists_.push_back(after.count(a.List()) ? after.at(a.List()) : "");
      ASSERT_NE(newLists_.back(), a.oldList) << a.folder;
    }

    // The seam changes nothing while no fault is asked for; it counts.
    Restore(areas_, fixture_);
    const ChildResult counted = RunChild(areas_.dir(), FaultyListadd(), Args(), Env(""));
    ASSERT_EQ(counted.status, 0) << counted.output;
    ASSERT_EQ(counted.output, clean.output);
    ASSERT_EQ(areas_.Snapshot(), after);
    counts_ = ReadCounts(CountFile(), true);
  }

  std::vector<Target> Targets() const {
    std::vector<Target> targets;
    for (const auto& [key, count] : counts_) {
      const size_t at = key.find_first_of("@#");
      const std::string kind = key.substr(0, at);
      if (cpus() == 1) {
        if (at == std::string::npos) targets.push_back({kind, "", count.first});
      } else if (at != std::string::npos && key[at] == '#') {
        targets.push_back({kind, key.substr(at), count.first});
      } else if (at != std::string::npos && key.compare(at + 1, std::string::npos, testing_support::kOpenedByPath) != 0 &&
                 (kind == "OpenFolder" || kind == "Lock" || kind == "List" || kind == "CreateUnnamed" ||
                  kind == "SyncFolder")) {
        targets.push_back({kind, key.substr(at), count.first});  // calls that name no file
      }
    }
    return targets;
  }
  static std::string Rule(const Target& t, unsigned long n, const char* how = "") {
    return t.kind + ":" + std::to_string(n) + how + t.place;
  }

  std::filesystem::path CountFile() const { return meta_.dir() / "counts"; }
  ChildOptions Env(const std::string& faults) const {
    ChildOptions options;
    options.timeoutSeconds = 60;
    if (!faults.empty()) options.env.emplace_back("TIDYLIST_FAULT", faults);
    options.env.emplace_back("TIDYLIST_FAULT_COUNT", CountFile().string());
    options.env.emplace_back("TIDYLIST_FAULT_CPUS", std::to_string(cpus()));
    return options;
  }
  Judge MakeJudge(bool leftovers) const {
    Judge judge{fixture_, newLists_, backup(), leftovers};
    judge.alsoNew = [this](size_t k, const std::string& list) {
      return DegradedNewList(fixture_.areas[k], newLists_[k], list);
    };
    return judge;
  }

  // Every call of the counted run made to fail in turn, once.
  void FailEachCallOnce() {
    std::string figures;
    for (const auto& [key, count] : counts_)
      if (key.find_first_of("@#") == std::string::npos) figures += " " + key + " " + std::to_string(count.first);
    std::printf("[ fault ] calls of one LISTADD run over the two areas%s, on %u CPU%s:%s\n",
                backup() ? "" : " with /NB", cpus(), cpus() == 1 ? "" : "s", figures.c_str());
    std::map<std::string, int> injected;
    for (const Target& target : Targets()) {
      const std::string& kind = target.kind;
      for (unsigned long n = 1; n <= target.count; ++n) {
        const std::string faults = Rule(target, n);
        Restore(areas_, fixture_);
        std::remove(CountFile().c_str());
        const ChildResult r = RunChild(areas_.dir(), FaultyListadd(), Args(), Env(faults));
        const Files after = areas_.Snapshot();
        EXPECT_EQ(MakeJudge(kind == "Delete").Check(after, OutcomeOf(r)), "")
            << "TIDYLIST_FAULT=" << faults << (backup() ? "" : " /NB") << "\n"
            << r.output << r.errors << "\nfiles:\n"
            << Listing(after);
        if (r.status == 1) {
          EXPECT_NE(r.errors, "") << faults << "\n" << r.output;
        }
        const auto got = ReadCounts(CountFile());
        const bool failed = got.count(kind) && got.at(kind).second > 0;
        EXPECT_TRUE(failed) << faults << ": no call failed";
        injected[kind] += failed;
        ++tally.failures;
        for (size_t k = 0; k < fixture_.areas.size(); ++k) {
          const auto list = after.find(fixture_.areas[k].List());
          if (list != after.end() && list->second != newLists_[k] && list->second != fixture_.areas[k].oldList) {
            ++tally.degraded;
            break;
          }
        }
      }
    }
    // The calls that every such run makes: a sweep that made none of them fail did not test what it says.
    for (const char* kind : {"OpenFolder", "Lock", "List", "Open", "Read", "Info", "Stat", "Write", "Sync", "Exchange"})
      EXPECT_GT(injected[kind], 0) << "no " << kind << " failure was injected";
  }

  bool backup_ = true;
  Fixture fixture_;
  Scratch areas_, meta_;
  std::vector<std::string> newLists_;
  std::map<std::string, std::pair<unsigned long, unsigned long>> counts_;
};

TEST_P(ListaddFaults, EveryCallFailsOnce) {
  for (bool backup : {true, false}) {
    ASSERT_NO_FATAL_FAILURE(Prepare(backup));
    FailEachCallOnce();
  }
}

// Killed just before each call: SFFILES.BBS is there in every area, and a
// second run completes with what a clean run writes. (With /NB, a run killed
// after an area's new list went in place leaves its backup; the next run has
// nothing to add there and leaves it too.)
TEST_P(ListaddFaults, KilledAtEveryCall) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  const Judge judge = MakeJudge(true);
  int kills = 0;
  for (const Target& target : Targets()) {
    for (unsigned long n = 1; n <= target.count; ++n) {
      const std::string faults = Rule(target, n, "!");
      Restore(areas_, fixture_);
      const ChildResult r = RunChild(areas_.dir(), FaultyListadd(), Args(), Env(faults));
      EXPECT_EQ(r.signal, SIGKILL) << faults << ": " << r.Describe() << "\n" << r.output;
      const Files after = areas_.Snapshot();
      EXPECT_EQ(judge.Check(after, OutcomeOf(r), true), "") << faults << "\nfiles:\n" << Listing(after);
      for (const Area& a : fixture_.areas) EXPECT_TRUE(after.count(a.List())) << faults << ": " << a.List();
      EXPECT_EQ(RerunUntilComplete(areas_, judge, ShippedListadd(), Args()), "") << faults;
      kills += r.signal == SIGKILL;
      ++tally.kills;
    }
  }
  EXPECT_GT(kills, 0);
}

INSTANTIATE_TEST_SUITE_P(Cpus, ListaddFaults, ::testing::Values(1u, 4u),
                         [](const ::testing::TestParamInfo<unsigned>& p) { return "On" + std::to_string(p.param); });

class Report : public ::testing::Environment {
 public:
  void TearDown() override {
    if (tally.failures > 0)
      std::printf("[ fault ] LISTADD: %d injected failures checked, %d of them wrote a list with an entry left out "
                  "or without its description\n",
                  tally.failures, tally.degraded);
    if (tally.kills > 0) std::printf("[ fault ] LISTADD: %d runs killed at a call survived\n", tally.kills);
  }
};
const auto* const report = ::testing::AddGlobalTestEnvironment(new Report);

}  // namespace
}  // namespace fault
