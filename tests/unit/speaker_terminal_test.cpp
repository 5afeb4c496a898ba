// Where the alarm goes: to the terminal named, as one bell byte on a
// pseudo-terminal, and nowhere without a controlling terminal.
#include "speaker_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A pseudo-terminal: the test holds the master and reads what the terminal got.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    name = ptsname(master);
    terminal = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Pty() {
    if (terminal >= 0) close(terminal);
    if (master >= 0) close(master);
  }
  std::string Received() const {
    std::string got;
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
      char chunk[256];
      const ssize_t n = read(master, chunk, sizeof chunk);
      if (n <= 0) break;
      got.append(chunk, static_cast<size_t>(n));
    }
    return got;
  }
  int master = -1;
  int terminal = -1;
  std::string name;
};

// Runs `body` in a child that leads a session of its own, with `pty`'s
// terminal as its controlling terminal when given; returns its exit status.
template <typename Body>
int InNewSession(const Pty* pty, Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (pty != nullptr && ioctl(pty->terminal, TIOCSCTTY, 0) != 0) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(TerminalTone, PseudoTerminalGetsOneBellByte) {
  Pty pty;
  ASSERT_GE(pty.terminal, 0);
  EXPECT_EQ(platform::ToneOnTerminal(pty.name.c_str(), 1200, 500), platform::ToneTarget::Bell);
  EXPECT_EQ(pty.Received(), "\a");
}

TEST(TerminalTone, NoToneOfNoLengthOrPitch) {
  Pty pty;
  ASSERT_GE(pty.terminal, 0);
  EXPECT_EQ(platform::ToneOnTerminal(pty.name.c_str(), 0, 500), platform::ToneTarget::Nothing);
  EXPECT_EQ(platform::ToneOnTerminal(pty.name.c_str(), 1200, 0), platform::ToneTarget::Nothing);
  EXPECT_EQ(pty.Received(), "");
}

TEST(TerminalTone, NothingWithoutAControllingTerminal) {
  const int status = InNewSession(nullptr, [] {
    return platform::ToneOnTerminal("/dev/tty", 1200, 500) == platform::ToneTarget::Nothing ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST(TerminalTone, ControllingTerminalGetsTheBell) {
  Pty pty;
  ASSERT_GE(pty.terminal, 0);
  const int status = InNewSession(&pty, [] {
    return platform::ToneOnTerminal("/dev/tty", 1200, 500) == platform::ToneTarget::Bell ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pty.Received(), "\a");
}

// A job in the background of a terminal with "stty tostop" would be stopped
// by its write; the bell rings and the program goes on.
TEST(TerminalTone, BackgroundJobIsNotStoppedByTheBell) {
  Pty pty;
  ASSERT_GE(pty.terminal, 0);
  termios mode{};
  ASSERT_EQ(tcgetattr(pty.terminal, &mode), 0);
  mode.c_lflag |= TOSTOP;
  ASSERT_EQ(tcsetattr(pty.terminal, TCSANOW, &mode), 0);
  const int status = InNewSession(&pty, [] {
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);  // a process group of its own, not the terminal's foreground one
      _exit(platform::ToneOnTerminal("/dev/tty", 1200, 500) == platform::ToneTarget::Bell ? 0 : 1);
    }
    setpgid(job, job);
    int jobStatus = 0;
    waitpid(job, &jobStatus, WUNTRACED);
    if (WIFSTOPPED(jobStatus)) {
      kill(job, SIGKILL);
      waitpid(job, &jobStatus, 0);
      return 2;
    }
    return WIFEXITED(jobStatus) ? WEXITSTATUS(jobStatus) : 3;
  });
  EXPECT_EQ(status, 0) << "2: the job was stopped";
  EXPECT_EQ(pty.Received(), "\a");
}

}  // namespace
