// The POSIX file system through the interface, on real files in a fresh
// folder per test that is also the current folder while the test runs.
// Promises that span processes (sharing modes, the folder lock) are tested
// with a second process; permission failures with one that runs without
// root's overrides.
#include "posix_file_system.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "load_list.h"
#include "services.h"
#include "skips.h"
#include "text_mode.h"

namespace platform {
// Failures by name in the messages of failed checks.
const char* FailureName(Failure f) {
  // There is no default case, so a compiler that checks switches over enums can point out a new
  // enumerator without a name. A value outside the enum falls through to "?".
  switch (f) {
    case Failure::None: return "None";
    case Failure::NotFound: return "NotFound";
    case Failure::Ambiguous: return "Ambiguous";
    case Failure::Busy: return "Busy";
    case Failure::Denied: return "Denied";
    case Failure::Exists: return "Exists";
    case Failure::NotAFile: return "NotAFile";
    case Failure::IsLink: return "IsLink";
    case Failure::NoSpace: return "NoSpace";
    case Failure::NoMemory: return "NoMemory";
    case Failure::NoHandles: return "NoHandles";
    case Failure::Unsupported: return "Unsupported";
    case Failure::Other: return "Other";
  }
  return "?";
}
// The test library finds PrintTo by the namespace of its argument, so both overloads have to stand
// in platform and not in the unnamed namespace below.
void PrintTo(Failure f, std::ostream* os) { *os << FailureName(f); }
void PrintTo(NodeType t, std::ostream* os) {
  // The enum's value is the index, so the names must keep the order of its enumerators, and a new
  // one needs its name here.
  static const char* const kNames[] = {"Missing", "File", "Folder", "Link", "Other"};
  *os << kNames[static_cast<int>(t)];
}
}  // namespace platform

namespace {

namespace fs = std::filesystem;

using platform::Failure;
using platform::NodeType;
using platform::Share;
using platform::Status;
using platform::posix::PosixFileSystem;
using platform::posix::PosixOptions;

// The array comes by reference, so its length is known and NULs inside it survive; N - 1 drops the
// one the compiler adds. "a\nb\0\r\n\x1A" has N = 8 and gives 7 bytes, where a plain conversion to
// a string would stop after 3.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// The pointer is good only as long as the string is. A temporary, as in U(std::string("new
// list")), lives to the end of the full expression, which covers the Write call it is passed to.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// "Failure code", and the path and reason behind it, for messages.
std::string Describe(const Status& s) {
  if (s.ok()) return "ok";
  return std::string(platform::FailureName(s.failure())) + " " + std::to_string(s.code()) + " (" + s.path() + ": " +
         s.reason() + ")";
}
// Only what the programs act on: the failure and the system's code.
std::string Short(const Status& s) {
  // Tests compare this text directly: "NotFound 2" carries ENOENT, while "Ambiguous 0" has code 0
  // because no system call failed.
  return s.ok() ? "ok" : std::string(platform::FailureName(s.failure())) + " " + std::to_string(s.code());
}

// Files are set up with plain system calls and not through the class under test, so that an error
// there cannot hide itself. Missing parent folders are made, and an existing file is emptied
// first. A failed ASSERT leaves this helper, not the test.
void Put(const std::string& path, const std::string& bytes) {
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// Any failure to open gives "<missing>", also a refused permission. The path is taken in its exact
// spelling, with the host's slashes.
std::string Get(const std::string& path) {
  std::string out;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return "<missing>";
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fd);
  return out;
}

// lstat does not follow links, so a dangling link counts as being there.
bool OnDisk(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A folder gives its names in no fixed order, so they are sorted. The order is by byte, capitals
// before small letters: "DATA.TXT", "Data.txt", "Dir", "dir".
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// All of a file from where it stands, in small reads.
std::string ReadAll(platform::File& f) {
  // A read that succeeds with no bytes is the end of the file. A failure comes back as text in
  // angle brackets, so that a comparison with the expected bytes fails and shows the reason.
  std::string out;
  uint8_t buffer[1000];
  for (;;) {
    size_t got = 0;
    const Status s = f.Read(buffer, sizeof buffer, got);
    if (!s.ok()) return "<" + Describe(s) + ">";
    if (got == 0) return out;
    out.append(reinterpret_cast<const char*>(buffer), got);
  }
}

// DenyNone asks for the least, so the read is refused only if another open denies reading.
std::string ReadFile(platform::FileSystem& files, const std::string& path) {
  std::unique_ptr<platform::File> f;
  const Status s = files.OpenRead(path, Share::DenyNone, f);
  return s.ok() ? ReadAll(*f) : "<" + Describe(s) + ">";
}

// On failure the check is recorded but the test goes on with what it got, so callers assert the
// pointer before they use it.
std::unique_ptr<platform::Folder> OpenFolder(platform::FileSystem& files, const std::string& path) {
  std::unique_ptr<platform::Folder> folder;
  const Status s = files.OpenFolder(path, folder);
  EXPECT_TRUE(s.ok()) << path << ": " << Describe(s);
  return folder;
}

// One string carries either outcome: the spelling on disk, or the failure in angle brackets, such
// as "<NotFound 2>".
std::string Found(platform::Folder& folder, const std::string& name) {
  std::string onDisk;
  const Status s = folder.Find(name, onDisk);
  return s.ok() ? onDisk : "<" + Short(s) + ">";
}

// A pipe may take fewer bytes than offered, so the rest is offered again from where the last write
// ended. An error ends the loop quietly, and the reader then sees a shortened text.
void WriteAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + at, bytes.size() - at);
    if (put <= 0) return;
    at += static_cast<size_t>(put);
  }
}

// On a pipe this returns only when the last write end is closed, so the caller must first close
// its own copy.
std::string ReadToEnd(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

// Runs `body` in a child process and gives back what it returned.
std::string InChild(const std::function<std::string()>& body) {
  // The child inherits a copy of the test's memory, so `body` may use captured values, but what it
  // changes is lost. Only the string sent through the pipe comes back.
  int fds[2];
  if (pipe(fds) != 0) return "<no pipe>";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    WriteAll(fds[1], body());
    // _exit runs no destructors, no exit handlers and no flush of standard output, so the child
    // neither tears down the fixture's folder nor prints the parent's buffered text a second time.
    _exit(0);
  }
  // While this copy of the write end stays open, the read below would never see the end of the
  // pipe.
  close(fds[1]);
  // Reading comes before waiting: a child with more text than the pipe holds blocks until someone
  // reads, and a parent already in waitpid would then wait forever.
  std::string out = ReadToEnd(fds[0]);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A crash inside `body` shows up here, and whatever text had arrived by then is dropped.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<the child failed>";
  return out;
}

// Serves as the group id as well as the user id.
constexpr uid_t kNobody = 65534;
// Callers compare the result with this text and skip the test instead of failing it.
const std::string kCannotDrop = "<cannot run without root's rights>";

// In a child process, as a user without root's overrides of permissions (the
// same steps as `setpriv --reuid=65534 --regid=65534 --clear-groups`), so
// that the permission checks apply when the tests run as root.
std::string AsUnprivileged(const std::function<std::string()>& body) {
  return InChild([&] {
    // A run that is not root has no overrides to give up, so `body` runs as the user it is.
    if (geteuid() == 0) {
      // The order matters: changing groups needs root's rights, which are gone once the user id is
      // changed. Real, effective and saved ids are all set, so that none is left to return to.
      if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
          setresuid(kNobody, kNobody, kNobody) != 0 || geteuid() != kNobody)
        return kCannotDrop;
    }
    return body();
  });
}

// A second process that does `hold` and then keeps everything it opened
// until it is killed.
class Holder {
 public:
  // The child sends one byte after `hold` has returned, and the constructor waits for it. Once the
  // object exists, the file or lock is therefore either held or `holding` is false; callers assert
  // `holding` before they rely on it.
  explicit Holder(const std::function<bool()>& hold) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const char ok = hold() ? '1' : '0';
      if (write(fds[1], &ok, 1) != 1) _exit(2);
      // pause returns when a signal handler has run, so it is called again. The process has to
      // stay alive, because its locks last only as long as it does.
      for (;;) pause();
    }
    close(fds[1]);
    char ok = 0;
    // If the child died before it wrote, its end of the pipe is closed and read gives 0; the check
    // fails and `holding` stays false instead of the test hanging.
    EXPECT_EQ(read(fds[0], &ok, 1), 1);
    close(fds[0]);
    holding = ok == '1';
  }
  ~Holder() { Kill(); }
  void Kill() {
    // A test may kill early and the destructor then calls again. The guard is essential: kill with
    // a pid of -1 would signal every process this user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // The wait does more than collect the child: callers open the same file right afterwards, and
    // its descriptors, with the locks on them, are sure to be gone only when the process has
    // ended.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  bool holding = false;

 private:
  // The child's process id in the parent; -1 once it was killed, and after a failed fork.
  pid_t pid_ = -1;
};

