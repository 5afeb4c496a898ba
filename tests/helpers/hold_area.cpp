// Holds the lock of one area folder, as a run of the programs does, until
// its standard input ends: the other program in an area, for the end-to-end
// tests. Built for each host the programs are built for.
//
//   hold_area FOLDER    prints "held" once the lock is taken ("busy" when another
//                       program has it, status 1), and keeps it until the end of its input
#include <cstdio>
#include <memory>

#include "file_system.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: hold_area FOLDER\n", stderr);
    return 2;
  }
  std::unique_ptr<platform::Folder> folder;
  platform::Status s = platform::FileSystem::Default().OpenFolder(argv[1], folder);
  if (s.ok()) s = folder->Lock();
  if (!s.ok()) {
    std::puts(s.failure() == platform::Failure::Busy ? "busy" : "failed");
    std::fprintf(stderr, "hold_area: %s: %s\n", s.path().c_str(), s.reason().c_str());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
