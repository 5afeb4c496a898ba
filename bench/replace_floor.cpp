// The least that a durable replacement of a list can cost on this disk, for
// bench/run.sh to set TIDYLIST beside: the old list mapped (every page at
// once), its bytes written unchanged into a new file of the same folder in one pass (the
// writeback started as often as TIDYLIST starts it), that file made durable, then renamed over
// the list. No reading into memory of our own, no tidying, no sorting.
//
//   replace_floor FOLDER/LIST      exits 0 when the new file is in place
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tuning.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: replace_floor FOLDER/LIST\n");
    return 2;
  }
  const std::string list = argv[1];
  const std::string folder = list.find('/') == std::string::npos ? "." : list.substr(0, list.rfind('/'));
  const std::string temp = folder + "/00000001.TMP";
  const int in = open(list.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0) {
    std::perror(list.c_str());
    return 1;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  const void* bytes = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, in, 0) : nullptr;
  if (bytes == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    std::perror(temp.c_str());
    return 1;
  }
  constexpr size_t kChunk = common::tuning::kSyncEvery;
  for (size_t at = 0; at < size;) {
    const size_t n = size - at < kChunk ? size - at : kChunk;
    const ssize_t put = write(out, static_cast<const char*>(bytes) + at, n);
    if (put <= 0) {
      std::perror("write");
      return 1;
    }
    at += static_cast<size_t>(put);
    sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  if (fdatasync(out) != 0 || close(out) != 0 || rename(temp.c_str(), list.c_str()) != 0) {
    std::perror(temp.c_str());
    return 1;
  }
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) {
    std::perror(folder.c_str());
    return 1;
  }
  return 0;
}