// What a Holder opens stays open: it is never freed, and the process ends by a kill.
bool HoldOpen(const std::string& path, Share share) {
  auto* files = new PosixFileSystem;
  auto* file = new std::unique_ptr<platform::File>;
  return files->OpenRead(path, share, *file).ok();
}
// As HoldOpen, but holds a file it creates, as a program does while it writes a temporary file.
bool HoldNew(const std::string& folderPath, const std::string& name, Share share) {
  auto* files = new PosixFileSystem;
  auto* folder = new std::unique_ptr<platform::Folder>;
  auto* file = new std::unique_ptr<platform::File>;
  // The operands run left to right and stop at the first failure, so the folder is used only if it
  // was opened.
  return files->OpenFolder(folderPath, *folder).ok() && (*folder)->CreateNew(name, share, *file).ok();
}
// The lock belongs to the open folder, so the folder object must not be destroyed while the holder
// lives.
bool HoldLock(const std::string& folderPath) {
  auto* files = new PosixFileSystem;
  auto* folder = new std::unique_ptr<platform::Folder>;
  return files->OpenFolder(folderPath, *folder).ok() && (*folder)->Lock().ok();
}

// The test library makes a new fixture object for each test, so every test starts with an empty
// folder and a file system object that has looked at nothing yet. Relative paths in the tests
// count from that folder.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a null buffer getcwd allocates one of the right size, which is why it is freed below.
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    previous_ = cwd;
    free(cwd);
    std::string pattern = (fs::temp_directory_path() / "posixfsXXXXXX").string();
    // mkdtemp writes the name it chose over the six X, so it needs a string that can be changed.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = fs::canonical(pattern);  // as the host spells it: the current folder's own path
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // The process steps out of the folder before it is removed, so that the next test does not
    // start in a folder that no longer exists.
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    // Some tests leave folders that may be neither written nor searched.
    std::error_code ignored;
    // A folder's mode is restored when the iterator stands on it, before the increment that goes
    // down into it; a folder of mode 0 could not be entered otherwise. Links are left out, since
    // chmod follows them and would change what they lead to.
    for (auto it = fs::recursive_directory_iterator(dir_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
    // With the error code given, a file that cannot be removed does not throw out of the teardown.
    fs::remove_all(dir_, ignored);
  }

  // The absolute path of something in the test folder, to compare with the paths the file system
  // reports. `relative` must therefore be spelled as on disk, with forward slashes.
  std::string Here(const std::string& relative = "") const {
    return relative.empty() ? dir_.string() : (dir_ / relative).string();
  }

  std::string previous_;
  fs::path dir_;
  PosixFileSystem files_;
};

TEST_F(PosixFileSystemTest, PathsResolveWithoutRegardToLetterCase) {
  Put("sub/area1/sffiles.bbs", "one\r\ntwo\r\n");
  std::string root = dir_.string();
  // The absolute path in backslashes, for the last of the spellings: both kinds of separator have
  // to work from the root down as well.
  std::replace(root.begin(), root.end(), '/', '\\');
  // Besides letter case these vary the separators, double them, and add "." and "..", and all must
  // reach the one file.
  const std::vector<std::string> spellings = {
      "SUB\\AREA1\\SFFILES.BBS",       "sub/area1/sffiles.bbs",           "Sub\\\\Area1//SFFiles.Bbs",
      ".\\SUB\\.\\AREA1\\SFFILES.BBS", "SUB\\AREA1\\..\\AREA1\\SFFILES.BBS", root + "\\SUB\\AREA1\\SFFILES.BBS",
  };
  for (const std::string& path : spellings) {
    std::unique_ptr<platform::File> f;
    const Status s = files_.OpenRead(path, Share::DenyWrite, f);
    ASSERT_TRUE(s.ok()) << path << ": " << Describe(s);
    EXPECT_EQ(ReadAll(*f), "one\r\ntwo\r\n") << path << ": the bytes as they stand; text mode is done above";
  }
  std::unique_ptr<platform::File> f;
  ASSERT_TRUE(files_.OpenRead("SUB\\AREA1\\SFFILES.BBS", Share::DenyWrite, f).ok());
  // The path is reported with the names as they stand on disk, not as the caller spelled them.
  EXPECT_EQ(f->path(), Here("sub/area1/sffiles.bbs"));

  auto folder = OpenFolder(files_, "Sub\\AREA1");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->path(), Here("sub/area1"));
  EXPECT_EQ(Found(*folder, "SFFILES.BBS"), "sffiles.bbs");
  // One record is taken by name and one from the open file. Under different spellings of the name
  // both must describe the same file.
  platform::FileInfo byName, byFile;
  ASSERT_TRUE(folder->Stat("SFFiles.bbs", false, byName).ok());
  std::unique_ptr<platform::File> g;
  ASSERT_TRUE(folder->OpenRead("sffiles.BBS", Share::DenyNone, g).ok());
  ASSERT_TRUE(g->Info(byFile).ok());
  EXPECT_TRUE(byName.SameFile(byFile));
  EXPECT_EQ(byName.type, NodeType::File);
  // "one", CR, LF, "two", CR, LF: 10 bytes, so the CRs are counted and nothing is converted at
  // this level.
  EXPECT_EQ(byName.size, 10u);
  EXPECT_EQ(byFile.size, 10u);

  std::unique_ptr<platform::File> none;
  // A missing folder on the way gets a reason of its own, while a missing file in a folder that
  // exists carries the system's ENOENT, as the second open shows.
  Status s = files_.OpenRead("SUB\\AREA2\\SFFILES.BBS", Share::DenyNone, none);
  EXPECT_EQ(s.failure(), Failure::NotFound);
  EXPECT_EQ(s.reason(), platform::reason::kNoFolder);
  EXPECT_FALSE(none);
  s = files_.OpenRead("SUB\\AREA1\\SFFILES.TDL", Share::DenyNone, none);
  EXPECT_EQ(s.failure(), Failure::NotFound);
  EXPECT_EQ(s.code(), ENOENT);
  // Filled beforehand to show that Find writes the name even when it fails.
  std::string onDisk = "before";
  EXPECT_EQ(folder->Find("SFFILES.TDL", onDisk).failure(), Failure::NotFound);
  EXPECT_EQ(onDisk, "SFFILES.TDL") << "a name that is not there stays as given";
}

TEST_F(PosixFileSystemTest, ExactSpellingFirstThenAmbiguity) {
  // These pairs can stand side by side only where the file system itself tells letter cases apart.
  Put("Data.txt", "mixed");
  Put("DATA.TXT", "upper");
  Put("dir/x", "");
  Put("Dir/x", "");
  // A name that is there exactly as spelled wins, however many others match it without regard to
  // case.
  EXPECT_EQ(ReadFile(files_, "DATA.TXT"), "upper");
  EXPECT_EQ(ReadFile(files_, "Data.txt"), "mixed");

  std::unique_ptr<platform::File> f;
  Status s = files_.OpenRead("data.txt", Share::DenyNone, f);
  EXPECT_EQ(s.failure(), Failure::Ambiguous);
  // No system call failed, so there is no system code to report.
  EXPECT_EQ(s.code(), 0);
  EXPECT_EQ(s.path(), Here("data.txt"));
  // The candidates are named in byte order: the second letters are "A" (0x41) and "a" (0x61), so
  // DATA.TXT comes first.
  EXPECT_EQ(s.reason(), std::string(platform::reason::kAmbiguous) + ": DATA.TXT, Data.txt");
  s = files_.OpenRead("DIR\\X", Share::DenyNone, f);
  EXPECT_EQ(s.failure(), Failure::Ambiguous) << "a folder on the way, too";
  EXPECT_EQ(s.reason(), std::string(platform::reason::kAmbiguous) + ": Dir, dir");
  std::unique_ptr<platform::Folder> folder;
  EXPECT_EQ(files_.OpenFolder("DIR", folder).failure(), Failure::Ambiguous);

  auto here = OpenFolder(files_, ".");
  ASSERT_TRUE(here);
  Put("other", "x");
  // From here on each call of a folder that takes a name is given "data.txt", which is on disk in
  // two other spellings. It must refuse, and the checks at the end show that no file was touched
  // on the way.
  platform::FileInfo info;
  std::string onDisk;
  EXPECT_EQ(here->Find("data.txt", onDisk).failure(), Failure::Ambiguous);
  EXPECT_EQ(here->Stat("data.txt", false, info).failure(), Failure::Ambiguous);
  EXPECT_EQ(here->OpenRead("data.txt", Share::DenyNone, f).failure(), Failure::Ambiguous);
  EXPECT_EQ(here->CreateNew("data.txt", Share::DenyNone, f).failure(), Failure::Ambiguous);
  EXPECT_EQ(here->Delete("data.txt").failure(), Failure::Ambiguous);
  EXPECT_EQ(here->Rename("data.txt", "new").failure(), Failure::Ambiguous);
  // An ambiguous target is refused like an ambiguous source; "other" itself is there exactly once.
  EXPECT_EQ(here->Rename("other", "data.txt").failure(), Failure::Ambiguous);
  EXPECT_EQ(here->Rename("DATA.TXT", "data.txt").failure(), Failure::Ambiguous) << "the target is there twice over";
  EXPECT_EQ(here->Replace("other", "data.txt").failure(), Failure::Ambiguous);
  EXPECT_EQ(here->Link("other", "data.txt").failure(), Failure::Ambiguous);
  EXPECT_EQ(Get("Data.txt"), "mixed");
  EXPECT_EQ(Get("DATA.TXT"), "upper");
  EXPECT_EQ(Get("other"), "x");
  EXPECT_EQ(NamesIn("."), (std::vector<std::string>{"DATA.TXT", "Data.txt", "Dir", "dir", "other"}));
}

