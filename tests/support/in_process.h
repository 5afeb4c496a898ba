// A program's whole run inside the test process, on a file system of the
// test's choosing, with its console and speaker captured.
#pragma once

#include <string>
#include <vector>

#include "areas.h"
#include "memory_file_system.h"
#include "services.h"
#include "test_host.h"

namespace testing_support {

using Program = int (*)(int argc, char** argv, const platform::Services& services);

struct InProcessRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
  int tones = 0;
  fault::Outcome outcome() const { return fault::Outcome{true, status, out, ""}; }
};

// `args` without the program's name; `failAllocationAt` > 0 makes that
// allocation of the run fail; `allocations` gets the number counted; `cpus`
// is what the run may use (more than one: the run shares work out).
InProcessRun RunInProcess(Program program, platform::FileSystem& files, const std::vector<std::string>& args,
                          uint64_t failAllocationAt = 0, uint64_t* allocations = nullptr, bool terminal = false,
                          unsigned cpus = 1);

// A memory file system as an operator sees it.
class MemoryDisk final : public fault::Disk {
 public:
  explicit MemoryDisk(MemoryFileSystem& fs) : fs_(fs) {}
  fault::Files Snapshot() const override { return fs_.Files(); }
  void Move(const std::string& from, const std::string& to) override;
  // Empties it and writes exactly these files.
  void Restore(const fault::Files& files);

 private:
  MemoryFileSystem& fs_;
};

}  // namespace testing_support
