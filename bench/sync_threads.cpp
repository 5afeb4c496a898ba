// How long the disk takes to make many small new files durable, one sync per
// file on 1 to 64 threads, against one syncfs of the whole file system: the
// figures behind the number of threads that wait for syncs.
//
//   sync_threads FOLDER [FILES]     FILES new files of 400 bytes each (1000)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<int> MakeFiles(const std::string& folder, int files, int round) {
  std::vector<int> fds;
  const std::string bytes(400, 'x');
  for (int k = 0; k < files; ++k) {
    const std::string path = folder + "/f" + std::to_string(round) + "_" + std::to_string(k);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::perror(path.c_str());
      std::exit(1);
    }
    fds.push_back(fd);
  }
  return fds;
}

double Millis(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sync_threads FOLDER [FILES]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int files = argc > 2 ? std::atoi(argv[2]) : 1000;
  int round = 0;
  for (int threads : {1, 4, 16, 48, 64}) {
    std::vector<int> fds = MakeFiles(folder, files, ++round);
    const auto t0 = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&] {
        for (size_t k; (k = next++) < fds.size();) fdatasync(fds[k]);
      });
    for (std::thread& t : pool) t.join();
    std::printf("fdatasync of %d files on %2d threads: %6.1f ms\n", files, threads, Millis(t0));
    for (int fd : fds) close(fd);
  }
  std::vector<int> fds = MakeFiles(folder, files, ++round);
  const auto t0 = std::chrono::steady_clock::now();
  syncfs(fds[0]);
  std::printf("one syncfs after %d files:           %6.1f ms\n", files, Millis(t0));
  for (int fd : fds) close(fd);
  return 0;
}
