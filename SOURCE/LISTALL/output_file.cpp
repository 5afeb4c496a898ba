#include "output_file.h"

#include "dos_name.h"

namespace listall {

bool OutputFile::Name(const std::string& path) {
  path_ = path;
  if (path.empty() || platform::IsSeparator(path.back())) return false;
  const auto [begin, end] = platform::LastName(path);
  name_ = path.substr(begin, end - begin);
  folderPath_ = begin == 0 ? "." : path.substr(0, begin);
  // Ours alone: named after the output, so that a run killed while writing
  // leaves a file that the next run knows it may take back.
  tempName_ = name_ + ".listall-tmp";
  return true;
}

platform::Status OutputFile::OpenFolder(platform::FileSystem& files) {
  separator_ = files.Separator();
  platform::Status s = files.OpenFolder(folderPath_, folder_);
  if (s.ok()) s = folder_->Info(folderInfo_);
  if (!s.ok()) folder_.reset();
  return s;
}

std::string OutputFile::HostPath() const {
  if (!folder_) return path_;
  std::string out = folder_->path();
  if (out.empty() || out.back() != separator_) out.push_back(separator_);
  return out + name_;
}

platform::Status OutputFile::CreateTemp(std::unique_ptr<platform::File>& file) {
  platform::Status s = folder_->CreateNew(tempName_, platform::Share::DenyReadWrite, file);
  if (s.failure() != platform::Failure::Exists) return s;
  // Left by an earlier run that did not get to rename it; never a link or
  // anything else that is not a plain file.
  platform::FileInfo stale;
  const platform::Status looked = folder_->Stat(tempName_, false, stale);
  if (!looked.ok() || stale.type != platform::NodeType::File) return s;
  const platform::Status deleted = folder_->Delete(tempName_);
  if (!deleted.ok()) return deleted;
  return folder_->CreateNew(tempName_, platform::Share::DenyReadWrite, file);
}

OutputFile::Result OutputFile::Write(const std::vector<std::string_view>& parts, const platform::FileInfo& config,
                                     platform::Status& why) {
  why = platform::Status();
  platform::FileInfo old;
  why = folder_->Stat(name_, false, old);
  if (!why.ok() && why.failure() != platform::Failure::NotFound) return Result::Failed;
  why = platform::Status();
  switch (old.type) {
    case platform::NodeType::Missing:
    case platform::NodeType::File:
      break;
    case platform::NodeType::Link:
      return Result::IsLink;
    case platform::NodeType::Folder:
    case platform::NodeType::Other:
      return Result::NotAFile;
  }
  if (old.type == platform::NodeType::File && config.type == platform::NodeType::File && old.SameFile(config))
    return Result::IsConfig;

  std::unique_ptr<platform::File> temp;
  why = CreateTemp(temp);
  if (!why.ok()) return Result::Failed;
  auto fail = [&](platform::Status s) {
    why = std::move(s);
    temp.reset();
    folder_->Delete(tempName_);
    return Result::Failed;
  };
  // Readable by whoever could read the old one (a web server, say).
  if (old.type == platform::NodeType::File) {
    platform::Status s = temp->TakeOwnerAndMode(old);
    if (!s.ok()) return fail(s);
  }
  for (std::string_view part : parts) {
    platform::Status s = temp->Write(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    if (!s.ok()) return fail(s);
  }
  if (platform::Status s = temp->Sync(); !s.ok()) return fail(s);
  if (platform::Status s = temp->Close(); !s.ok()) return fail(s);
  temp.reset();
  if (platform::Status s = folder_->Replace(tempName_, name_); !s.ok()) return fail(s);
  // The new name made durable too; the output is in place whatever this says.
  if (platform::Status s = folder_->Sync(); !s.ok()) {
    why = s;
    return Result::Failed;
  }
  return Result::Written;
}

}  // namespace listall
