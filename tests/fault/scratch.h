// A fresh folder below the system's temporary folder, removed with the
// object: the areas of the tests that run the real programs on real files.
#pragma once

#include <filesystem>
#include <string>

#include "areas.h"

namespace fault {

class Scratch final : public Disk {
 public:
  Scratch();
  ~Scratch() override;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  void Put(const std::string& relative, const std::string& bytes) const;
  std::string Get(const std::string& relative) const;
  bool Has(const std::string& relative) const;
  // Every regular file below the folder.
  Files Snapshot() const override;
  void Move(const std::string& from, const std::string& to) override;
  // Empties the folder and writes exactly these files.
  void Restore(const Files& files) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace fault