TEST_F(PosixFileSystemTest, NewNamesTakeTheSpellingGivenAndNeverDoubleAName) {
  Put("sub/area1/sffiles.bbs", "");
  auto folder = OpenFolder(files_, "SUB\\AREA1");
  ASSERT_TRUE(folder);
  std::unique_ptr<platform::File> f;
  ASSERT_TRUE(folder->CreateNew("00000001.TMP", Share::DenyReadWrite, f).ok());
  EXPECT_EQ(f->path(), Here("sub/area1/00000001.TMP"));
  // LF, NUL, CR LF and 0x1A are the bytes a text mode would convert or stop at, so an exact copy
  // on disk proves that none is applied.
  const std::string bytes = Bytes("a\nb\0\r\n\x1A");
  ASSERT_TRUE(f->Write(U(bytes), bytes.size()).ok());
  ASSERT_TRUE(f->Sync().ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_TRUE(f->Close().ok()) << "a second close gives the first one's result";
  EXPECT_EQ(Get("sub/area1/00000001.TMP"), bytes) << "written as they stand";

  std::unique_ptr<platform::File> g;
  Status s = folder->CreateNew("SFFILES.BBS", Share::DenyNone, g);
  EXPECT_EQ(s.failure(), Failure::Exists) << "the name is there in another letter case";
  EXPECT_EQ(s.code(), EEXIST);
  // The path names the file that stands in the way, not the name that was asked for.
  EXPECT_EQ(s.path(), Here("sub/area1/sffiles.bbs"));
  EXPECT_FALSE(g);
  EXPECT_EQ(folder->CreateNew("00000001.tmp", Share::DenyNone, g).failure(), Failure::Exists);
  // Rename and Link find the clash in the same way as CreateNew: by the name without regard to
  // case, which the system's own check on a case-sensitive disk would miss.
  EXPECT_EQ(folder->Rename("00000001.TMP", "Sffiles.Bbs").failure(), Failure::Exists);
  EXPECT_EQ(folder->Link("00000001.TMP", "SFFILES.bbs").failure(), Failure::Exists);
  std::unique_ptr<platform::Folder> nowhere;
  EXPECT_EQ(files_.OpenFolder("NOWHERE\\DEEPER", nowhere).failure(), Failure::NotFound);
  // The refused calls left neither a second spelling nor a half-made file.
  EXPECT_EQ(NamesIn("sub/area1"), (std::vector<std::string>{"00000001.TMP", "sffiles.bbs"}));

  // The old name is looked up without regard to case, but the new one is written exactly as given.
  ASSERT_TRUE(folder->Rename("00000001.tmp", "New.Bbs").ok());
  EXPECT_EQ(NamesIn("sub/area1"), (std::vector<std::string>{"New.Bbs", "sffiles.bbs"}));
}

TEST_F(PosixFileSystemTest, CreateNewNeverGoesThroughASymbolicLink) {
  Put("target.txt", "keep");
  ASSERT_EQ(symlink("target.txt", "link.tmp"), 0);
  // A create that followed this link would make absent.txt in the place it points to; the check
  // below looks for that file.
  ASSERT_EQ(symlink("absent.txt", "dangling.tmp"), 0);
  auto here = OpenFolder(files_, ".");
  ASSERT_TRUE(here);
  // The exact spellings clash with the link itself, the capitals with a name found by looking
  // through the folder. Both ways have to refuse.
  for (const std::string name : {"link.tmp", "LINK.TMP", "dangling.tmp", "DANGLING.TMP"}) {
    std::unique_ptr<platform::File> f;
    EXPECT_EQ(here->CreateNew(name, Share::DenyReadWrite, f).failure(), Failure::Exists) << name;
    EXPECT_FALSE(f);
  }
  EXPECT_EQ(Get("target.txt"), "keep");
  EXPECT_FALSE(OnDisk("absent.txt"));
}

TEST_F(PosixFileSystemTest, OpenReadTakesRegularFilesOnlyAndAFolderNeverFollowsALink) {
  fs::create_directory("folder");
  Put("folder/inner.txt", "inner");
  // No one ever opens this pipe for writing, so an ordinary blocking open for reading would hang
  // the test.
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  Put("target.cfg", "cfg");
  ASSERT_EQ(symlink("target.cfg", "link.cfg"), 0);
  ASSERT_EQ(symlink("folder", "link.dir"), 0);
  ASSERT_EQ(symlink("absent.cfg", "dangling.cfg"), 0);
  auto here = OpenFolder(files_, ".");
  ASSERT_TRUE(here);
  std::unique_ptr<platform::File> f;

  // A pipe is refused, not waited for.
  for (const std::string name : {"FOLDER", "PIPE"}) {
    // Both ways of opening, by a name in a folder and by a path, must refuse what is not a regular
    // file.
    EXPECT_EQ(here->OpenRead(name, Share::DenyNone, f).failure(), Failure::NotAFile) << name;
    EXPECT_EQ(files_.OpenRead(name, Share::DenyNone, f).failure(), Failure::NotAFile) << name;
    EXPECT_FALSE(f);
  }
  // Through a folder a link is refused for being a link, whether it leads to a file, to a folder
  // or nowhere.
  for (const std::string name : {"LINK.CFG", "LINK.DIR", "DANGLING.CFG"}) {
    const Status s = here->OpenRead(name, Share::DenyNone, f);
    EXPECT_EQ(s.failure(), Failure::IsLink) << name;
    EXPECT_EQ(s.reason(), platform::reason::kIsLink) << name;
    EXPECT_FALSE(f);
  }
  // By path, as the configuration file is opened, a link is followed.
  EXPECT_EQ(ReadFile(files_, "LINK.CFG"), "cfg");
  // Once the link is followed, the answer is about what it leads to: nothing here, and a folder in
  // the next line.
  EXPECT_EQ(files_.OpenRead("DANGLING.CFG", Share::DenyNone, f).failure(), Failure::NotFound);
  EXPECT_EQ(files_.OpenRead("LINK.DIR", Share::DenyNone, f).failure(), Failure::NotAFile);
  // And so are links on the way to a folder.
  EXPECT_EQ(ReadFile(files_, "LINK.DIR\\INNER.TXT"), "inner");
  auto linked = OpenFolder(files_, "LINK.DIR");
  ASSERT_TRUE(linked);
  EXPECT_EQ(Found(*linked, "INNER.TXT"), "inner.txt");
}

TEST_F(PosixFileSystemTest, ReplaceTakesTheTargetsPlaceInWhateverCaseItStands) {
  Put("a/sffiles.bbs", "old");
  Put("a/00000001.TMP", "new");
  auto a = OpenFolder(files_, "A");
  ASSERT_TRUE(a);
  platform::FileInfo before, after;
  // Taken before the replace and compared after it, to show that the new file itself moved into
  // place and was not copied.
  ASSERT_TRUE(a->Stat("00000001.TMP", false, before).ok());
  // The target keeps the spelling it had on disk: "SFFILES.BBS" is asked for, and the new file
  // stands there as "sffiles.bbs".
  ASSERT_TRUE(a->Replace("00000001.tmp", "SFFILES.BBS").ok());
  EXPECT_EQ(NamesIn("a"), std::vector<std::string>{"sffiles.bbs"});
  EXPECT_EQ(Get("a/sffiles.bbs"), "new");
  ASSERT_TRUE(a->Stat("SFFILES.BBS", false, after).ok());
  EXPECT_TRUE(after.SameFile(before));
  EXPECT_EQ(Found(*a, "00000001.TMP"), "<NotFound 2>") << "the cache knows it is gone";

  // With nothing to replace, a plain rename to the name as given.
  ASSERT_TRUE(a->Replace("sffiles.bbs", "Moved.Bbs").ok());
  EXPECT_EQ(NamesIn("a"), std::vector<std::string>{"Moved.Bbs"});
  EXPECT_EQ(Found(*a, "MOVED.BBS"), "Moved.Bbs");
  // If the source is missing, the target must stay as it was; the next line reads it to make sure.
  EXPECT_EQ(a->Replace("MISSING", "Moved.Bbs").failure(), Failure::NotFound);
  EXPECT_EQ(Get("a/Moved.Bbs"), "new");
}

TEST_F(PosixFileSystemTest, DeleteRemovesFilesOnly) {
  Put("a/file.txt", "x");
  Put("a/target.txt", "t");
  fs::create_directory("a/folder");
  // The link's target is relative to the folder the link is in, so this one leads to a/target.txt.
  ASSERT_EQ(symlink("target.txt", "a/link.txt"), 0);
  auto a = OpenFolder(files_, "A");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Delete("MISSING.TXT").failure(), Failure::NotFound);
  EXPECT_EQ(a->Delete("FOLDER").failure(), Failure::NotAFile);
  EXPECT_TRUE(fs::is_directory("a/folder"));
  EXPECT_TRUE(a->Delete("FILE.TXT").ok());
  EXPECT_FALSE(OnDisk("a/file.txt"));
  EXPECT_EQ(a->Delete("FILE.TXT").failure(), Failure::NotFound);
  EXPECT_TRUE(a->Delete("LINK.TXT").ok()) << "the link goes";
  EXPECT_EQ(Get("a/target.txt"), "t") << "not what it leads to";
  EXPECT_EQ(NamesIn("a"), (std::vector<std::string>{"folder", "target.txt"}));
}

