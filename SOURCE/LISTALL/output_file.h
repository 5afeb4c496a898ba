// An output named on the command line, written as a whole or not at all: into
// a new file beside it, made durable, then put in its place by one replacing
// rename. Never through a link that stands at its name, and never a file
// that another program put under the new file's name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace listall {

class OutputFile {
 public:
  enum class Result {
    Written,
    IsLink,     // a symbolic link stands at its name: nothing written
    NotAFile,   // a folder, a pipe or a device stands there
    IsConfig,   // the name is the configuration file itself
    Failed,     // a call failed (`why` says which); whatever stood there is untouched
  };

  // Splits the path into its folder and its last name. False when it ends in
  // a separator: then it names no file.
  bool Name(const std::string& path);
  // Opens its folder, whose identity the areas' folders are compared with.
  platform::Status OpenFolder(platform::FileSystem& files);

  const std::string& path() const { return path_; }  // as typed
  const std::string& name() const { return name_; }
  const platform::FileInfo& folderInfo() const { return folderInfo_; }
  // The first area whose folder is the output's own, or 0.
  long insideArea() const { return insideArea_; }
  void SetInsideArea(long number) { insideArea_ = number; }
  // The host path, for the line on standard error.
  std::string HostPath() const;

  // `config` is the identity of the configuration file (type Missing: unknown).
  Result Write(const std::vector<std::string_view>& parts, const platform::FileInfo& config, platform::Status& why);

 private:
  // The names that a new file beside the output may take, one after the other.
  static constexpr int kTempNames = 10;
  platform::Status CreateTemp(std::unique_ptr<platform::File>& file, std::string& tempName);
  std::string path_;
  std::string folderPath_;
  std::string name_;
  std::unique_ptr<platform::Folder> folder_;
  platform::FileInfo folderInfo_;
  char separator_ = '/';
  long insideArea_ = 0;
};

}  // namespace listall
