// Writes generated file-area lists for the whole-run benchmark.
//
//   make_list [--seed S] ENTRIES FILE            one list
//   make_list [--seed S] --areas N ENTRIES DIR   DIR/AREA1/SFFILES.BBS .. DIR/AREAn/SFFILES.BBS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "list_gen.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: make_list [--seed S] ENTRIES FILE\n"
               "       make_list [--seed S] --areas N ENTRIES DIR\n");
  return 2;
}

// Takes the string only if strtoull used all of it: "12x" and "" fail. The value is overwritten
// even then.
bool ParseCount(const char* s, uint64_t& value) {
  char* end = nullptr;
  value = std::strtoull(s, &end, 10);
  return *s && *end == '\0';
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");  // binary: the CR LF are ours already
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed after a short write too; its result counts
  // because buffered bytes may fail only here.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed = 20240601, areas = 0;
  std::vector<const char*> rest;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      if (!ParseCount(argv[++i], seed)) return Usage();
    } else if (std::strcmp(argv[i], "--areas") == 0 && i + 1 < argc) {
      // Zero areas is refused because 0 stands for the single-list form below.
      if (!ParseCount(argv[++i], areas) || areas == 0) return Usage();
    } else {
      rest.push_back(argv[i]);
    }
  }
  uint64_t entries = 0;
  if (rest.size() != 2 || !ParseCount(rest[0], entries)) return Usage();

  std::vector<uint8_t> bytes;
  if (areas == 0) {
    bench::ListShape shape;
    shape.entries = entries;
    shape.seed = seed;
    shape.sectionEvery = 5000;
    // An entry averages about 112 bytes: 32 before the description, 64 of description, 2 for the
    // line end and 14 of continuation lines. So the vector rarely has to grow.
    bytes.reserve(entries * 120 + 4096);
    bench::MakeList(shape, bytes);
    if (!WriteFile(rest[1], bytes)) {
      std::perror(rest[1]);
      return 1;
    }
    return 0;
  }

  for (uint64_t a = 1; a <= areas; ++a) {
    const std::filesystem::path dir = std::filesystem::path(rest[1]) / ("AREA" + std::to_string(a));
    std::error_code ec;
    // A directory that exists already is no error, so a second run overwrites the lists in place.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::fprintf(stderr, "%s: %s\n", dir.c_str(), ec.message().c_str());
      return 1;
    }
    bench::ListShape shape;
    shape.entries = entries;
    shape.seed = seed + a * 0x9E3779B97F4A7C15ull;  // every area a list of its own
    // MakeList appends, so without this each file would also hold the areas before it. The
    // capacity stays for the next list.
    bytes.clear();
    bench::MakeList(shape, bytes);
    const std::string path = (dir / "SFFILES.BBS").string();
    if (!WriteFile(path, bytes)) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
