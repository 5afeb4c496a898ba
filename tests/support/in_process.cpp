/*
 * Runs a program's entry function as a plain call with console, speaker and clock replaced, and
 * lets a test move or reset the files of a memory disk.
 */
#include "in_process.h"

#include "allocation_faults.h"

namespace testing_support {

InProcessRun RunInProcess(Program program, platform::FileSystem& files, const std::vector<std::string>& args,
                          uint64_t failAllocationAt, uint64_t* allocations, bool terminal, unsigned cpus) {
  CaptureConsole console;
  console.terminal = terminal;
  RecordingSpeaker speaker;
  FixedClock clock;
  std::vector<std::string> all{"program"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  // A null pointer ends argv, as it does for main; argc leaves it out.
  argv.push_back(nullptr);
  const platform::Services services{files, console, speaker, clock, cpus};
  InProcessRun run;
  // Armed after the set-up and disarmed straight after the run, so the allocations made here for
  // arguments and services are not counted.
  AllocationFaults::Arm(failAllocationAt);
  run.status = program(static_cast<int>(all.size()), argv.data(), services);
  const uint64_t counted = AllocationFaults::Disarm();
  if (allocations) *allocations = counted;
  run.out = std::move(console.out);
  run.err = std::move(console.err);
  run.tones = speaker.tones;
  return run;
}

void MemoryDisk::Move(const std::string& from, const std::string& to) {
  const auto bytes = fs_.Get(from);
  if (!bytes) return;
  fs_.Remove(from);
  fs_.Put(to, *bytes);
}

void MemoryDisk::Restore(const fault::Files& files) {
  // Files returns a copy, so removing names does not upset the loop.
  for (const auto& [name, bytes] : fs_.Files()) fs_.Remove(name);
  for (const auto& [name, bytes] : files) fs_.Put(name, bytes);
  fs_.MakeAllDurable();
}

}  // namespace testing_support
