#include "win32_stat.h"

#include "win32_errors.h"
#include "win32_handle.h"

namespace platform::win32 {
namespace {

constexpr int64_t kTicksFrom1601To1970 = 116444736000000000LL;

}  // namespace

Identity IdentityOf(const BY_HANDLE_FILE_INFORMATION& f) {
  return Identity{f.dwVolumeSerialNumber, (static_cast<uint64_t>(f.nFileIndexHigh) << 32) | f.nFileIndexLow};
}

FileInfo InfoOf(const BY_HANDLE_FILE_INFORMATION& f) {
  // From 100 ns steps since 1601 to nanoseconds since 1970, which fit 64 bits.
  const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(f.ftLastWriteTime.dwHighDateTime) << 32) |
                                             f.ftLastWriteTime.dwLowDateTime);
  FileInfo info;
  info.type = (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? NodeType::Folder : NodeType::File;
  const Identity id = IdentityOf(f);
  info.device = id.volume;
  info.inode = id.index;
  info.size = (static_cast<uint64_t>(f.nFileSizeHigh) << 32) | f.nFileSizeLow;
  info.mtimeNs = (ticks - kTicksFrom1601To1970) * 100;
  return info;
}

bool IsLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

bool IsLinkOpen(HANDLE h, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return true;  // cannot tell: refused
  return IsLinkTag(tag.ReparseTag);
}

Status CheckRegular(HANDLE h, const std::string& shown, BY_HANDLE_FILE_INFORMATION& f) {
  if (GetFileType(h) != FILE_TYPE_DISK) return Own(Failure::NotAFile, shown, reason::kNotAFile);
  if (!GetFileInformationByHandle(h, &f)) return FromError(GetLastError(), shown);
  if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Own(Failure::NotAFile, shown, kIsFolder);
  return Status();
}

Status StatPath(const std::wstring& path, const std::string& shown, bool follow, FileInfo& info) {
  info = FileInfo();
  // Attributes only: this open conflicts with no sharing mode.
  Handle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
  if (!h.valid()) return FromError(GetLastError(), shown);
  if (GetFileType(h.get()) != FILE_TYPE_DISK) {
    info.type = NodeType::Other;
    return Status();
  }
  BY_HANDLE_FILE_INFORMATION f;
  if (!GetFileInformationByHandle(h.get(), &f)) return FromError(GetLastError(), shown);
  info = InfoOf(f);
  if (!follow && IsLinkOpen(h.get(), f.dwFileAttributes)) info.type = NodeType::Link;
  return Status();
}

NodeType TypeThrough(const std::wstring& path) {
  FileInfo info;
  return StatPath(path, std::string(), true, info).ok() ? info.type : NodeType::Missing;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace platform::win32
