#include "win32_open_files.h"

#include "file_system.h"
#include "win32_file.h"
#include "win32_guard.h"
#include "win32_stat.h"

namespace platform::win32 {

void OpenFiles::Add(Win32File* file) {
  Guard hold(lock_);
  files_.push_back(file);
}

void OpenFiles::Remove(Win32File* file) {
  Guard hold(lock_);
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i] == file) {
      files_[i] = files_.back();
      files_.pop_back();
      return;
    }
}

bool OpenFiles::MoveClosingOurs(const std::wstring& from, const std::wstring& to, DWORD flags, HANDLE volumeHint,
                                DWORD& error) {
  FileInfo target;
  if (!StatPath(to, std::string(), false, target).ok() || target.type != NodeType::File) return false;
  const Identity id{target.device, target.inode};
  // Ours stay registered meanwhile: none of them closes for good under the move.
  Guard hold(lock_);
  std::vector<Win32File*> ours;
  for (Win32File* file : files_)
    if (file->identity() == id) ours.push_back(file);
  if (ours.empty()) return false;
  for (Win32File* file : ours) file->Suspend();
  const bool moved = MoveFileExW(from.c_str(), to.c_str(), flags) != 0;
  if (!moved) error = GetLastError();
  for (Win32File* file : ours) file->Resume(volumeHint);
  return moved;
}

OpenFiles& Registered() {
  static OpenFiles files;
  return files;
}

}  // namespace platform::win32
