// Paths and names on Windows: the names that may stand in a folder, the full
// path of what the programs give, its "\\?\" form for long paths, and the
// names of a path as spelt on disk. Private to the Windows file system.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

bool IsSeparator(wchar_t c);

// folder + "\" + name, for the system and for messages.
std::wstring Join(const std::wstring& folder, const std::wstring& name);
std::string JoinShown(const std::string& folder, std::string_view name);

// The absolute path, "." and ".." resolved, with "\" throughout and no
// separator at the end but the root's.
bool FullPath(const std::wstring& given, std::wstring& full);

// A full path as the system takes it: long ones in the "\\?\" form.
std::wstring ForSystem(const std::wstring& full);

// A path as the programs built it, as the system takes it.
std::wstring SystemPathOf(const std::wstring& given);

// The names of a full path that exist as spelt on disk, the rest as given.
std::wstring SpeltOnDisk(const std::wstring& full);

// A name that may stand in a folder: one name, no stream, no wildcard.
bool IsPlainName(std::string_view name);

}  // namespace platform::win32