TEST_F(PosixFileSystemTest, TheNameCacheFollowsOurOwnChanges) {
  Put("area/sffiles.bbs", "");
  auto area = OpenFolder(files_, "AREA");
  ASSERT_TRUE(area);
  // A miss reads the folder into the cache.
  EXPECT_EQ(Found(*area, "NEW.TMP"), "<NotFound 2>");
  std::unique_ptr<platform::File> f;
  ASSERT_TRUE(area->CreateNew("New.Tmp", Share::DenyReadWrite, f).ok());
  f.reset();
  EXPECT_EQ(Found(*area, "NEW.TMP"), "New.Tmp") << "a created name is known";
  ASSERT_TRUE(area->Rename("new.tmp", "Moved.Tmp").ok());
  EXPECT_EQ(Found(*area, "NEW.TMP"), "<NotFound 2>") << "a renamed name is gone";
  EXPECT_EQ(Found(*area, "MOVED.TMP"), "Moved.Tmp") << "the new name is known";
  // The file now has two names. Both are deleted further down, so that the last create finds
  // neither.
  ASSERT_TRUE(area->Link("MOVED.TMP", "Second.Tmp").ok());
  EXPECT_EQ(Found(*area, "SECOND.TMP"), "Second.Tmp") << "a linked name is known";
  // "Third.Tmp" does not exist yet, so this replace works as a rename, and the cache must drop one
  // name and learn the other.
  ASSERT_TRUE(area->Replace("SECOND.TMP", "Third.Tmp").ok());
  EXPECT_EQ(Found(*area, "SECOND.TMP"), "<NotFound 2>");
  EXPECT_EQ(Found(*area, "THIRD.TMP"), "Third.Tmp");
  ASSERT_TRUE(area->Delete("THIRD.TMP").ok());
  ASSERT_TRUE(area->Delete("MOVED.TMP").ok());
  EXPECT_EQ(Found(*area, "MOVED.TMP"), "<NotFound 2>") << "a deleted name is gone";
  // The deleted file was spelled "Moved.Tmp". Had the cache kept that entry, this create would be
  // refused with Exists; as it is, the name takes the new spelling.
  ASSERT_TRUE(area->CreateNew("MOVED.TMP", Share::DenyReadWrite, f).ok()) << "no stale name stands in the way";
  EXPECT_EQ(NamesIn("area"), (std::vector<std::string>{"MOVED.TMP", "sffiles.bbs"}));
}

// Another program changes the folder: ours reads it again before it trusts
// what it knew, a name it had as much as one it had not. The folder's time
// is set apart by hand, so that a change within one tick of the clock shows
// too.
TEST_F(PosixFileSystemTest, AFolderThatSomeoneElseChangedIsReadAgain) {
  // `change` uses plain system calls, so the file system object under test learns nothing of it;
  // `found` is what looking up `name` must give afterwards.
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* name;
    std::string found;
  };
  const Case cases[] = {
      {"a name made in another letter case", [] { Put("area/Other.Txt", ""); }, "OTHER.TXT", "Other.Txt"},
      {"a name removed", [] { unlink("area/old.txt"); }, "OLD.TXT", "<NotFound 2>"},
      {"a name renamed", [] { rename("area/old.txt", "area/Older.txt"); }, "OLD.TXT", "<NotFound 2>"},
      {"a second spelling made", [] { Put("area/Data.Txt", ""); }, "DATA.TXT", "<Ambiguous 0>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("area");
    Put("area/old.txt", "");
    Put("area/data.txt", "");
    // A new object for each case, so that its cache holds nothing from the case before.
    PosixFileSystem files;
    auto area = OpenFolder(files, "AREA");
    ASSERT_TRUE(area);
    // Every name known, and a miss as well.
    EXPECT_EQ(Found(*area, "OLD.TXT"), "old.txt");
    EXPECT_EQ(Found(*area, "DATA.TXT"), "data.txt");
    EXPECT_EQ(Found(*area, "OTHER.TXT"), "<NotFound 2>");
    // The time is noted before the change, as it stood when the cache was filled.
    struct stat before;
    ASSERT_EQ(stat("area", &before), 0);
    c.change();
    // The access time is left alone and the modification time set 10 seconds past the one the
    // cache saw, so the folder looks changed however coarse the clock of the file system is.
    const timespec times[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 10, before.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, "area", times, 0), 0);
    EXPECT_EQ(Found(*area, c.name), c.found);
  }
  // A removed name is free again.
  PosixFileSystem files;
  auto area = OpenFolder(files, "AREA");
  ASSERT_TRUE(area);
  EXPECT_EQ(Found(*area, "OLD.TXT"), "old.txt");
  struct stat before;
  ASSERT_EQ(stat("area", &before), 0);
  ASSERT_EQ(unlink("area/old.txt"), 0);
  const timespec times[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 10, before.st_mtim.tv_nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, "area", times, 0), 0);
  std::unique_ptr<platform::File> f;
  // Had the old entry been trusted, this would be refused as a name that exists.
  const Status s = area->CreateNew("OLD.TXT", Share::DenyNone, f);
  EXPECT_TRUE(s.ok()) << Describe(s);
}

TEST_F(PosixFileSystemTest, DriveLettersMeanNothing) {
  Put("C:/LIST.TXT", "there");  // a folder that happens to be called "C:"
  std::unique_ptr<platform::File> f;
  // With and without a separator after the colon, and in either letter case, a leading drive
  // letter is refused, although a folder of that name holds the very file.
  for (const std::string path : {"C:\\LIST.TXT", "c:LIST.TXT", "C:/LIST.TXT"}) {
    const Status s = files_.OpenRead(path, Share::DenyNone, f);
    EXPECT_EQ(s.failure(), Failure::NotFound) << path;
    EXPECT_EQ(s.reason(), "a drive letter has no meaning on this system") << path;
  }
  std::unique_ptr<platform::Folder> folder;
  EXPECT_EQ(files_.OpenFolder("C:\\", folder).failure(), Failure::NotFound);
  EXPECT_EQ(files_.OpenFolder("C:", folder).failure(), Failure::NotFound);
  EXPECT_EQ(files_.HostPath("C:\\LIST.TXT"), "C:\\LIST.TXT") << "shown as given";
  EXPECT_EQ(Get("C:/LIST.TXT"), "there");
  // Inside a path it is a name like any other.
  EXPECT_EQ(ReadFile(files_, ".\\C:\\LIST.TXT"), "there");
}

// `held` is what the other process has open, `wanted` what this one then asks for.
struct ShareCase {
  Share held;
  Share wanted;
  bool refused;
};

TEST_F(PosixFileSystemTest, SharingModesHoldAcrossProcessesAndDieWithThem) {
  // In these cases a request is refused exactly where one of the two sides is DenyReadWrite.
  // DenyWrite does not stand against DenyWrite, as such opens only read.
  const ShareCase cases[] = {
      {Share::DenyReadWrite, Share::DenyNone, true},  {Share::DenyReadWrite, Share::DenyWrite, true},
      {Share::DenyReadWrite, Share::DenyReadWrite, true}, {Share::DenyWrite, Share::DenyWrite, false},
      {Share::DenyWrite, Share::DenyNone, false},      {Share::DenyNone, Share::DenyWrite, false},
      {Share::DenyWrite, Share::DenyReadWrite, true},
  };
  Put("config.cfg", "cfg\r\n");
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.held)) + " held, " + std::to_string(static_cast<int>(c.wanted)) +
                 " wanted");
    Holder holder([&] { return HoldOpen("CONFIG.CFG", c.held); });
    ASSERT_TRUE(holder.holding);
    // Declared inside the loop, so the DenyReadWrite open at the end of a round is closed before
    // the next holder starts; it would refuse that holder's open.
    std::unique_ptr<platform::File> f;
    const Status s = files_.OpenRead("CONFIG.CFG", c.wanted, f);
    EXPECT_EQ(!s.ok(), c.refused);
    EXPECT_EQ(!f, c.refused);
    if (c.refused) {
      EXPECT_EQ(s.failure(), Failure::Busy);
      EXPECT_EQ(s.reason(), platform::reason::kHeldOpen);
      EXPECT_EQ(s.path(), Here("config.cfg"));
    }
    // Where the open succeeded, this file must be closed first: two opens of one process refuse
    // each other too, and the DenyReadWrite below would fail because of our own.
    f.reset();
    holder.Kill();
    // DenyReadWrite goes with no other open at all, so its success shows that nothing of the
    // killed process is left.
    EXPECT_TRUE(files_.OpenRead("CONFIG.CFG", Share::DenyReadWrite, f).ok()) << "the lock died with its process";
  }

  // A temporary file being written by another process.
  fs::create_directory("area");
  // The file is created by the other process, so its share has to hold from the moment it is made,
  // not just for files opened to read.
  Holder writer([] { return HoldNew("AREA", "AREA.TMP", Share::DenyReadWrite); });
  ASSERT_TRUE(writer.holding);
  std::unique_ptr<platform::File> f;
  EXPECT_EQ(files_.OpenRead("AREA\\AREA.TMP", Share::DenyNone, f).failure(), Failure::Busy);
  writer.Kill();
  EXPECT_TRUE(files_.OpenRead("AREA\\AREA.TMP", Share::DenyNone, f).ok());

  // Two opens of one process refuse each other the same way.
  std::unique_ptr<platform::File> first, second;
  ASSERT_TRUE(files_.OpenRead("CONFIG.CFG", Share::DenyReadWrite, first).ok());
  EXPECT_EQ(files_.OpenRead("CONFIG.CFG", Share::DenyNone, second).failure(), Failure::Busy);
  // Destroying the object closes the file and gives up its share.
  first.reset();
  EXPECT_TRUE(files_.OpenRead("CONFIG.CFG", Share::DenyNone, second).ok());
}

