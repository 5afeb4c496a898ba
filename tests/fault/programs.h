// The programs under test (set by the build), and runs of them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "child.h"
#include "fixtures.h"
#include "scratch.h"

namespace fault {

std::string ShippedTidylist();
std::string ShippedClearsav();
std::string ShippedListadd();
// The same programs on the host's file system wrapped in the faulty one of
// the tests, read from TIDYLIST_FAULT (see faulty_main.cpp).
std::string FaultyTidylist();
std::string FaultyClearsav();
std::string FaultyListadd();
// A build without the sanitizers, for memory limits; empty when there is none.
std::string PlainTidylist();

Outcome OutcomeOf(const ChildResult& r);

// The files of the areas as a clean run of the shipped program leaves them,
// with the new list of every area.
struct CleanRun {
  ChildResult result;
  Files after;
  std::vector<std::string> newLists;
};
CleanRun RunClean(const Scratch& scratch, const Fixture& fixture, const std::vector<std::string>& args);

// Runs `program` again until it completes (see RunAgainUntilComplete).
std::string RerunUntilComplete(Scratch& scratch, const Judge& judge, const std::string& program,
                               const std::vector<std::string>& args, int* restores = nullptr);

// The per-kind counts that the faulty programs write: name -> {asked, failed}.
// `withFolders`: also the counts per kind and folder, as "Write@FOLDER", and
// per kind and file, as "Read#FILE".
std::map<std::string, std::pair<unsigned long, unsigned long>> ReadCounts(const std::filesystem::path& file,
                                                                         bool withFolders = false);

}  // namespace fault
