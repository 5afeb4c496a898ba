#include "win32_file_system.h"

#include "win32_errors.h"
#include "win32_file.h"
#include "win32_folder.h"
#include "win32_handle.h"
#include "win32_names.h"
#include "win32_stat.h"

namespace platform::win32 {

Status Win32FileSystem::OpenRead(const std::string& path, Share share, std::unique_ptr<File>& file) {
  file.reset();
  std::wstring wide;
  if (path.empty() || !Wide(path, wide)) return Own(Failure::NotFound, path, "no such file or folder");
  const std::string shown = HostPath(path);
  const std::wstring system = SystemPathOf(wide);
  // The configuration file keeps the DOS rules: it cannot be deleted or
  // renamed while it is open; and a link to it is followed.
  const DWORD shareFlags = ShareOf(share);
  Handle h(CreateFileW(system.c_str(), GENERIC_READ, shareFlags, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr));
  if (!h.valid()) {
    const DWORD error = GetLastError();
    FileInfo info;
    if (error == ERROR_ACCESS_DENIED && StatPath(system, shown, true, info).ok() && info.type == NodeType::Folder)
      return Status(Failure::NotAFile, static_cast<int>(error), shown, kIsFolder);
    return FromError(error, shown);
  }
  BY_HANDLE_FILE_INFORMATION f;
  const Status s = CheckRegular(h.get(), shown, f);
  if (!s.ok()) return s;
  file = std::make_unique<Win32File>(h.Release(), shown, GENERIC_READ, shareFlags, IdentityOf(f), false);
  return Status();
}

Status Win32FileSystem::OpenFolder(const std::string& path, std::unique_ptr<Folder>& folder) {
  folder.reset();
  std::wstring wide, full;
  if (path.empty() || !Wide(path, wide) || !FullPath(wide, full)) return Own(Failure::NotFound, path, reason::kNoFolder);
  const std::string shown = Narrow(SpeltOnDisk(full));
  // With its separator at the end, the folder's last name is a name on the
  // way and keeps a blank or a dot at its end, as DOS kept it.
  std::wstring system = ForSystem(full);
  if (!IsSeparator(system.back())) system += L'\\';
  // Shared every way: the BBS and its upload processor go on using the folder.
  Handle h(CreateFileW(system.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) {
    const DWORD error = GetLastError();
    if (FailureOf(error) == Failure::NotFound) return Status(Failure::NotFound, static_cast<int>(error), shown, reason::kNoFolder);
    return FromError(error, shown);
  }
  BY_HANDLE_FILE_INFORMATION f;
  if (!GetFileInformationByHandle(h.get(), &f)) return FromError(GetLastError(), shown);
  if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return Status(Failure::NotFound, ERROR_DIRECTORY, shown, reason::kNoFolder);
  folder = std::make_unique<Win32Folder>(h.Release(), system, shown);
  return Status();
}

std::string Win32FileSystem::HostPath(const std::string& path) {
  std::wstring wide, full;
  if (!Wide(path, wide) || !FullPath(wide.empty() ? std::wstring(L".") : wide, full)) return path;
  return Narrow(SpeltOnDisk(full));
}

}  // namespace platform::win32
