// Forwarding implementations of File and Folder: a wrapper that changes a few
// calls derives from these and overrides only those, and a call added to the
// interface is forwarded everywhere by adding it here.
#pragma once

#include <memory>
#include <utility>

#include "file_system.h"

namespace platform {

// Owns one File and passes each call to it unchanged, so a derived class overrides just what it
// wants to alter. Calls go inward only: when the wrapped file uses one of its own methods inside
// another, as PosixFile::Append uses Write, an override of Write in the wrapper is not reached,
// and both have to be overridden.
class FileWrapper : public File {
 public:
  // Takes ownership. `base` must not be null, since the calls below go through it without a check.
  explicit FileWrapper(std::unique_ptr<File> base) : base_(std::move(base)) {}

  Status Read(uint8_t* data, size_t n, size_t& got) override { return base_->Read(data, n, got); }
  Status ReadAt(uint64_t offset, uint8_t* data, size_t n, size_t& got) override {
    return base_->ReadAt(offset, data, n, got);
  }
  Status Write(const uint8_t* data, size_t n) override { return base_->Write(data, n); }
  Status Append(const uint8_t* data, size_t n) override { return base_->Append(data, n); }
  Status Sync() override { return base_->Sync(); }
  // StartSync, GetMark and SetMark have default bodies in File, so leaving out one of these
  // forwards would still compile and the wrapped file would silently not be asked.
  void StartSync() override { base_->StartSync(); }
  Status Close() override { return base_->Close(); }
  Status Info(FileInfo& info) override { return base_->Info(info); }
  Status TakeOwnerAndMode(const FileInfo& from) override { return base_->TakeOwnerAndMode(from); }
  Status GetMark(std::string_view key, uint64_t& value) override { return base_->GetMark(key, value); }
  Status SetMark(std::string_view key, uint64_t value) override { return base_->SetMark(key, value); }
  const std::string& path() const override { return base_->path(); }

  // Lends the wrapped file, valid while the wrapper lives. A folder whose files are wrapped needs
  // it in GiveName, because PosixFolder casts the file it gets to its own type.
  File& base() { return *base_; }

 private:
  std::unique_ptr<File> base_;
};

// The same for a folder, which it owns with its lock. Files come back as the wrapped folder made
// them; a derived class that wants to see their calls wraps them in the four methods that open or
// create.
class FolderWrapper : public Folder {
 public:
  explicit FolderWrapper(std::unique_ptr<Folder> base) : base_(std::move(base)) {}

  const std::string& path() const override { return base_->path(); }
  Status Info(FileInfo& info) override { return base_->Info(info); }
  Status Lock() override { return base_->Lock(); }
  Status Find(std::string_view name, std::string& onDisk) override { return base_->Find(name, onDisk); }
  Status Stat(std::string_view name, bool follow, FileInfo& info) override { return base_->Stat(name, follow, info); }
  Status List(std::vector<DirEntry>& entries) override { return base_->List(entries); }
  Status OpenRead(std::string_view name, Share share, std::unique_ptr<File>& file) override {
    return base_->OpenRead(name, share, file);
  }
  Status OpenAppend(std::string_view name, Share share, std::unique_ptr<File>& file) override {
    return base_->OpenAppend(name, share, file);
  }
  Status CreateNew(std::string_view name, Share share, std::unique_ptr<File>& file) override {
    return base_->CreateNew(name, share, file);
  }
  Status CreateUnnamed(std::unique_ptr<File>& file) override { return base_->CreateUnnamed(file); }
  // `unnamed` is a file of this folder as the wrapper handed it out: a
  // wrapper whose files wrap the base's hands the base's file on.
  Status GiveName(File& unnamed, std::string_view name) override { return base_->GiveName(unnamed, name); }
  Status Rename(std::string_view from, std::string_view to) override { return base_->Rename(from, to); }
  Status Replace(std::string_view from, std::string_view to) override { return base_->Replace(from, to); }
  Status Exchange(std::string_view a, std::string_view b) override { return base_->Exchange(a, b); }
  Status Link(std::string_view existing, std::string_view name) override { return base_->Link(existing, name); }
  Status Delete(std::string_view name) override { return base_->Delete(name); }
  // The wrapped folder may delete through its own Delete, as PosixFolder does, so an override of
  // Delete alone misses these.
  Status DeleteUnlessWritten(std::string_view name) override { return base_->DeleteUnlessWritten(name); }
  Status WrittenByAnother(std::string_view name, bool& written) override { return base_->WrittenByAnother(name, written); }
  Status Sync() override { return base_->Sync(); }

 private:
  std::unique_ptr<Folder> base_;
};

}  // namespace platform