TEST_F(PosixFileSystemTest, AFolderLockIsExclusiveAndGoesWithTheFolderOrTheProcess) {
  Put("area/sffiles.bbs", "list");
  {
    // The holder lives in this block, and its destructor ends the process even when an ASSERT
    // leaves the test early.
    Holder other([] { return HoldLock("AREA"); });
    ASSERT_TRUE(other.holding);
    auto area = OpenFolder(files_, "area");
    ASSERT_TRUE(area);
    const Status s = area->Lock();
    EXPECT_EQ(s.failure(), Failure::Busy);
    EXPECT_EQ(s.reason(), platform::reason::kLocked);
    EXPECT_EQ(s.path(), Here("area"));
    // It keeps out only those who lock: the folder can still be used.
    std::vector<platform::DirEntry> entries;
    EXPECT_TRUE(area->List(entries).ok());
    EXPECT_EQ(ReadFile(files_, "AREA\\SFFILES.BBS"), "list");
    std::unique_ptr<platform::File> f;
    EXPECT_TRUE(area->CreateNew("NEW.TMP", Share::DenyReadWrite, f).ok());
    other.Kill();
    // The folder object that was refused before can try again; a Busy does not spoil it.
    EXPECT_TRUE(area->Lock().ok()) << "the lock died with its process";
  }
  // Within one process too, and released with the folder.
  auto first = OpenFolder(files_, "AREA");
  auto second = OpenFolder(files_, "area");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->Lock().ok());
  EXPECT_EQ(second->Lock().failure(), Failure::Busy);
  first.reset();
  EXPECT_TRUE(second->Lock().ok());
}

TEST_F(PosixFileSystemTest, TakeOwnerAndModeCopiesThePermissionBitsButNeverTheSetIdBits) {
  Put("list", "x");
  auto here = OpenFolder(files_, ".");
  ASSERT_TRUE(here);
  // `from` is the old file's mode and `taken` what the new file must end up with: 04755 gives 0755
  // and 02750 gives 0750, the set-id bits dropped.
  struct Case {
    mode_t from;
    uint32_t taken;
  } cases[] = {{0640, 0640}, {0604, 0604}, {0600, 0600}, {0755, 0755}, {04755, 0755}, {02750, 0750}, {06711, 0711}};
  for (const Case& c : cases) {
    ASSERT_EQ(chmod("list", c.from), 0);
    platform::FileInfo from;
    ASSERT_TRUE(here->Stat("LIST", false, from).ok());
    // The record does carry the set-id bits, so it is TakeOwnerAndMode that leaves them out, not
    // Stat.
    EXPECT_EQ(from.mode, static_cast<uint32_t>(c.from));
    std::unique_ptr<platform::File> f;
    ASSERT_TRUE(here->CreateNew("NEW", Share::DenyReadWrite, f).ok());
    EXPECT_TRUE(f->TakeOwnerAndMode(from).ok());
    platform::FileInfo now;
    ASSERT_TRUE(f->Info(now).ok());
    EXPECT_EQ(now.mode, c.taken) << std::oct << c.from;
    EXPECT_EQ(now.uid, from.uid);
    EXPECT_EQ(now.gid, from.gid);
    ASSERT_TRUE(f->Close().ok());
    // The next round creates the same name again, which CreateNew refuses while it is there.
    ASSERT_TRUE(here->Delete("NEW").ok());
  }
  // Without root's rights chown to another user fails, so this part is left out then.
  if (geteuid() == 0) {
    // Root may give a file away: the new list gets the old one's owner.
    ASSERT_EQ(chown("list", kNobody, kNobody), 0);
    ASSERT_EQ(chmod("list", 0640), 0);
    platform::FileInfo from;
    ASSERT_TRUE(here->Stat("LIST", false, from).ok());
    std::unique_ptr<platform::File> f;
    ASSERT_TRUE(here->CreateNew("NEW", Share::DenyReadWrite, f).ok());
    EXPECT_TRUE(f->TakeOwnerAndMode(from).ok());
    platform::FileInfo now;
    ASSERT_TRUE(f->Info(now).ok());
    EXPECT_EQ(now.uid, kNobody);
    EXPECT_EQ(now.gid, kNobody);
    EXPECT_EQ(now.mode, 0640u);
  }
}

TEST_F(PosixFileSystemTest, AnUnnamedFileIsSeenOnlyOnceItIsGivenAName) {
  auto here = OpenFolder(files_, ".");
  ASSERT_TRUE(here);
  std::unique_ptr<platform::File> f;
  const Status s = here->CreateUnnamed(f);
  // Unsupported is the one failure that leads to a skip; any other fails the test below.
  if (s.failure() == Failure::Unsupported)
    SKIP_BECAUSE(testing_support::Skip::NoUnnamedFiles) << "no unnamed files on this file system: " << s.reason();
  ASSERT_TRUE(s.ok()) << Describe(s);
  ASSERT_TRUE(f->Write(U(std::string("new list")), 8).ok());
  EXPECT_TRUE(NamesIn(".").empty()) << "no name until it is given one";

  Put("taken.tmp", "x");
  // The name is on disk as "taken.tmp", so the system would let "TAKEN.TMP" be made beside it. A
  // refused attempt leaves the unnamed file usable, as the next call shows.
  const Status taken = here->GiveName(*f, "TAKEN.TMP");
  EXPECT_EQ(taken.failure(), Failure::Exists) << "never in place of a name in another letter case";
  // The file is still open here: it has no name to reach it by, so closing it first would lose it.
  ASSERT_TRUE(here->GiveName(*f, "New.Tmp").ok());
  EXPECT_EQ(Get("New.Tmp"), "new list");
  EXPECT_EQ(Found(*here, "NEW.TMP"), "New.Tmp") << "the cache knows the name";
  EXPECT_EQ(Get("taken.tmp"), "x");

  // One that is never named leaves nothing behind.
  {
    std::unique_ptr<platform::File> g;
    // The object is destroyed at the end of the block without having been named, and the file goes
    // with its last descriptor.
    ASSERT_TRUE(here->CreateUnnamed(g).ok());
    ASSERT_TRUE(g->Write(U(std::string("lost")), 4).ok());
  }
  EXPECT_EQ(NamesIn("."), (std::vector<std::string>{"New.Tmp", "taken.tmp"}));
}

// Naming an unnamed file needs no capability: a sysop's run is no root's.
TEST_F(PosixFileSystemTest, AnUnnamedFileIsNamedWithoutRootsRights) {
  // mkdtemp makes its folder with mode 0700, which would keep the unprivileged child out.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  Put("area/keep.txt", "k");
  // Open to all, so that the child may make names in a folder another user owns.
  ASSERT_EQ(chmod("area", 0777), 0);
  // A failed check in the child would not reach the parent's test result, so the child reports in
  // text, and the parent decides from it whether to skip or to check.
  const std::string got = AsUnprivileged([] {
    PosixFileSystem files;
    std::unique_ptr<platform::Folder> folder;
    // The return type is deduced, so each return must give a std::string; a bare literal would not
    // compile beside the others. The folder can be out of reach when a parent of the temporary
    // folder is closed to others.
    if (!files.OpenFolder("AREA", folder).ok()) return std::string("<out of reach>");
    std::unique_ptr<platform::File> f;
    const Status made = folder->CreateUnnamed(f);
    if (made.failure() == Failure::Unsupported) return std::string("<no unnamed files>");
    if (!made.ok()) return "create: " + Short(made);
    if (!f->Write(U(std::string("new list")), 8).ok()) return std::string("write failed");
    return "name: " + Short(folder->GiveName(*f, "00000001.TMP"));
  });
  if (got == kCannotDrop) SKIP_BECAUSE(testing_support::Skip::NoUser) << "no user without root's rights can be had here";
  if (got == "<out of reach>")
    SKIP_BECAUSE(testing_support::Skip::OutOfReach) << "the test folder is out of reach of an unprivileged user";
  if (got == "<no unnamed files>") SKIP_BECAUSE(testing_support::Skip::NoUnnamedFiles) << "no unnamed files on this file system";
  EXPECT_EQ(got, "name: " + Short(Status()));
  EXPECT_EQ(Get("area/00000001.TMP"), "new list");
}

