/*
 * Gives the fault tests the paths of the programs under test and runs them as child processes in a
 * scratch folder. A clean run yields the reference files and lists, reruns hand their results on
 * as Outcome values, and the count files written by the faulty programs are parsed into a map.
 */
#include "programs.h"

#include <fstream>

namespace fault {

std::string ShippedTidylist() { return SHIPPED_TIDYLIST; }
std::string ShippedClearsav() { return SHIPPED_CLEARSAV; }
std::string ShippedListadd() { return SHIPPED_LISTADD; }
std::string FaultyTidylist() { return FAULTY_TIDYLIST; }
std::string FaultyClearsav() { return FAULTY_CLEARSAV; }
std::string FaultyListadd() { return FAULTY_LISTADD; }
std::string PlainTidylist() { return PLAIN_TIDYLIST; }

Outcome OutcomeOf(const ChildResult& r) { return Outcome{r.Exited(), r.status, r.output, r.Describe()}; }

CleanRun RunClean(const Scratch& scratch, const Fixture& fixture, const std::vector<std::string>& args) {
  CleanRun clean;
  scratch.Restore(fixture.Initial());
  clean.result = RunChild(scratch.dir(), ShippedTidylist(), args);
  clean.after = scratch.Snapshot();
  for (const Area& a : fixture.areas) {
    auto list = clean.after.find(a.List());
    // One element per area even when its list is missing (then empty), so newLists[i] belongs to
    // fixture.areas[i].
    clean.newLists.push_back(list == clean.after.end() ? std::string() : list->second);
  }
  return clean;
}

std::string RerunUntilComplete(Scratch& scratch, const Judge& judge, const std::string& program,
                               const std::vector<std::string>& args, int* restores) {
  return RunAgainUntilComplete(
      scratch, judge, [&] { return OutcomeOf(RunChild(scratch.dir(), program, args)); }, restores);
}

std::map<std::string, std::pair<unsigned long, unsigned long>> ReadCounts(const std::filesystem::path& file, bool withFolders) {
  std::map<std::string, std::pair<unsigned long, unsigned long>> counts;
  std::ifstream in(file);
  std::string line;
  // NAME CALLS FAILED, the name perhaps with a folder in it that holds spaces.
  while (std::getline(in, line)) {
    const size_t second = line.rfind(' ');
    // Searching from the right keeps spaces in the name: "Write@MY DIR 12 3" gives "Write@MY DIR"
    // and {12, 3}. With second at 0, second - 1 would wrap round and find the same space again.
    const size_t first = second == std::string::npos || second == 0 ? std::string::npos : line.rfind(' ', second - 1);
    if (first == std::string::npos) continue;
    if (!withFolders && line.substr(0, first).find_first_of("@#") != std::string::npos) continue;
    // A repeated name keeps its last line; a count that doesn't start with a number makes
    // std::stoul throw.
    counts[line.substr(0, first)] = {std::stoul(line.substr(first + 1, second - first - 1)),
                                     std::stoul(line.substr(second + 1))};
  }
  return counts;
}

}  // namespace fault
