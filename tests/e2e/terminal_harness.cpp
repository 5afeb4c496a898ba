#include "terminal_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>

namespace fs = std::filesystem;

namespace e2e {
namespace {

const char* const kLocaleVariables[] = {"LANG", "LC_ALL", "LC_CTYPE"};

void SetLocale(const Locale& locale) {
  for (const char* name : kLocaleVariables) unsetenv(name);
  for (const auto& [name, value] : locale) setenv(name.c_str(), value.c_str(), 1);
}

// The test's own locale variables, put back when the run is over.
class SavedLocale {
 public:
  SavedLocale() {
    for (const char* name : kLocaleVariables) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~SavedLocale() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Reads what is there; false once the other end is closed (a terminal's
// master reports that as EIO).
bool Drain(int fd, std::string& into) {
  char chunk[4096];
  const ssize_t n = read(fd, chunk, sizeof chunk);
  if (n > 0) {
    into.append(chunk, static_cast<size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

TerminalResult RunOnTerminal(const fs::path& dir, const std::vector<std::string>& command,
                             const std::vector<std::string>& args, const Locale& locale, Output output) {
  TerminalResult result;
  std::vector<std::string> all = command;
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int outPipe[2] = {-1, -1};
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) return result;
  if (output == Output::Pipe && pipe2(outPipe, O_CLOEXEC) != 0) return result;
  // Raw: the terminal passes every byte as written (no CR before a line feed).
  termios mode{};
  cfmakeraw(&mode);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, &mode, nullptr);
  if (pid < 0) return result;
  if (pid == 0) {
    // Standard input stays the terminal, as for someone at a shell; it also
    // keeps the terminal open when standard output is a pipe.
    if (output == Output::Pipe) dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    SetLocale(locale);
    setenv("ASAN_OPTIONS", "exitcode=86:detect_leaks=1", 1);
    setenv("UBSAN_OPTIONS", "exitcode=86:halt_on_error=1:print_stacktrace=1", 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(errPipe[1]);
  if (output == Output::Pipe) close(outPipe[1]);

  struct Source {
    int fd;
    std::string* into;
  };
  std::vector<Source> open = {{master, &result.terminal}, {errPipe[0], &result.errors}};
  if (output == Output::Pipe) open.push_back({outPipe[0], &result.output});
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!open.empty()) {
    std::vector<pollfd> wait;
    for (const Source& s : open) wait.push_back({s.fd, POLLIN, 0});
    const int ready = poll(wait.data(), wait.size(), 100);
    if (ready > 0) {
      for (size_t i = wait.size(); i-- > 0;)
        if (wait[i].revents != 0 && !Drain(open[i].fd, *open[i].into)) open.erase(open.begin() + static_cast<long>(i));
      continue;
    }
    // Quiet: a program that has ended has nothing more to say, even if
    // something it started still holds the terminal.
    if (ended) break;
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended && std::chrono::steady_clock::now() > deadline) kill(pid, SIGKILL);
  }
  if (!ended) waitpid(pid, &status, 0);
  close(master);
  close(errPipe[0]);
  if (output == Output::Pipe) close(outPipe[0]);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

Result RunInLocale(const fs::path& dir, const std::vector<std::string>& command, const std::vector<std::string>& args,
                   const Locale& locale) {
  SavedLocale saved;
  SetLocale(locale);
  return RunIn(dir, command, args);
}

}  // namespace e2e
