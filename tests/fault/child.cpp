/*
 * Runs a program with its output and error streams on pipes and turns what it printed and how it
 * ended into one result. The constructor forks and sets the deadline that the later waits share.
 * WaitForOutput and Wait both collect through ReadSome, which kills the child when time runs out;
 * Wait then reaps it. After that, waited_ keeps the process id from being used again.
 */
#include "child.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace fault {

// The time-out comes first because such a child also carries our SIGKILL: it reads "timed out",
// not "killed by signal 9".
std::string ChildResult::Describe() const {
  if (timedOut) return "timed out";
  if (signal != 0) return "killed by signal " + std::to_string(signal);
  return "exit status " + std::to_string(status);
}

Child::Child(const std::filesystem::path& dir, const std::string& program, const std::vector<std::string>& args,
             const ChildOptions& options)
    : deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds)) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The first `cpus` of the CPUs this process may use, chosen before the fork.
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  if (options.cpus > 0) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof mine, &mine) == 0) {
      unsigned taken = 0;
      // With CPUs 2, 5 and 7 allowed and cpus = 2, this picks 2 and 5.
      for (int cpu = 0; cpu < CPU_SETSIZE && taken < options.cpus; ++cpu)
        if (CPU_ISSET(cpu, &mine)) {
          CPU_SET(cpu, &pinned);
          ++taken;
        }
    }
  }

  int fds[2], errs[2];
  // Close-on-exec drops the original pipe ends at execv; the copies dup2 makes on 1 and 2 stay
  // open.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  if (pipe2(errs, O_CLOEXEC) != 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {fds[0], fds[1], errs[0], errs[1]}) close(fd);
    return;
  }
  if (pid == 0) {
    // The tests are single-threaded, so setenv is safe between fork and exec.
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(fds[1], 1);
    dup2(errs[1], 2);
    // A set-up step that ends the child does so with 123 to 127, which the parent sees only as an
    // exit status.
    if (chdir(dir.c_str()) != 0) _exit(126);
    // A sanitizer report must not pass for the programs' own status 1.
    setenv("ASAN_OPTIONS", "exitcode=86:detect_leaks=1", 1);
    setenv("UBSAN_OPTIONS", "exitcode=86:halt_on_error=1:print_stacktrace=1", 1);
    // Set last, so a caller's entry can replace the sanitizer options above.
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    // SIGXFSZ stays as a shell leaves it: the program itself must not die of it.
    if (options.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (options.memoryLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.memoryLimit), static_cast<rlim_t>(options.memoryLimit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    if (options.asNobody) {
      // What setpriv --reuid --regid --clear-groups does: a user without rights of its own.
      constexpr uid_t kNobody = 65534;
      // Groups go before the user id, since giving up that id also gives up the right to change
      // them.
      if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
          setresuid(kNobody, kNobody, kNobody) != 0)
        _exit(124);
    }
    if (options.cpus > 0 && sched_setaffinity(0, sizeof pinned, &pinned) != 0) _exit(123);
    setsid();  // a process group of its own, and no terminal for the bell
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held a write end, its reads would never see end of file.
  close(fds[1]);
  close(errs[1]);
  pid_ = pid;
  outFd_ = fds[0];
  errFd_ = errs[0];
}

Child::~Child() {
  if (pid_ > 0 && !waited_) {
    Kill();
    Wait();
  }
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

void Child::Kill() {
  if (pid_ <= 0 || waited_) return;
  // Reaches the child even before its setsid, when no group with its id exists yet.
  kill(pid_, SIGKILL);
  kill(-pid_, SIGKILL);  // and whatever it started (a sanitizer's symbolizer)
}

bool Child::ReadSome(int ms) {
  if (outFd_ < 0 && errFd_ < 0) return false;
  // A closed pipe has descriptor -1, which poll skips.
  pollfd p[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  const int ready = poll(p, 2, ms);
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) {
    timedOut_ = true;
    Kill();
    return false;
  }
  char chunk[65536];
  for (int k = 0; k < 2; ++k) {
    int& fd = k == 0 ? outFd_ : errFd_;
    // A finished pipe may report only POLLHUP; it must still be read so that its end is seen and
    // the descriptor closed.
    if (fd < 0 || !(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      (k == 0 ? output_ : errors_).append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      close(fd);
      fd = -1;
    }
  }
  return true;
}

// Searches all output so far, so a text split over two reads is found.
bool Child::WaitForOutput(const std::string& text) {
  if (pid_ <= 0 || waited_) return false;
  while (output_.find(text) == std::string::npos) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (!ReadSome(ms.count() > 0 ? static_cast<int>(ms.count()) : 0)) return output_.find(text) != std::string::npos;
  }
  return true;
}

ChildResult Child::Wait() {
  ChildResult result;
  if (pid_ <= 0 || waited_) return result;
  auto left = [&] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return ms.count() > 0 ? static_cast<int>(ms.count()) : 0;
  };
  // Drained before reaping: a child blocked on a full pipe would never exit.
  while (ReadSome(left())) {
  }
  result.timedOut = timedOut_;
  result.output = std::move(output_);
  result.errors = std::move(errors_);
  int status = 0;
  for (;;) {
    // A child may close its output and run on, so it is polled each millisecond until the
    // deadline; after a time-out SIGKILL has been sent and a blocking wait will do.
    const pid_t got = waitpid(pid_, &status, result.timedOut ? 0 : WNOHANG);
    if (got == pid_) break;
    if (got < 0 && errno != EINTR) break;
    if (got == 0) {
      if (left() == 0) {
        result.timedOut = true;
        Kill();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  waited_ = true;
  if (WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  return result;
}

unsigned UsableCpus() {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  if (sched_getaffinity(0, sizeof mine, &mine) != 0) return 1;
  const int n = CPU_COUNT(&mine);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

// If the fork fails, the result keeps status -1 and Exited() is false; a program that cannot be
// executed gives 127.
ChildResult RunChild(const std::filesystem::path& dir, const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options) {
  Child child(dir, program, args, options);
  return child.Wait();
}

}  // namespace fault
