// The Windows file system against its contract (file_system.h), on the real
// system calls: what the end-to-end tests cannot see from outside. Built for
// Windows only and run under wine by tests/run-windows.sh; GoogleTest is not
// there, so the cases are plain functions and the run ends with one line,
// "N passed, M failed".
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "file_system.h"
#include "status.h"

namespace {

using platform::Failure;
using platform::FileInfo;
using platform::NodeType;
using platform::Share;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
int caseFailures = 0;

void Expect(bool ok, const char* what, int line) {
  if (ok) return;
  ++caseFailures;
  std::printf("  line %d: %s\n", line, what);
}
#define EXPECT(condition) Expect((condition), #condition, __LINE__)

// The temporary folder's own names may be spelt otherwise on disk than the
// system gives them: only the part below it is compared exactly.
bool EndsAs(const std::string& path, const std::string& whole, const std::string& tail) {
  if (path.size() != whole.size() || path.size() < tail.size()) return false;
  return path.compare(path.size() - tail.size(), tail.size(), tail) == 0 &&
         CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.data(), static_cast<int>(path.size()), whole.data(),
                        static_cast<int>(whole.size())) == CSTR_EQUAL;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring inner = path + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(inner);
      else
        DeleteFileW(inner.c_str());
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  RemoveDirectoryW(path.c_str());
}

// A fresh folder of its own for each case, in ASCII so that its path reads
// the same in code page 437.
class Scratch {
 public:
  Scratch() {
    static int count = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"tidylist-win32-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++count);
    CreateDirectoryW(root_.c_str(), nullptr);
  }
  ~Scratch() { RemoveTree(L"\\\\?\\" + root_); }

  // The path as the programs give it: bytes.
  std::string Path(const std::string& relative = "") const {
    std::string out(root_.begin(), root_.end());
    return relative.empty() ? out : out + "\\" + relative;
  }
  std::wstring WidePath(const std::wstring& relative) const { return root_ + L"\\" + relative; }