TEST_F(PosixFileSystemTest, ListGivesEveryNameWithItsTypeAndWhereALinkLeads) {
  Put("area/One.Bbs", "");
  fs::create_directory("area/inner");
  ASSERT_EQ(symlink("One.Bbs", "area/to-file"), 0);
  ASSERT_EQ(symlink("inner", "area/to-folder"), 0);
  ASSERT_EQ(symlink("gone", "area/dangling"), 0);
  ASSERT_EQ(mkfifo("area/pipe", 0600), 0);
  auto area = OpenFolder(files_, "AREA");
  ASSERT_TRUE(area);
  // An entry is put in beforehand to show that List replaces what the vector held; a leftover
  // would make the count 7 instead of 6.
  std::vector<platform::DirEntry> entries = {{"stale", NodeType::File, NodeType::Missing}};
  ASSERT_TRUE(area->List(entries).ok());
  // The folder's order is not fixed, so the entries are sorted to match the table below: by byte,
  // with "One.Bbs" before the names in small letters.
  std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.name < y.name; });
  struct Want {
    const char* name;
    // `target` says something only for a link that leads somewhere. A dangling link and everything
    // that is no link both have Missing there, so `type` must be looked at first.
    NodeType type, target;
  } const want[] = {
      {"One.Bbs", NodeType::File, NodeType::Missing},  {"dangling", NodeType::Link, NodeType::Missing},
      {"inner", NodeType::Folder, NodeType::Missing},  {"pipe", NodeType::Other, NodeType::Missing},
      {"to-file", NodeType::Link, NodeType::File},     {"to-folder", NodeType::Link, NodeType::Folder},
  };
  ASSERT_EQ(entries.size(), std::size(want));
  for (size_t k = 0; k < entries.size(); ++k) {
    EXPECT_EQ(entries[k].name, want[k].name);
    EXPECT_EQ(entries[k].type, want[k].type) << want[k].name;
    EXPECT_EQ(entries[k].target, want[k].target) << want[k].name;
  }
  std::unique_ptr<platform::Folder> missing;
  EXPECT_EQ(files_.OpenFolder("SUB\\MISSING", missing).failure(), Failure::NotFound);
}

TEST_F(PosixFileSystemTest, HostPathIsAbsoluteWithTheSpellingsOnDisk) {
  Put("sub/area1/sffiles.bbs", "");
  const std::string here = Here();
  EXPECT_EQ(files_.HostPath("SUB\\AREA1\\SFFILES.BBS"), here + "/sub/area1/sffiles.bbs");
  EXPECT_EQ(files_.HostPath("sub/Area1/New.Tmp"), here + "/sub/area1/New.Tmp") << "a new name as given";
  // From the first name that is not there, the rest is kept as given: "SUB" becomes "sub", while
  // "MISSING" and "X.TMP" stay.
  EXPECT_EQ(files_.HostPath("SUB\\MISSING\\X.TMP"), here + "/sub/MISSING/X.TMP");
  // "." parts and a separator at the end are dropped.
  EXPECT_EQ(files_.HostPath(".\\SUB\\.\\AREA1\\"), here + "/sub/area1");
  // The root is the exception: its one separator is the whole path and stays.
  EXPECT_EQ(files_.HostPath("\\"), "/");
  std::string dos = here;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  EXPECT_EQ(files_.HostPath(dos + "\\SUB\\AREA1"), here + "/sub/area1");
}

TEST_F(PosixFileSystemTest, AStatusCarriesTheSystemsCodeThePathAndAReason) {
  Put("sub/Exists.Txt", "");
  std::unique_ptr<platform::File> f;
  Status s = files_.OpenRead("SUB\\MISSING.TXT", Share::DenyNone, f);
  EXPECT_EQ(s.failure(), Failure::NotFound);
  EXPECT_EQ(s.code(), ENOENT);
  // The folder that was found is shown as on disk, the missing name as it was asked for.
  EXPECT_EQ(s.path(), Here("sub/MISSING.TXT"));
  EXPECT_EQ(s.reason(), std::strerror(ENOENT));

  auto sub = OpenFolder(files_, "SUB");
  ASSERT_TRUE(sub);
  s = sub->CreateNew("EXISTS.TXT", Share::DenyNone, f);
  EXPECT_EQ(s.failure(), Failure::Exists);
  EXPECT_EQ(s.code(), EEXIST);
  EXPECT_EQ(s.path(), Here("sub/Exists.Txt")) << "the name as it stands on disk";
  EXPECT_EQ(s.reason(), std::strerror(EEXIST));

  std::unique_ptr<platform::Folder> folder;
  s = files_.OpenFolder("SUB\\NONE\\DEEPER", folder);
  EXPECT_EQ(s.failure(), Failure::NotFound);
  EXPECT_EQ(s.code(), 0) << "our own reason";
  // The path ends at the first part that is missing; "DEEPER" was not looked for.
  EXPECT_EQ(s.path(), Here("sub/NONE"));
  EXPECT_EQ(s.reason(), platform::reason::kNoFolder);

  s = files_.OpenRead("SUB", Share::DenyNone, f);
  EXPECT_EQ(s.failure(), Failure::NotAFile);
  EXPECT_EQ(s.path(), Here("sub"));
  EXPECT_EQ(s.reason(), "a folder, not a file");

  // A folder takes one name of its own, never a path.
  Put("sub/inner/x.txt", "");
  std::string onDisk;
  // The first two lead to a file that does exist, and "." and ".." are in each folder, yet none of
  // them is a name of its own in this one. The empty name is refused as well.
  for (const std::string name : {"inner/x.txt", "INNER\\X.TXT", "..", ".", ""})
    EXPECT_EQ(sub->Find(name, onDisk).failure(), Failure::NotFound) << name;
}

// Root passes every permission check; these run as a user who does not.
TEST_F(PosixFileSystemTest, PermissionFailuresAreDenied) {
  // The temporary folder is made with mode 0700; others must be able to pass through it to reach
  // the folders below.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  Put("open/readable.txt", "r");
  Put("open/secret.txt", "s");
  ASSERT_EQ(chmod("open/secret.txt", 0), 0);
  ASSERT_EQ(chmod("open", 0777), 0);
  Put("readonly/kept.txt", "k");
  // The folder can be read and searched but not written, and creating, deleting or renaming a name
  // is a write to the folder, whatever the mode of the file itself.
  ASSERT_EQ(chmod("readonly", 0555), 0);
  // Modes that refuse their owner too, so that the checks hold for any user.
  Put("private/file.txt", "p");
  ASSERT_EQ(chmod("private", 0), 0);
  Put("unsearchable/inner/file.txt", "u");
  // Set after its contents are made. With read but no search permission "inner" can be found in
  // the list of names, but nothing behind it can be opened.
  ASSERT_EQ(chmod("unsearchable", 0444), 0);  // its names can be read, but not looked up

  const std::string got = AsUnprivileged([] {
    PosixFileSystem files;
    std::string out;
    // One line for each step, in the order of the expected text below; a step added here needs its
    // line there.
    auto note = [&](const std::string& what, const Status& s) { out += what + ": " + Short(s) + "\n"; };
    std::unique_ptr<platform::File> f;
    std::unique_ptr<platform::Folder> folder;
    // A file anyone may read comes first: if even that fails, the folder is out of reach, and the
    // Denied results below would prove nothing.
    if (!files.OpenRead("OPEN\\READABLE.TXT", Share::DenyNone, f).ok()) return std::string("<out of reach>");
    note("open secret", files.OpenRead("OPEN\\SECRET.TXT", Share::DenyNone, f));
    note("private folder", files.OpenFolder("PRIVATE", folder));
    note("in a private folder", files.OpenRead("PRIVATE\\FILE.TXT", Share::DenyNone, f));
    note("through an unsearchable folder", files.OpenRead("UNSEARCHABLE\\INNER\\FILE.TXT", Share::DenyNone, f));
    if (!files.OpenFolder("READONLY", folder).ok()) return std::string("<no read-only folder>");
    // The name is new, so it is the folder's mode that refuses.
    note("create", folder->CreateNew("NEW.TXT", Share::DenyNone, f));
    note("delete", folder->Delete("KEPT.TXT"));
    note("rename", folder->Rename("KEPT.TXT", "MOVED.TXT"));
    note("replace", folder->Replace("KEPT.TXT", "MOVED.TXT"));
    // A list of someone else's: its mode is taken, the owner cannot be, and that is no failure.
    if (!files.OpenFolder("OPEN", folder).ok()) return std::string("<no open folder>");
    platform::FileInfo from;
    // The owner asked for is root, to whom an ordinary user cannot give a file, so the new file
    // must stay the child's own.
    from.uid = from.gid = 0;
    from.mode = 04640;
    platform::FileInfo now;
    if (!folder->CreateNew("MINE.TMP", Share::DenyReadWrite, f).ok()) return std::string("<cannot create>");
    note("take owner and mode", f->TakeOwnerAndMode(from));
    if (f->Info(now).ok()) out += "owner " + std::to_string(now.uid) + ", mode " + std::to_string(now.mode) + "\n";
    return out;
  });
  if (got == kCannotDrop) SKIP_BECAUSE(testing_support::Skip::NoUser) << "no user without root's rights can be had here";
  if (got == "<out of reach>")
    SKIP_BECAUSE(testing_support::Skip::OutOfReach) << "the test folder is out of reach of an unprivileged user";
  // The user the child ran as: the one it changed to if the tests run as root, else the user of
  // the tests.
  const std::string me = std::to_string(geteuid() == 0 ? kNobody : geteuid());
  // 13 is EACCES. The mode is printed in decimal on both sides: 04640 without its set-id bit is
  // 0640, which is 416.
  EXPECT_EQ(got,
            "open secret: Denied 13\n"
            "private folder: Denied 13\n"
            "in a private folder: Denied 13\n"
            "through an unsearchable folder: Denied 13\n"
            "create: Denied 13\n"
            "delete: Denied 13\n"
            "rename: Denied 13\n"
            "replace: Denied 13\n"
            "take owner and mode: ok\n"
            "owner " + me + ", mode " + std::to_string(0640) + "\n");
  EXPECT_EQ(Get("readonly/kept.txt"), "k");
}

