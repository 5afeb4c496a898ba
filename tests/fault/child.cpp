/*
 * Runs a program in a child process, in a given folder and under optional limits, and collects its
 * standard output through a pipe. The constructor forks and prepares the child before exec; the
 * parent keeps only the process id and the read end. Wait drains the pipe, then reaps the child,
 * both under one deadline, and calls Kill when time runs out. Once the child is reaped, waited_
 * turns further calls of Kill and Wait into no-ops. A child that nobody waited for is killed and
 * reaped by the destructor.
 */
#include "child.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace fault {

// The timeout is tested first because a child stopped for it was sent SIGKILL and usually has a
// signal set as well.
std::string ChildResult::Describe() const {
  if (timedOut) return "timed out";
  if (signal != 0) return "killed by signal " + std::to_string(signal);
  return "exit status " + std::to_string(status);
}

Child::Child(const std::filesystem::path& dir, const std::string& program, const std::vector<std::string>& args,
             const ChildOptions& options)
    : timeoutSeconds_(options.timeoutSeconds) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer to the strings in `all`, which must not change or go away before exec.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec drops both pipe ends at exec; the copy that dup2 makes as descriptor 1 does not
  // inherit the flag and stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) {
    // The tests are single-threaded, so setenv is safe between fork and exec.
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(fds[1], 1);
    // _exit skips the exit handlers and stdio buffers copied from the test process. Each failed
    // preparation step has its own status, from 124 to 127.
    if (chdir(dir.c_str()) != 0) _exit(126);
    // A sanitizer report must not pass for the programs' own status 1.
    setenv("ASAN_OPTIONS", "exitcode=86:detect_leaks=1", 1);
    setenv("UBSAN_OPTIONS", "exitcode=86:halt_on_error=1:print_stacktrace=1", 1);
    // Set last, so a caller's value replaces the sanitizer defaults above.
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    // SIGXFSZ stays as a shell leaves it: the program itself must not die of it.
    if (options.fileSizeLimit >= 0) {
      // A limit of 0 is a real limit; only a negative value means none.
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
      // The user id goes last: once it is given up, the process may no longer change its groups.
      if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
          setresuid(kNobody, kNobody, kNobody) != 0)
        _exit(124);
    }
    setsid();  // a process group of its own, and no terminal for the bell
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held this write end, its own read would never see the end of the output.
  close(fds[1]);
  pid_ = pid;
  outFd_ = fds[0];
}

Child::~Child() {
  if (pid_ > 0 && !waited_) {
    Kill();
    Wait();
  }
  if (outFd_ >= 0) close(outFd_);
}

void Child::Kill() {
  if (pid_ <= 0 || waited_) return;
  // The child may not have reached setsid yet, and then no group with its id exists, so it is also
  // signalled by itself.
  kill(pid_, SIGKILL);
  kill(-pid_, SIGKILL);  // and whatever it started (a sanitizer's symbolizer)
}

ChildResult Child::Wait() {
  ChildResult result;
  if (pid_ <= 0 || waited_) return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
  auto left = [&] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped to 0 because poll takes a negative timeout as waiting forever.
    return ms.count() > 0 ? static_cast<int>(ms.count()) : 0;
  };
  char chunk[65536];
  // The output is read before the exit is awaited, since a child that fills the pipe would block
  // in its write and never end.
  while (outFd_ >= 0) {
    pollfd p{outFd_, POLLIN, 0};
    const int ready = poll(&p, 1, left());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      result.timedOut = true;
      Kill();
      break;
    }
    const ssize_t n = read(outFd_, chunk, sizeof chunk);
    if (n > 0) {
      result.output.append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      close(outFd_);
      outFd_ = -1;
    }
  }
  int status = 0;
  for (;;) {
    // A child can close its output and still run, so it is polled every millisecond until the
    // deadline. After a timeout it has been killed, and a blocking wait is enough.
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

ChildResult RunChild(const std::filesystem::path& dir, const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options) {
  Child child(dir, program, args, options);
  return child.Wait();
}

}  // namespace fault
