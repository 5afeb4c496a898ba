#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "speaker_terminal.h"

namespace platform {

bool RingBell(int fd) {
  // With SIGTTOU blocked the terminal takes the byte from a background job
  // as well; otherwise "stty tostop" would stop the program at its alarm.
  // The terminal looks at the writing thread's mask, and a run may have
  // other threads by now: only this thread's is changed.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  const bool masked = pthread_sigmask(SIG_BLOCK, &ttou, &before) == 0;
  static const char kBell = 0x07;
  ssize_t put;
  do {
    put = write(fd, &kBell, 1);
  } while (put < 0 && errno == EINTR);
  if (masked) pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return put == 1;
}

}  // namespace platform