  void Put(const std::string& relative, const std::string& bytes) const {
    const HANDLE h = CreateFileW(WidePath(Wide(relative)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
  }
  void MakeFolder(const std::string& relative) const { CreateDirectoryW(WidePath(Wide(relative)).c_str(), nullptr); }

  std::unique_ptr<platform::Folder> Open(const std::string& relative = "") const {
    std::unique_ptr<platform::Folder> folder;
    platform::FileSystem::Default().OpenFolder(Path(relative), folder);
    return folder;
  }

 private:
  std::wstring root_;
};

std::string ReadAll(platform::File& file) {
  std::string out;
  uint8_t chunk[256];
  size_t got = 0;
  while (file.Read(chunk, sizeof chunk, got).ok() && got > 0) out.append(reinterpret_cast<char*>(chunk), got);
  return out;
}

// --- the cases -----------------------------------------------------------------

// The configuration file keeps the sharing modes of DOS; a list opened in an
// area shares deleting, so that it can be given a second name and replaced.
void SharingModes(Scratch& s) {
  s.Put("BBS.CFG", "config");
  s.Put("SFFILES.BBS", "list");
  std::unique_ptr<platform::File> config, second;
  EXPECT(platform::FileSystem::Default().OpenRead(s.Path("BBS.CFG"), Share::DenyReadWrite, config).ok());
  const platform::Status busy = platform::FileSystem::Default().OpenRead(s.Path("bbs.cfg"), Share::DenyNone, second);
  EXPECT(busy.failure() == Failure::Busy);
  EXPECT(busy.code() == ERROR_SHARING_VIOLATION);
  EXPECT(busy.reason() == platform::reason::kHeldOpen);
  EXPECT(!DeleteFileW(s.WidePath(L"BBS.CFG").c_str()));

  auto folder = s.Open();
  std::unique_ptr<platform::File> list;
  EXPECT(folder->OpenRead("SFFILES.BBS", Share::DenyWrite, list).ok());
  // Others may read it but not write it while we hold it.
  const HANDLE reader = CreateFileW(s.WidePath(L"SFFILES.BBS").c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  EXPECT(reader != INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  const HANDLE writer = CreateFileW(s.WidePath(L"SFFILES.BBS").c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  EXPECT(writer == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION);
  EXPECT(folder->Link("SFFILES.BBS", "SFFILES.TDL").ok());
  EXPECT(ReadAll(*list) == "list");
  // No handle crosses a replacement here: nothing is kept with the file, and
  // no two names are swapped.
  uint64_t mark = 0;
  EXPECT(list->GetMark("tidylist.taken", mark).failure() == Failure::Unsupported);
  EXPECT(list->SetMark("tidylist.taken", 4).failure() == Failure::Unsupported);
  EXPECT(folder->Exchange("SFFILES.BBS", "SFFILES.TDL").failure() == Failure::Unsupported);
  list.reset();

  // A writer that holds the list already: our open fails, and the area stops
  // before anything in it is touched.
  const HANDLE holder = CreateFileW(s.WidePath(L"SFFILES.BBS").c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  EXPECT(holder != INVALID_HANDLE_VALUE);
  const platform::Status refused = folder->OpenRead("SFFILES.BBS", Share::DenyWrite, list);
  EXPECT(refused.failure() == Failure::Busy);
  if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
}

void ReadAtLeavesThePositionAlone(Scratch& s) {
  s.Put("F", "0123456789");
  auto folder = s.Open();
  std::unique_ptr<platform::File> file;
  EXPECT(folder->OpenRead("F", Share::DenyNone, file).ok());
  uint8_t b[8] = {};
  size_t got = 0;
  EXPECT(file->Read(b, 2, got).ok() && got == 2 && b[0] == '0' && b[1] == '1');
  EXPECT(file->ReadAt(5, b, 3, got).ok() && got == 3 && b[0] == '5' && b[2] == '7');
  EXPECT(file->Read(b, 2, got).ok() && got == 2 && b[0] == '2' && b[1] == '3');
  EXPECT(file->ReadAt(20, b, 3, got).ok() && got == 0);
  EXPECT(file->Close().ok());
  EXPECT(file->Close().ok());  // a second close gives the first one's result
  EXPECT(!file->Read(b, 1, got).ok());
}

// The steps of a list replacement: the old list held, given its backup name,
// and replaced by one rename; both our files stay usable through it.
void ReplaceOverAHeldList(Scratch& s) {
  s.Put("SFFILES.BBS", "old list");
  auto folder = s.Open();
  std::unique_ptr<platform::File> held, temp;
  FileInfo old, fresh, now;
  EXPECT(folder->OpenRead("SFFILES.BBS", Share::DenyWrite, held).ok());
  EXPECT(held->Info(old).ok() && old.size == 8 && old.type == NodeType::File);
  EXPECT(folder->Link("SFFILES.BBS", "SFFILES.TDL").ok());
  EXPECT(folder->CreateNew("00000001.TMP", Share::DenyReadWrite, temp).ok());
  const std::string bytes = "new list";
  EXPECT(temp->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).ok());
  EXPECT(temp->Sync().ok());
  EXPECT(temp->Info(fresh).ok());
  EXPECT(folder->Replace("00000001.TMP", "SFFILES.BBS").ok());

  EXPECT(folder->Stat("SFFILES.BBS", false, now).ok() && now.SameFile(fresh));
  EXPECT(folder->Stat("SFFILES.TDL", false, now).ok() && now.SameFile(old));
  EXPECT(folder->Stat("00000001.TMP", false, now).failure() == Failure::NotFound);
  // The old file, through the handle we kept: the same file, its bytes, its sharing mode.
  EXPECT(held->Info(now).ok() && now.SameFile(old) && now.size == 8);
  uint8_t b[8] = {};
  size_t got = 0;
  EXPECT(held->ReadAt(0, b, 8, got).ok() && got == 8 && std::string(b, b + 8) == "old list");
  const HANDLE writer = CreateFileW(s.WidePath(L"SFFILES.TDL").c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT(writer == INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  // The new one writes on at its end.
  EXPECT(temp->Write(reinterpret_cast<const uint8_t*>("+"), 1).ok());
  EXPECT(temp->Info(now).ok() && now.size == 9);
  temp.reset();
  held.reset();
  EXPECT(folder->Delete("SFFILES.TDL").ok());
}

// One program in an area at a time, however the folder's path is spelt, and
// within one process as between two.
void LockGoesByTheFolder(Scratch& s) {
  s.MakeFolder("AREA");
  auto first = s.Open("AREA\\");
  auto second = s.Open("area");
  EXPECT(first && second);
  if (!first || !second) return;
  EXPECT(first->Lock().ok());
  EXPECT(first->Lock().ok());  // already ours
  const platform::Status busy = second->Lock();
  EXPECT(busy.failure() == Failure::Busy && busy.reason() == platform::reason::kLocked);
  // It blocks nobody's use of the folder.
  std::unique_ptr<platform::File> file;
  EXPECT(second->CreateNew("FILE", Share::DenyNone, file).ok());
  first.reset();
  EXPECT(second->Lock().ok());
}

void NamesAndKinds(Scratch& s) {
  s.Put("SfFiles.Bbs", "x");
  s.MakeFolder("SUB");
  auto folder = s.Open();
  std::string onDisk;
  EXPECT(folder->Find("SFFILES.BBS", onDisk).ok() && onDisk == "SfFiles.Bbs");
  EXPECT(folder->Find("MISSING", onDisk).failure() == Failure::NotFound);
  EXPECT(folder->Find("SUB\\SFFILES.BBS", onDisk).failure() == Failure::NotFound);  // one name, never a path
  EXPECT(folder->Find("*.BBS", onDisk).failure() == Failure::NotFound);
  EXPECT(folder->Find("SFFILES.BBS:stream", onDisk).failure() == Failure::NotFound);

  std::unique_ptr<platform::File> file;
  EXPECT(folder->OpenRead("SUB", Share::DenyNone, file).failure() == Failure::NotAFile);
  EXPECT(folder->OpenRead("NUL", Share::DenyNone, file).failure() == Failure::NotAFile);
  EXPECT(folder->OpenRead("MISSING", Share::DenyNone, file).failure() == Failure::NotFound);
  EXPECT(folder->CreateNew("sffiles.bbs", Share::DenyNone, file).failure() == Failure::Exists);
  EXPECT(folder->CreateNew("SUB", Share::DenyNone, file).failure() == Failure::Exists);
  EXPECT(folder->CreateUnnamed(file).failure() == Failure::Unsupported);
  EXPECT(folder->Delete("SUB").failure() == Failure::NotAFile);
  EXPECT(folder->Delete("MISSING").failure() == Failure::NotFound);

  FileInfo info;
  EXPECT(folder->Stat("SUB", false, info).ok() && info.type == NodeType::Folder);
  EXPECT(folder->Stat("sffiles.bbs", true, info).ok() && info.type == NodeType::File && info.size == 1);
  std::vector<platform::DirEntry> entries;
  EXPECT(folder->List(entries).ok());
  EXPECT(entries.size() == 2);
  for (const platform::DirEntry& e : entries)
    EXPECT((e.name == "SfFiles.Bbs" && e.type == NodeType::File) || (e.name == "SUB" && e.type == NodeType::Folder));

  s.Put("OTHER", "y");
  EXPECT(folder->Rename("OTHER", "SFFILES.BBS").failure() == Failure::Exists);
  EXPECT(folder->Link("OTHER", "sffiles.bbs").failure() == Failure::Exists);
  EXPECT(folder->Rename("OTHER", "THIRD").ok());
  EXPECT(folder->Replace("THIRD", "SFFILES.BBS").ok());


  std::unique_ptr<platform::Folder> none;
  EXPECT(platform::FileSystem::Default().OpenFolder(s.Path("MISSING\\"), none).failure() == Failure::NotFound);
  EXPECT(platform::FileSystem::Default().OpenFolder(s.Path("SfFiles.Bbs"), none).failure() == Failure::NotFound);
}

// Every byte of a name is one character of code page 437, and comes back as it was.
void NamesAreCodePage437(Scratch& s) {
  auto folder = s.Open();
  std::unique_ptr<platform::File> file;
  EXPECT(folder->CreateNew("\x84" "REA.TXT", Share::DenyNone, file).ok());
  file.reset();
  EXPECT(GetFileAttributesW(s.WidePath(L"\u00E4REA.TXT").c_str()) != INVALID_FILE_ATTRIBUTES);
  std::vector<platform::DirEntry> entries;
  EXPECT(folder->List(entries).ok() && entries.size() == 1 && entries[0].name == "\x84" "REA.TXT");
  // A name that code page 437 cannot show is shown with "?".
  CloseHandle(CreateFileW(s.WidePath(L"\u0416.TXT").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  EXPECT(folder->List(entries).ok() && entries.size() == 2);
  bool shown = false;
  for (const platform::DirEntry& e : entries) shown = shown || e.name == "?.TXT";
  EXPECT(shown);
}

// Host paths: absolute, the names that exist as spelt on disk, the rest as given.
void HostPathsAreSpeltAsOnDisk(Scratch& s) {
  s.MakeFolder("MixedCase");
  const std::string host = platform::FileSystem::Default().HostPath(s.Path("mixedcase/Not There\\"));
  EXPECT(EndsAs(host, s.Path("MixedCase\\Not There"), "\\MixedCase\\Not There"));
  auto folder = s.Open("MIXEDCASE\\");
  EXPECT(folder && EndsAs(folder->path(), s.Path("MixedCase"), "\\MixedCase"));
}

// Past MAX_PATH the paths still work, as the programs build them. (Wine has
// no such limit: there this shows that the long form of a path works.)
void LongPaths(Scratch& s) {
  std::string relative;
  for (int level = 0; level < 5; ++level) {
    relative += (relative.empty() ? "" : "\\") + std::string(60, static_cast<char>('A' + level));
    CreateDirectoryW((L"\\\\?\\" + s.WidePath(Wide(relative))).c_str(), nullptr);
  }
  EXPECT(s.Path(relative).size() > MAX_PATH);
  auto folder = s.Open(relative + "\\");
  EXPECT(folder != nullptr);
  if (!folder) return;
  EXPECT(folder->Lock().ok());
  std::unique_ptr<platform::File> file;
  EXPECT(folder->CreateNew("00000001.TMP", Share::DenyReadWrite, file).ok());
  file.reset();
  EXPECT(folder->Rename("00000001.TMP", "SFFILES.BBS").ok());
  std::vector<platform::DirEntry> entries;
  EXPECT(folder->List(entries).ok() && entries.size() == 1 && entries[0].name == "SFFILES.BBS");
  EXPECT(EndsAs(platform::FileSystem::Default().HostPath(s.Path(relative + "\\sffiles.bbs")),
                s.Path(relative + "\\SFFILES.BBS"), relative + "\\SFFILES.BBS"));
}

void ClockAndCalendar(Scratch&) {
  platform::Clock& clock = platform::Clock::Default();
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const int64_t system = ((static_cast<int64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) - 116444736000000000LL) * 100;
  const int64_t ours = clock.NowNs();
  EXPECT(ours - system > -2000000000LL && ours - system < 2000000000LL);
  // Noon of 15 July 2024, UTC: the same date in every time zone but the farthest.
  platform::CivilDate date;
  EXPECT(clock.LocalDate(1721044800LL * 1000000000LL, date));
  EXPECT(date.year == 2024 && date.month == 7 && (date.day == 15 || date.day == 14 || date.day == 16));
}

}  // namespace

int main() {
  struct Case {
    const char* name;
    void (*run)(Scratch&);
  };
  const Case cases[] = {
      {"SharingModes", SharingModes},
      {"ReadAtLeavesThePositionAlone", ReadAtLeavesThePositionAlone},
      {"ReplaceOverAHeldList", ReplaceOverAHeldList},
      {"LockGoesByTheFolder", LockGoesByTheFolder},
      {"NamesAndKinds", NamesAndKinds},
      {"NamesAreCodePage437", NamesAreCodePage437},
      {"HostPathsAreSpeltAsOnDisk", HostPathsAreSpeltAsOnDisk},
      {"LongPaths", LongPaths},
      {"ClockAndCalendar", ClockAndCalendar},
  };
  int passed = 0, failed = 0;
  for (const Case& c : cases) {
    caseFailures = 0;
    {
      Scratch scratch;
      c.run(scratch);
    }
    std::printf("%s %s\n", caseFailures == 0 ? "[ OK ]  " : "[ FAIL ]", c.name);
    (caseFailures == 0 ? passed : failed)++;
  }
  std::printf("win32: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
