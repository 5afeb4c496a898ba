/*
 * Keeps a folder tree on the real disk and exchanges it with memory as a map from relative path to
 * bytes. Snapshot fills such a map through Get and Restore writes one back through Put. Symlinks
 * and empty folders are not in the map, so they do not come back.
 */
#include "scratch.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace fault {

Scratch::Scratch() {
  std::string pattern = (fs::temp_directory_path() / "tidylist-fault-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real name only after this call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  dir_ = pattern;
}

Scratch::~Scratch() {
  std::error_code ignored;
  if (dir_.empty()) return;
  // A test may leave read-only folders behind.
  for (auto& p : fs::recursive_directory_iterator(dir_, ignored))
    fs::permissions(p.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir_, ignored);
}

void Scratch::Put(const std::string& relative, const std::string& bytes) const {
  const fs::path p = dir_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Scratch::Get(const std::string& relative) const {
  std::ifstream in(dir_ / relative, std::ios::binary | std::ios::ate);
  // A file that cannot be opened reads like an empty one; Has tells a missing one apart.
  if (!in) return {};
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Cuts the buffer to what was really read, should that be less than the size tellg gave.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

bool Scratch::Has(const std::string& relative) const { return fs::exists(dir_ / relative); }

Files Scratch::Snapshot() const {
  Files files;
  for (const auto& p : fs::recursive_directory_iterator(dir_))
    if (p.is_regular_file() && !p.is_symlink()) {
      const std::string relative = fs::relative(p.path(), dir_).generic_string();
      files[relative] = Get(relative);
    }
  return files;
}

void Scratch::Move(const std::string& from, const std::string& to) { fs::rename(dir_ / from, dir_ / to); }

void Scratch::Restore(const Files& files) const {
  std::error_code ignored;
  // The folder itself stays, so dir() remains valid.
  for (const auto& p : fs::directory_iterator(dir_)) fs::remove_all(p.path(), ignored);
  for (const auto& [relative, bytes] : files) Put(relative, bytes);
}

}  // namespace fault