TEST_F(PosixFileSystemTest, AClosedFileReleasesItsShareAndRefusesEveryCall) {
  auto here = OpenFolder(files_, ".");
  ASSERT_TRUE(here);
  std::unique_ptr<platform::File> f;
  ASSERT_TRUE(here->CreateNew("A.TMP", Share::DenyReadWrite, f).ok());
  ASSERT_TRUE(f->Write(U(std::string("a\n")), 2).ok());
  EXPECT_EQ(Get("A.TMP"), "a\n") << "written through: the buffering is the text writer's";
  std::unique_ptr<platform::File> g;
  // The file is still held with DenyReadWrite by the object that made it.
  EXPECT_EQ(files_.OpenRead("A.TMP", Share::DenyNone, g).failure(), Failure::Busy);
  ASSERT_TRUE(f->Close().ok());
  EXPECT_TRUE(files_.OpenRead("A.TMP", Share::DenyReadWrite, g).ok()) << "closed: no lock left";
  uint8_t byte = 0;
  size_t got = 0;
  platform::FileInfo info;
  // The calls in the braces run from left to right, all on a closed file. Each must return EBADF
  // itself and must not reach a descriptor that the system may since have given to another open,
  // such as the one in `g`.
  for (const Status& s : {f->Write(&byte, 1), f->Read(&byte, 1, got), f->ReadAt(0, &byte, 1, got), f->Sync(),
                          f->Info(info), f->TakeOwnerAndMode(info)}) {
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.code(), EBADF);
    // The path outlives the close, so that the message can still name the file.
    EXPECT_EQ(s.path(), Here("A.TMP"));
  }
  f.reset();
  // Closed by its destructor as well.
  g.reset();
  // DenyReadWrite succeeds only if the destructor gave up the share that `g` held.
  EXPECT_TRUE(files_.OpenRead("A.TMP", Share::DenyReadWrite, g).ok());
}

TEST_F(PosixFileSystemTest, LargeListsReadWhole) {
  std::string raw, text;
  // About 8.9 million bytes in all, far more than one read of any buffer used here, so the joins
  // between reads are tested too.
  for (int i = 0; i < 200000; ++i) {
    std::string line = "FILE" + std::to_string(i) + ".ZIP  12,345  01-02-93  Something\r\n";
    raw += line;
    // `raw` is the file's content and `text` what text mode makes of it, with CR LF turned into
    // LF.
    text += line.substr(0, line.size() - 2) + "\n";
  }
  const std::string rest = "after the end\r\n";
  // The 0x1A ends the text: "tail" before it is a last line without a line feed, and `rest` must
  // not show up in the lines read.
  Put("big.bbs", raw + "tail\x1A" + rest);

  // Line by line in text mode, as the configuration is read.
  std::unique_ptr<platform::File> f;
  ASSERT_TRUE(files_.OpenRead("BIG.BBS", Share::DenyWrite, f).ok());
  platform::TextReader reader(*f);
  std::string lines;
  // The longest line has 45 bytes as it stands in the file, so each fits in one call.
  char buffer[64];
  long n;
  while ((n = reader.ReadLine(buffer, sizeof buffer)) > 0) lines.append(buffer, static_cast<size_t>(n));
  // The loop stops at any result that is not above 0; the plain end of the text must be exactly 0.
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(lines == text + "tail");

  // Whole, as a list is loaded; reads at an offset leave the position alone.
  std::unique_ptr<platform::File> g;
  ASSERT_TRUE(files_.OpenRead("BIG.BBS", Share::DenyWrite, g).ok());
  uint8_t first[4];
  size_t got = 0;
  ASSERT_TRUE(g->Read(first, sizeof first, got).ok());
  ASSERT_EQ(got, 4u);
  uint8_t last[32];
  // The offset skips `raw`, the 4 bytes of "tail" and the 0x1A. 32 bytes are asked for and 15 are
  // left, so `got` must be the shorter count.
  ASSERT_TRUE(g->ReadAt(raw.size() + 5, last, sizeof last, got).ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(last), got), rest);
  // ReadAll goes on from byte 4, where the first Read ended. Had ReadAt moved the position, the
  // middle of the file would be missing here.
  const std::string all = std::string(reinterpret_cast<char*>(first), 4) + ReadAll(*g);
  EXPECT_EQ(all.size(), raw.size() + 5 + rest.size());
  tidylist::EntryTable table;
  tidylist::TakeListText(common::Bytes(all.begin(), all.end()), table);
  // The 0x1A belongs to neither part: the text ends before it, and what follows it is kept apart.
  EXPECT_TRUE(std::string(table.text.begin(), table.text.end()) == raw + "tail");
  EXPECT_EQ(std::string(table.afterEof.begin(), table.afterEof.end()), rest);
}

// The host's console in a child whose standard output and error are pipes:
// the bytes come out exactly, the pending output goes before an error line,
// and the tone adds nothing.
TEST_F(PosixFileSystemTest, TheHostConsoleWritesItsBytesExactly) {
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: nowhere for the tone to sound
    // Once the pipes stand in for the standard descriptors, the originals are closed; a write end
    // left open would be one more to close before the parent sees the end.
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    const platform::Services host = platform::HostServices();
    std::unique_ptr<platform::Folder> here;
    std::unique_ptr<platform::File> f;
    if (host.files.OpenFolder(".", here).ok() && here->CreateNew("OUT.TMP", Share::DenyReadWrite, f).ok())
      f->Write(U(std::string("line\n")), 5);
    // A NUL, a CR LF and a byte that is no UTF-8 by itself: none may be dropped or converted.
    host.console.Write(Bytes("\xFE Done\n\0\r\n"));
    host.speaker.Tone(1200, 1);
    // More than a pipe holds by default on Linux, so the child can finish only while the parent
    // reads.
    host.console.Write(std::string(100000, 'x'));
    host.console.Write("pending");
    host.console.Error("tidylist: a reason\n");
    host.console.Write(host.console.IsTerminal() ? "terminal\n" : "no terminal\n");
    // The child leaves by _exit, which flushes nothing, so what is still pending has to be written
    // out here.
    host.console.Flush();
    // The unusual code shows that the child came this far. No destructor runs, so OUT.TMP has its
    // line only because the file's Write hands it to the system at once.
    _exit(3);
  }
  close(out[1]);
  close(err[1]);
  // Standard error is read only after standard output has ended. That works because its one short
  // line fits in the pipe; a child with much to say there would block.
  const std::string output = ReadToEnd(out[0]);
  const std::string errors = ReadToEnd(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  // Compared as a truth value, with the size in the message, so that a mismatch does not print
  // 100000 characters.
  EXPECT_TRUE(output == Bytes("\xFE Done\n\0\r\n") + std::string(100000, 'x') + "pending" + "no terminal\n")
      << output.size() << " bytes";
  EXPECT_EQ(errors, "tidylist: a reason\n");
  EXPECT_EQ(Get("OUT.TMP"), "line\n");
}

// ---- the paths of file systems without this host's calls ---------------------

struct Fallback {
  const char* name;
  PosixOptions options;
};

// Without this the test library would print the parameter as raw bytes.
void PrintTo(const Fallback& f, std::ostream* os) { *os << f.name; }

class FallbackTest : public PosixFileSystemTest, public ::testing::WithParamInterface<Fallback> {
 protected:
  // The parameter is set before the fixture is made, so it can be read in the constructor. Tests
  // of this class must use fs_; files_ from the base class has the default options.
  FallbackTest() : fs_(GetParam().options) {}
  PosixFileSystem fs_;
};

