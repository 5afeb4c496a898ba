/*
 * Runs the programs under test as child processes inside a temporary folder and hands their exit
 * status and output bytes back to the tests. RunIn covers a run from start to end, while
 * Background keeps a program alive beside the test until its input is closed or it is killed. Both
 * fork, wire pipes to the child's standard streams and report death by a signal as 128 plus its
 * number. AreaTest owns the folder: SetUp makes it, Put and Get fill and read it, and TearDown
 * removes it.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {
namespace {

// Splits at white space only and knows no quotes, so no path in a configured command may hold a
// blank.
std::vector<std::string> Split(const std::string& command) {
  std::vector<std::string> parts;
  std::istringstream in(command);
  std::string part;
  while (in >> part) parts.push_back(part);
  return parts;
}

}  // namespace

std::vector<std::string> TidylistCommand() { return Split(E2E_TIDYLIST); }
std::vector<std::string> ClearsavCommand() { return Split(E2E_CLEARSAV); }
std::vector<std::string> ListchkCommand() { return Split(E2E_LISTCHK); }
std::vector<std::string> ListaddCommand() { return Split(E2E_LISTADD); }
std::vector<std::string> ListallCommand() { return Split(E2E_LISTALL); }
std::vector<std::string> HoldAreaCommand() { return Split(E2E_HOLD_AREA); }
bool ListaddReadsArchives() { return E2E_LISTADD_READS_ARCHIVES; }

// When a pipe cannot be made, pid_, in_ and out_ stay -1: ReadLine then returns an empty string
// and End returns -1.
Background::Background(const fs::path& dir, const std::vector<std::string>& command,
                       const std::vector<std::string>& args) {
  std::vector<std::string> all = command;
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int input[2], output[2];
  // Without O_CLOEXEC the program would inherit the write end of its own input pipe and never see
  // that input end. The copies that dup2 makes do not carry the flag, so they survive the exec.
  if (pipe2(input, O_CLOEXEC) != 0) return;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setsid();
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  in_ = input[1];
  out_ = output[0];
}

Background::~Background() {
  if (pid_ > 0) End();
  if (out_ >= 0) close(out_);
}

// Bytes behind the line end wait in pending_: a chunk "held\nmore" returns "held" and keeps "more"
// for the next call. A last line without its end is returned as it is. An empty printed line looks
// the same as the end of the output.
std::string Background::ReadLine() {
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    char chunk[4096];
    const ssize_t n = out_ >= 0 ? read(out_, chunk, sizeof chunk) : 0;
    if (n > 0) {
      pending_.append(chunk, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      std::string rest;
      rest.swap(pending_);
      return rest;
    }
  }
}

int Background::End() {
  if (in_ >= 0) close(in_);
  in_ = -1;
  return Wait();
}

int Background::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  return End();
}

int Background::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // The process is reaped and its number may be reused; -1 keeps Kill and the destructor from
  // touching it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Both streams are drained together through poll: reading one to its end first would hang once the
// program fills the other pipe. There is no time limit, so a program that never ends blocks the
// test.
Result RunIn(const fs::path& dir, const std::vector<std::string>& command, const std::vector<std::string>& args) {
  std::vector<std::string> all = command;
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2], errFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  if (pipe2(errFds, O_CLOEXEC) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(pipeFds[1], 1);
    dup2(errFds[1], 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    // A sanitizer report must not pass for the programs' own status 1.
    setenv("ASAN_OPTIONS", "exitcode=86:detect_leaks=1", 1);
    setenv("UBSAN_OPTIONS", "exitcode=86:halt_on_error=1:print_stacktrace=1", 1);
    setsid();  // no controlling terminal: no bell reaches the test's terminal
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  close(errFds[1]);
  Result result;
  char chunk[65536];
  int fds[2] = {pipeFds[0], errFds[0]};
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // A hung-up pipe may still hold bytes, so POLLHUP leads to a read as well. The -1 stored
      // after the close makes poll ignore that slot.
      if (fds[k] < 0 || !(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[k], chunk, sizeof chunk);
      if (n > 0) {
        (k == 0 ? result.output : result.errors).append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[k]);
        fds[k] = -1;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

void AreaTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "tidylist-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void AreaTest::TearDown() {
  std::error_code ignored;
  // A test may leave read-only folders behind.
  for (auto& p : fs::recursive_directory_iterator(dir_, ignored))
    fs::permissions(p.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir_, ignored);
}

void AreaTest::Put(const std::string& relative, const std::string& bytes) {
  fs::path p = dir_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string AreaTest::Get(const std::string& relative) const {
  // A missing file reads as an empty string; Has tells the two apart.
  std::ifstream in(dir_ / relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool AreaTest::Has(const std::string& relative) const { return fs::exists(dir_ / relative); }

// Regular files and links to them count; folders, even empty ones, and pipes do not show up.
std::map<std::string, std::string> AreaTest::Files() const {
  std::map<std::string, std::string> files;
  for (auto& p : fs::recursive_directory_iterator(dir_))
    if (p.is_regular_file()) files[fs::relative(p.path(), dir_).string()] = Get(fs::relative(p.path(), dir_).string());
  return files;
}

std::string LicenseLine() {
  const std::vector<std::string> command = TidylistCommand();
  const bool windows = !command.empty() && command.back().size() > 4 &&
                       command.back().compare(command.back().size() - 4, 4, ".exe") == 0;
  return windows ? "License MIT: see LICENSE.txt\n" : "License MIT: see /usr/share/doc/tidylist/copyright\n";
}

std::string TidylistBanner() {
  return "\nTIDYLIST Version 1.10 -=- File Area List Tidier For Bulletin Board Systems\n"
         "Bug Reports And Questions: See The README That Came With This Program\n";
}

std::string ClearsavBanner() {
  return "CLEARSAV Version 1.10 -=- Backup List Cleaner For Bulletin Board Systems\n"
         "Bug Reports And Questions: See The README That Came With This Program\n\n";
}

}  // namespace e2e
