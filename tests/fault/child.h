// Running a program under test as a child process: in its own folder, with a
// bounded wait, optional limits, and a way to kill it at any moment.
#pragma once

#include <sys/types.h>

#include <chrono>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fault {

struct ChildOptions {
  std::vector<std::pair<std::string, std::string>> env;  // set in the child only
  long long fileSizeLimit = -1;                          // RLIMIT_FSIZE in bytes; -1 for none
  long long memoryLimit = -1;                            // RLIMIT_AS in bytes; -1 for none
  int timeoutSeconds = 60;                               // then the child is killed: a hang, not a result
  bool asNobody = false;                                 // run as an unprivileged user (uid and gid 65534)
  unsigned cpus = 0;  // pinned to the first that many CPUs of those the test may use (0: all of them)
};

struct ChildResult {
  int status = -1;        // exit status, when the child exited
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // killed by us after the time-out
  std::string output;     // standard output, bytes as written
  std::string errors;     // standard error

  bool Exited() const { return signal == 0 && !timedOut && status >= 0; }
  std::string Describe() const;  // for failure messages
};

class Child {
 public:
  Child(const std::filesystem::path& dir, const std::string& program, const std::vector<std::string>& args,
        const ChildOptions& options = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  void Kill();         // SIGKILL, at once
  ChildResult Wait();  // reads all output and reaps the child (killing it after the time-out)
  // Reads until standard output holds `text` (true) or ends first (false);
  // what was read is Wait()'s too.
  bool WaitForOutput(const std::string& text);

 private:
  // Reads what is there or comes within `ms`; false once both pipes are closed or time is up.
  bool ReadSome(int ms);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  bool waited_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::string output_, errors_;
  bool timedOut_ = false;
};

// How many CPUs the test process may use.
unsigned UsableCpus();

ChildResult RunChild(const std::filesystem::path& dir, const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options = {});

}  // namespace fault