// With each set of options the results must be the same, codes and paths included, whichever call
// does the work.
TEST_P(FallbackTest, RenameNeverReplaces) {
  Put("a/sffiles.bbs", "list");
  Put("a/Sffiles.Tdl", "old backup");
  Put("a/00000001.TMP", "new");
  auto a = OpenFolder(fs_, "A");
  ASSERT_TRUE(a);
  Status s = a->Rename("SFFILES.BBS", "SFFILES.TDL");
  EXPECT_EQ(s.failure(), Failure::Exists) << "the target is there in another letter case";
  EXPECT_EQ(s.code(), EEXIST);
  EXPECT_EQ(s.path(), Here("a/Sffiles.Tdl"));
  // Here the target is there in exactly the spelling given, so the system itself could replace it;
  // above, only a search without regard to case finds it.
  s = a->Rename("SFFILES.BBS", "00000001.TMP");
  EXPECT_EQ(s.failure(), Failure::Exists) << "the target is there";
  EXPECT_EQ(s.code(), EEXIST);
  EXPECT_EQ(a->Rename("MISSING.BBS", "NEW.BBS").failure(), Failure::NotFound);
  EXPECT_EQ(Get("a/sffiles.bbs"), "list");
  EXPECT_EQ(Get("a/Sffiles.Tdl"), "old backup");
  EXPECT_EQ(Get("a/00000001.TMP"), "new");
  EXPECT_FALSE(OnDisk("a/NEW.BBS"));

  platform::FileInfo list, renamed;
  ASSERT_TRUE(a->Stat("SFFILES.BBS", false, list).ok());
  // With the old backup out of the way, the steps follow in the order of a run: the list becomes
  // the backup, then the new file takes the list's name.
  ASSERT_TRUE(a->Delete("SFFILES.TDL").ok());
  ASSERT_TRUE(a->Rename("SFFILES.BBS", "SFFILES.TDL").ok());
  ASSERT_TRUE(a->Rename("00000001.TMP", "SFFILES.BBS").ok());
  EXPECT_EQ(NamesIn("a"), (std::vector<std::string>{"SFFILES.BBS", "SFFILES.TDL"}));
  EXPECT_EQ(Get("a/SFFILES.TDL"), "list");
  EXPECT_EQ(Get("a/SFFILES.BBS"), "new");
  ASSERT_TRUE(a->Stat("sffiles.tdl", false, renamed).ok());
  EXPECT_TRUE(renamed.SameFile(list)) << "the same file under its new name";
  EXPECT_EQ(Found(*a, "00000001.TMP"), "<NotFound 2>");
}

TEST_P(FallbackTest, LinkGivesASecondNameOrSaysItCannot) {
  Put("a/sffiles.bbs", "list");
  Put("a/Other.Txt", "other");
  auto a = OpenFolder(fs_, "A");
  ASSERT_TRUE(a);
  // These two failures are expected even without hard links, so the names are checked before the
  // lack of links is reported.
  EXPECT_EQ(a->Link("SFFILES.BBS", "OTHER.TXT").failure(), Failure::Exists);
  EXPECT_EQ(a->Link("MISSING.BBS", "NEW.BBS").failure(), Failure::NotFound);
  const Status s = a->Link("SFFILES.BBS", "SFFILES.TDL");
  if (GetParam().options.noHardLinks) {
    EXPECT_EQ(s.failure(), Failure::Unsupported);
    EXPECT_EQ(s.reason(), platform::reason::kNoLinks);
    EXPECT_EQ(NamesIn("a"), (std::vector<std::string>{"Other.Txt", "sffiles.bbs"}));
    return;
  }
  ASSERT_TRUE(s.ok()) << Describe(s);
  platform::FileInfo list, backup;
  ASSERT_TRUE(a->Stat("SFFILES.BBS", false, list).ok());
  ASSERT_TRUE(a->Stat("SFFILES.TDL", false, backup).ok());
  EXPECT_TRUE(list.SameFile(backup));
  EXPECT_EQ(NamesIn("a"), (std::vector<std::string>{"Other.Txt", "SFFILES.TDL", "sffiles.bbs"}));
  // Removing one of two names leaves the file itself, with its content, under the other.
  ASSERT_TRUE(a->Delete("SFFILES.BBS").ok());
  EXPECT_EQ(Get("a/SFFILES.TDL"), "list") << "the second name keeps the file";
}

// A file made under the target name by another program at the same moment
// is never replaced: either the rename or the other program wins. The other
// one starts a little later each round, up to twice the time a rename takes,
// so that it also comes between the rename's look at the name and its call
// to the system.
// Not without both calls: a rename can then only look first, and there is no atomic way.
class AtomicFallbackTest : public FallbackTest {};

TEST_P(AtomicFallbackTest, RenameNeverReplacesAFileMadeAtTheSameMoment) {
  auto here = OpenFolder(fs_, ".");
  ASSERT_TRUE(here);
  // How long a rename takes here, uncontested: the delays sweep twice that.
  std::chrono::nanoseconds span = std::chrono::seconds(1);
  for (int k = 0; k < 20; ++k) {
    Put("probe.tmp", "");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(here->Rename("probe.tmp", "probed.tmp").ok());
    span = std::min<std::chrono::nanoseconds>(span, std::chrono::steady_clock::now() - start);
    unlink("probed.tmp");
  }
  for (int round = 0; round < 400; ++round) {
    Put("from.tmp", "ours");
    // Both threads count themselves in and spin until they see 2, so that they start as nearly
    // together as can be; the time to start a thread would otherwise decide the race.
    std::atomic<int> ready{0};
    // A plain bool is enough: it is read only after the join, which puts the other thread's write
    // before it.
    bool theirs = false;
    std::thread other([&] {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      const auto start = std::chrono::steady_clock::now();
      // The delay is span * (round % 100) / 50: none in round 0, one span in round 50 and 1.98
      // spans in round 99. 400 rounds make four such sweeps.
      while (std::chrono::steady_clock::now() - start < span * (round % 100) / 50) {
      }
      // O_EXCL keeps this side from overwriting as well, so exactly one of the two can get the
      // name.
      const int fd = open("to.tmp", O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd >= 0) {
        theirs = write(fd, "theirs", 6) == 6;
        close(fd);
      }
    });
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    const Status s = here->Rename("from.tmp", "to.tmp");
    other.join();
    // Whoever lost must have left no trace: if the rename won, the other file was never made; if
    // it lost, both files stand whole under their own names.
    if (s.ok()) {
      ASSERT_FALSE(theirs) << round;
      ASSERT_EQ(Get("to.tmp"), "ours") << round;
      ASSERT_FALSE(OnDisk("from.tmp")) << round;
    } else {
      ASSERT_EQ(s.failure(), Failure::Exists) << round << ": " << Describe(s);
      ASSERT_TRUE(theirs) << round;
      ASSERT_EQ(Get("to.tmp"), "theirs") << round;
      ASSERT_EQ(Get("from.tmp"), "ours") << round;
    }
    // Both names are cleared, so that the next round starts with neither.
    unlink("to.tmp");
    unlink("from.tmp");
  }
}

TEST_P(FallbackTest, UnnamedFilesAndLocksSayWhenThereAreNone) {
  fs::create_directory("area");
  auto area = OpenFolder(fs_, "AREA");
  ASSERT_TRUE(area);
  std::unique_ptr<platform::File> f;
  const Status unnamed = area->CreateUnnamed(f);
  // Only the refusal is checked. Without the option the answer depends on the file system the test
  // folder is on, so nothing is expected of it here.
  if (GetParam().options.noUnnamedFiles) {
    EXPECT_EQ(unnamed.failure(), Failure::Unsupported);
    EXPECT_FALSE(f);
  }
  const Status lock = area->Lock();
  if (GetParam().options.noLocks) {
    EXPECT_EQ(lock.failure(), Failure::Unsupported);
    EXPECT_EQ(lock.reason(), platform::reason::kNoLocks);
  } else {
    EXPECT_TRUE(lock.ok()) << Describe(lock);
  }
}

// The options are set by position, so a field added or moved in PosixOptions changes what these
// rows mean. The names become part of the test names and must be unique and free of spaces and
// punctuation.
const Fallback kFallbacks[] = {
    {"AllCalls", {}},
    {"NoRenameNoReplace", {true, false, false, false}},
    {"NoRenameNoReplaceNoHardLinks", {true, true, false, false}},
    {"NoHardLinks", {false, true, false, false}},
    {"NoUnnamedFiles", {false, false, true, false}},
    {"NoLocks", {false, false, false, true}},
};
std::string FallbackName(const ::testing::TestParamInfo<Fallback>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Posix, FallbackTest, ::testing::ValuesIn(kFallbacks), FallbackName);

// Leaves out the one row with both calls missing, so five of the six take part in the race.
std::vector<Fallback> WithAnAtomicCall() {
  std::vector<Fallback> some;
  for (const Fallback& f : kFallbacks)
    if (!(f.options.noRenameNoReplace && f.options.noHardLinks)) some.push_back(f);
  return some;
}
INSTANTIATE_TEST_SUITE_P(Posix, AtomicFallbackTest, ::testing::ValuesIn(WithAnAtomicCall()), FallbackName);

}  // namespace
