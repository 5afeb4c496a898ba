/*
 * Makes paths absolute, gives them the form the system calls take, and finds how their names are
 * spelt on disk. FullPath comes first: ForSystem and SpeltOnDisk expect its result, because the
 * root and the long form are judged from a path's opening characters. Nothing is kept between
 * calls, but a relative path depends on the process's current folder at that moment.
 */
#include "win32_names.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstring>

namespace platform::win32 {
namespace {

// From this length on a path goes to the system in its "\\?\" form, which
// has no MAX_PATH limit (a folder path must leave room for an 8.3 name).
constexpr size_t kLongPath = 248;

// Steps past up to n names and one separator after each, stopping at the end of the path. For
// "\\srv\pub\x" with i = 2 and n = 2 it returns 10, the index of "x".
size_t SkipNames(const std::wstring& p, size_t i, int n) {
  for (int k = 0; k < n && i < p.size(); ++k) {
    while (i < p.size() && !IsSeparator(p[i])) ++i;
    if (i < p.size()) ++i;
  }
  return i;
}

// The root of a full path: "C:\", "\\server\share\", and their "\\?\" forms.
size_t RootLength(const std::wstring& p) {
  size_t i = 0;
  const bool device = p.size() >= 4 && IsSeparator(p[0]) && IsSeparator(p[1]) && (p[2] == L'?' || p[2] == L'.') &&
                      IsSeparator(p[3]);
  if (device) {
    i = 4;
    if (p.size() >= i + 4 && (p[i] == L'U' || p[i] == L'u') && (p[i + 1] == L'N' || p[i + 1] == L'n') &&
        (p[i + 2] == L'C' || p[i + 2] == L'c') && IsSeparator(p[i + 3]))
      return SkipNames(p, i + 4, 2);
  }
  // "C:\DOS" gives 3 and "\\?\C:\DOS" gives 7; "C:" without a separator gives 2.
  if (p.size() >= i + 2 && p[i + 1] == L':') {
    i += 2;
    if (i < p.size() && IsSeparator(p[i])) ++i;
    return i;
  }
  if (device) return SkipNames(p, i, 1);
  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) return SkipNames(p, 2, 2);
  return !p.empty() && IsSeparator(p[0]) ? 1 : 0;
}

// The "\\?\" form of any full path: no name in it is changed, not even one
// that ends in a blank or a dot.
std::wstring Verbatim(const std::wstring& full) {
  if (full.size() >= 4 && IsSeparator(full[0]) && IsSeparator(full[1]) && (full[2] == L'?' || full[2] == L'.'))
    return full;
  if (full.size() >= 2 && full[1] == L':') return L"\\\\?\\" + full;
  if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) return L"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

}  // namespace

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  if (IsSeparator(folder.back())) return folder + name;
  return folder + L"\\" + name;
}

std::string JoinShown(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (!out.empty() && out.back() != '\\') out += '\\';
  out.append(name);
  return out;
}

bool FullPath(const std::wstring& given, std::wstring& full) {
  full.clear();
  if (given.empty()) return false;
  DWORD need = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  for (int tries = 0; tries < 3 && need > 0; ++tries) {
    full.assign(need, L'\0');
    const DWORD got = GetFullPathNameW(given.c_str(), need, full.data(), nullptr);
    if (got == 0) break;
    // On success the count leaves out the terminating null, so it is below need; a buffer too
    // small returns the size required, null included.
    if (got < need) {
      full.resize(got);
      // The root keeps its separator: "C:\AREA\" becomes "C:\AREA", but "C:\" stays, since "C:"
      // alone would mean the current folder of that drive.
      const size_t root = RootLength(full);
      while (full.size() > root && IsSeparator(full.back())) full.pop_back();
      return true;
    }
    need = got;  // the current folder changed in between
  }
  full.clear();
  return false;
}

std::wstring ForSystem(const std::wstring& full) { return full.size() < kLongPath ? full : Verbatim(full); }

std::wstring SystemPathOf(const std::wstring& given) {
  std::wstring full;
  // A path that cannot be resolved goes on as given, so the caller's own system call reports the
  // error.
  if (!FullPath(given, full) || full.size() < kLongPath) return given;
  return ForSystem(full);
}

std::wstring SpeltOnDisk(const std::wstring& full) {
  const size_t root = RootLength(full);
  std::wstring out = full.substr(0, root);
  if (out.size() >= 2 && out[1] == L':' && out[0] >= L'a' && out[0] <= L'z') out[0] = static_cast<wchar_t>(out[0] - 0x20);
  bool there = true;
  size_t i = root;
  while (i < full.size()) {
    size_t j = i;
    while (j < full.size() && !IsSeparator(full[j])) ++j;
    std::wstring name = full.substr(i, j - i);
    i = j < full.size() ? j + 1 : j;
    if (name.empty()) continue;
    // A wildcard would make the search return some other file's name.
    if (there && name.find_first_of(L"*?") == std::wstring::npos) {
      WIN32_FIND_DATAW found;
      // The search takes the verbatim form, so a blank or dot at the end of a name still counts.
      const HANDLE h = FindFirstFileExW(Verbatim(Join(out, name)).c_str(), FindExInfoBasic, &found,
                                        FindExSearchNameMatch, nullptr, 0);
      if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        name = found.cFileName;
      } else {
        // Below a name that was not found nothing more is looked up; the remaining names are
        // copied as given.
        there = false;
      }
    }
    out = Join(out, name);
  }
  return out;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Separators would lead out of the folder, and a colon would name a stream or a drive.
  for (char c : name)
    if (c == '\0' || std::strchr("\\/:*?\"<>|", c) != nullptr) return false;
  return true;
}

}  // namespace platform::win32
