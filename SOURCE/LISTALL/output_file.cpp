#include "output_file.h"

#include "dos_name.h"

namespace listall {

bool OutputFile::Name(const std::string& path) {
  path_ = path;
  if (path.empty() || platform::IsSeparator(path.back())) return false;
  const auto [begin, end] = platform::LastName(path);
  name_ = path.substr(begin, end - begin);
  folderPath_ = begin == 0 ? "." : path.substr(0, begin);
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

platform::Status OutputFile::CreateTemp(std::unique_ptr<platform::File>& file, std::string& tempName) {
  platform::Status s;
  for (int k = 0; k < kTempNames; ++k) {
    // Ours alone: named after the output, so that a file left by a run that
    // was killed is known for what it is.
    tempName = name_ + ".listall-tmp" + (k == 0 ? std::string() : std::to_string(k));
    s = folder_->CreateNew(tempName, platform::Share::DenyReadWrite, file);
    if (s.failure() != platform::Failure::Exists) return s;
    // Another run that writes it now holds it locked: the next name. Nobody
    // holds one left by a run that was killed: it is taken back.
    std::unique_ptr<platform::File> probe;
    if (!folder_->OpenRead(tempName, platform::Share::DenyReadWrite, probe).ok()) continue;
    probe.reset();
    if (!folder_->Delete(tempName).ok()) continue;
    s = folder_->CreateNew(tempName, platform::Share::DenyReadWrite, file);
    if (s.failure() != platform::Failure::Exists) return s;
  }
  return s;
}

OutputFile::Result OutputFile::Write(const std::vector<std::string_view>& parts, const platform::FileInfo& config,
                                     platform::Status& why) {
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
  std::string tempName;
  why = CreateTemp(temp, tempName);
  if (!why.ok()) return Result::Failed;
  bool ours = true;  // the temporary name still names our file
  auto fail = [&](platform::Status s) {
    why = std::move(s);
    temp.reset();
    if (ours) folder_->Delete(tempName);
    return Result::Failed;
  };
  platform::FileInfo made;
  if (platform::Status s = temp->Info(made); !s.ok()) return fail(s);
  // Readable by whoever could read the old one (a web server, say).
  if (old.type == platform::NodeType::File) {
    if (platform::Status s = temp->TakeOwnerAndMode(old); !s.ok()) return fail(s);
  }
  for (std::string_view part : parts) {
    platform::Status s = temp->Write(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    if (!s.ok()) return fail(s);
  }
  if (platform::Status s = temp->Sync(); !s.ok()) return fail(s);
  // Held open, and so locked, until it is in place; and only our own file goes there.
  platform::FileInfo there;
  const platform::Status looked = folder_->Stat(tempName, false, there);
  if (!looked.ok() || there.type != platform::NodeType::File || !there.SameFile(made)) {
    ours = false;
    return fail(looked.ok() ? platform::Status(platform::Failure::Other, 0, temp->path(), platform::reason::kChanged)
                            : looked);
  }
  if (platform::Status s = folder_->Replace(tempName, name_); !s.ok()) return fail(s);
  ours = false;
  // In place now; a failure from here on is still told.
  if (platform::Status s = temp->Close(); !s.ok()) return fail(s);
  temp.reset();
  if (platform::Status s = folder_->Sync(); !s.ok()) return fail(s);
  return Result::Written;
}

}  // namespace listall
