#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "speaker_terminal.h"

namespace dos {

bool RingBell(int fd) {
  // With SIGTTOU blocked the terminal takes the byte from a background job
  // as well; otherwise "stty tostop" would stop the program at its alarm.
  // The programs have one thread, so the process mask is the thread's.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  const bool masked = sigprocmask(SIG_BLOCK, &ttou, &before) == 0;
  static const char kBell = 0x07;
  ssize_t put;
  do {
    put = write(fd, &kBell, 1);
  } while (put < 0 && errno == EINTR);
  if (masked) sigprocmask(SIG_SETMASK, &before, nullptr);
  return put == 1;
}

}  // namespace dos
