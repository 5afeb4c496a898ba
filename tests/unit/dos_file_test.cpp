// The DOS file services on real files, in a fresh folder per test that is
// also the current folder while the test runs.
#include "dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "dos_path_posix.h"
#include "speaker.h"

namespace {

namespace fs = std::filesystem;

// N counts the NUL that ends a literal, so N - 1 keeps the bytes before it, embedded NULs
// included. Built from a plain char pointer, the string would stop at the first NUL: Bytes("b\0c")
// holds 3 bytes, not 1.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Writes with plain system calls, past the DOS layer: the bytes land on disk untranslated, under
// exactly this spelling, and the folder cache hears nothing of it. An ASSERT in here leaves just
// this helper; the calling test runs on.
void Put(const std::string& path, const std::string& bytes) {
  // A bare name such as "list" has an empty parent path, so the current folder is asked for
  // instead.
  fs::create_directories(fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path());
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// Reads the raw bytes, so carriage returns show. The marker for a failed open lets a test tell an
// absent file from an empty one.
std::string Get(const std::string& path) {
  std::string out;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return "<missing>";
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fd);
  return out;
}

// lstat does not follow links, so a dangling symbolic link counts as being there.
bool OnDisk(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Reads from the current position to the end in text mode: a line stored with CR LF comes back
// with LF alone, unlike in Get().
std::string ReadAll(dos::File& f) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(f.ReadRest(out));
  return std::string(out.begin(), out.end());
}

class DosFileTest : public ::testing::Test {
 protected:
  // The old folder must be remembered before the chdir, because the relative paths in the tests
  // depend on the new one and TearDown has to find the way back.
  void SetUp() override {
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    previous_ = cwd;
    free(cwd);
    // mkdtemp replaces the X's in place, which is why it gets the string's own writable buffer;
    // afterwards `pattern` is the real folder name.
    std::string pattern = (fs::temp_directory_path() / "dosfileXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // The cache is one instance for the whole process. Names such as "a" or "sub" recur from test
    // to test in different folders, so a listing left from an earlier test would give wrong
    // answers here.
    dos::posix::FolderNames::Instance().Reset();
  }
  // Files still open after a failed assertion are closed first. The process then leaves the folder
  // before it is removed, and the error code keeps a failed removal from throwing.
  void TearDown() override {
    dos::CloseAll();
    dos::posix::FolderNames::Instance().Reset();
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string previous_;
  fs::path dir_;
};

// The spellings cover letter case, either slash, doubled slashes, "." and ".." steps and an
// absolute path; each must reach the one file on disk.
TEST_F(DosFileTest, PathsResolveWithoutRegardToLetterCase) {
  Put("sub/area1/sffiles.bbs", "one\r\ntwo\r\n");
  std::string root = dir_.string();
  std::replace(root.begin(), root.end(), '/', '\\');
  const std::vector<std::string> spellings = {
      "SUB\\AREA1\\SFFILES.BBS",   "sub/area1/sffiles.bbs",   "Sub\\\\Area1//SFFiles.Bbs",
      ".\\SUB\\.\\AREA1\\SFFILES.BBS", "SUB\\AREA1\\..\\AREA1\\SFFILES.BBS", root + "\\SUB\\AREA1\\SFFILES.BBS",
  };
  for (const std::string& path : spellings) {
    // Starts as an error, so that None afterwards proves that a successful open sets it.
    dos::OpenError why = dos::OpenError::Other;
    auto f = dos::OpenRead(path, dos::Share::DenyWrite, &why);
    ASSERT_TRUE(f) << path;
    EXPECT_EQ(why, dos::OpenError::None);
    EXPECT_EQ(ReadAll(*f), "one\ntwo\n") << path;
    EXPECT_TRUE(dos::Exists(path)) << path;
  }
  dos::FileInfo byPath, byFile;
  ASSERT_TRUE(dos::StatPath("SUB\\AREA1\\SFFILES.BBS", byPath));
  auto f = dos::OpenRead("sub\\AREA1\\sffiles.BBS", dos::Share::DenyNone);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->Info(byFile));
  EXPECT_EQ(byPath.inode, byFile.inode);
  // The size counts the bytes on disk: "one\r\ntwo\r\n" is 5 + 5 = 10, although text mode delivers
  // 8.
  EXPECT_EQ(byPath.size, 10u);

  dos::OpenError why = dos::OpenError::None;
  // A missing folder on the way and a missing file in an existing folder give the same answer.
  EXPECT_FALSE(dos::OpenRead("SUB\\AREA2\\SFFILES.BBS", dos::Share::DenyNone, &why));
  EXPECT_EQ(why, dos::OpenError::NotFound);
  EXPECT_FALSE(dos::OpenRead("SUB\\AREA1\\SFFILES.TDL", dos::Share::DenyNone, &why));
  EXPECT_EQ(why, dos::OpenError::NotFound);
  EXPECT_FALSE(dos::Exists("SUB\\AREA1\\SFFILES.TDL"));
}

// Needs a file system that keeps names differing in case apart. An exact match wins outright;
// without one, two candidates are an error rather than a guess.
TEST_F(DosFileTest, ExactSpellingFirstThenAmbiguity) {
  Put("Data.txt", "mixed");
  Put("DATA.TXT", "upper");
  Put("dir/x", "");
  Put("Dir/x", "");
  EXPECT_EQ(ReadAll(*dos::OpenRead("DATA.TXT", dos::Share::DenyNone)), "upper");
  EXPECT_EQ(ReadAll(*dos::OpenRead("Data.txt", dos::Share::DenyNone)), "mixed");

  // "data.txt" is ambiguous in its last part, "DIR\X" in its folder, where both "dir" and "Dir"
  // match. Either way each operation must refuse.
  for (const std::string path : {"data.txt", "DIR\\X"}) {
    dos::OpenError why = dos::OpenError::None;
    EXPECT_FALSE(dos::OpenRead(path, dos::Share::DenyNone, &why)) << path;
    EXPECT_EQ(why, dos::OpenError::Ambiguous) << path;
    EXPECT_FALSE(dos::CreateNew(path, dos::Share::DenyNone, &why)) << path;
    EXPECT_EQ(why, dos::OpenError::Ambiguous) << path;
    EXPECT_FALSE(dos::Exists(path)) << path;
    EXPECT_FALSE(dos::Delete(path)) << path;
    EXPECT_FALSE(dos::Rename(path, "other")) << path;
  }
  EXPECT_FALSE(dos::Rename("DATA.TXT", "data.txt")) << "the target exists twice over";
  EXPECT_EQ(Get("Data.txt"), "mixed");
  EXPECT_EQ(Get("DATA.TXT"), "upper");
}

TEST_F(DosFileTest, NewNamesTakeTheSpellingGivenAndNeverDoubleAName) {
  Put("sub/area1/sffiles.bbs", "");
  auto f = dos::CreateNew("SUB\\AREA1\\00000001.TMP", dos::Share::DenyReadWrite);
  ASSERT_TRUE(f);
  // Seven bytes become nine on disk: each LF gains a CR, even one that already has a CR before it,
  // so CR LF turns into CR CR LF. The NUL and the 0x1A go through as they are.
  const std::string text = Bytes("a\nb\0\r\n\x1A");
  ASSERT_TRUE(f->Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(f->Close());
  EXPECT_EQ(Get("sub/area1/00000001.TMP"), Bytes("a\r\nb\0\r\r\n\x1A"));

  dos::OpenError why = dos::OpenError::None;
  EXPECT_FALSE(dos::CreateNew("SUB\\AREA1\\SFFILES.BBS", dos::Share::DenyNone, &why));
  EXPECT_EQ(why, dos::OpenError::Exists) << "the name exists in another case";
  EXPECT_FALSE(dos::CreateNew("sub/area1/00000001.tmp", dos::Share::DenyNone, &why));
  EXPECT_EQ(why, dos::OpenError::Exists);
  EXPECT_FALSE(dos::CreateNew("NOWHERE\\NEW.TMP", dos::Share::DenyNone, &why));
  EXPECT_EQ(why, dos::OpenError::NotFound);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator("sub/area1")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The listing proves that the refused calls left no second spelling behind. It is sorted first
  // because a directory iterator promises no order.
  EXPECT_EQ(names, (std::vector<std::string>{"00000001.TMP", "sffiles.bbs"}));
}

// A link counts as an existing name whether or not its target exists. Following it would overwrite
// target.txt or bring absent.txt into being, which the last two checks rule out.
TEST_F(DosFileTest, CreateNewNeverGoesThroughASymbolicLink) {
  Put("target.txt", "keep");
  ASSERT_EQ(symlink("target.txt", "link.tmp"), 0);
  ASSERT_EQ(symlink("absent.txt", "dangling.tmp"), 0);
  for (const std::string path : {"link.tmp", "LINK.TMP", "dangling.tmp", "DANGLING.TMP"}) {
    dos::OpenError why = dos::OpenError::None;
    EXPECT_FALSE(dos::CreateNew(path, dos::Share::DenyReadWrite, &why)) << path;
    EXPECT_EQ(why, dos::OpenError::Exists) << path;
  }
  EXPECT_EQ(Get("target.txt"), "keep");
  EXPECT_FALSE(OnDisk("absent.txt"));
}

TEST_F(DosFileTest, OpenReadTakesRegularFilesOnly) {
  fs::create_directory("folder");
  // An ordinary blocking open of a fifo that has no writer waits for one, so this case would hang
  // if OpenRead did that before finding out what the name stands for.
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  for (const std::string path : {"FOLDER", "PIPE"}) {
    dos::OpenError why = dos::OpenError::None;
    EXPECT_FALSE(dos::OpenRead(path, dos::Share::DenyNone, &why)) << path;
    EXPECT_EQ(why, dos::OpenError::NotAFile) << path;
  }
}

// One call SpellLike(path, model) made with `onDisk` as the single file in the folder.
struct SpellCase {
  const char* onDisk;  // the list as it stands in folder "a"
  const char* path;
  const char* model;
  const char* expected;
};

// The file name turns to lower case when the model is given in capitals but stands on disk in
// lower case. A mixed-case name on disk, a model already typed in lower case or a model that is
// absent leaves the path alone. The folder part "A\" stays as typed in each case.
TEST_F(DosFileTest, SpellLikeFollowsAListWrittenInLowerCase) {
  const SpellCase cases[] = {
      {"sffiles.bbs", "A\\SFFILES.TDL", "A\\SFFILES.BBS", "A\\sffiles.tdl"},
      {"sffiles.bbs", "A\\00000001.TMP", "A\\SFFILES.BBS", "A\\00000001.tmp"},
      {"sffiles.bbs", "A\\SFFILES.BBS", "A\\SFFILES.BBS", "A\\sffiles.bbs"},
      {"SFFILES.BBS", "A\\SFFILES.TDL", "A\\SFFILES.BBS", "A\\SFFILES.TDL"},
      {"SfFiles.Bbs", "A\\SFFILES.TDL", "A\\SFFILES.BBS", "A\\SFFILES.TDL"},
      {"sffiles.bbs", "A\\SFFILES.TDL", "a\\sffiles.bbs", "A\\SFFILES.TDL"},
      {"other.bbs", "A\\SFFILES.TDL", "A\\SFFILES.BBS", "A\\SFFILES.TDL"},
  };
  for (const SpellCase& c : cases) {
    fs::remove_all("a");
    // Each round rebuilds folder "a" with another spelling; the cached listing of the round before
    // must go, or the model would be looked up under its old name.
    dos::posix::FolderNames::Instance().Reset();
    Put(std::string("a/") + c.onDisk, "");
    EXPECT_EQ(dos::SpellLike(c.path, c.model), c.expected) << c.onDisk << " " << c.path << " " << c.model;
  }
}

TEST_F(DosFileTest, RenameNeverReplaces) {
  Put("a/sffiles.bbs", "list");
  Put("a/Sffiles.Tdl", "old backup");
  Put("a/00000001.TMP", "new");
  EXPECT_FALSE(dos::Rename("A\\SFFILES.BBS", "A\\SFFILES.TDL")) << "the target exists in another case";
  EXPECT_FALSE(dos::Rename("A\\SFFILES.BBS", "A\\00000001.TMP")) << "the target exists";
  EXPECT_FALSE(dos::Rename("A\\MISSING.BBS", "A\\NEW.BBS"));
  EXPECT_FALSE(dos::Rename("A\\SFFILES.BBS", "B\\SFFILES.BBS")) << "no such folder";
  EXPECT_EQ(Get("a/sffiles.bbs"), "list");
  EXPECT_EQ(Get("a/Sffiles.Tdl"), "old backup");
  EXPECT_EQ(Get("a/00000001.TMP"), "new");
  EXPECT_FALSE(OnDisk("a/NEW.BBS"));

  // The way a list is replaced: drop the old backup, move the list to the backup name, move the
  // new file into place. As Rename refuses an existing target, each step has to free the name that
  // the next one takes.
  ASSERT_TRUE(dos::Delete("A\\SFFILES.TDL"));
  ASSERT_TRUE(dos::Rename("A\\SFFILES.BBS", "A\\SFFILES.TDL"));
  ASSERT_TRUE(dos::Rename("A\\00000001.TMP", "A\\SFFILES.BBS"));
  // The new names have the spelling passed to Rename, not that of the file that stood there
  // before.
  EXPECT_EQ(Get("a/SFFILES.TDL"), "list");
  EXPECT_EQ(Get("a/SFFILES.BBS"), "new");
  EXPECT_FALSE(OnDisk("a/sffiles.bbs"));
  EXPECT_FALSE(OnDisk("a/00000001.TMP"));
}

TEST_F(DosFileTest, DeleteRemovesFilesOnly) {
  Put("a/file.txt", "x");
  fs::create_directory("a/folder");
  EXPECT_FALSE(dos::Delete("A\\MISSING.TXT"));
  EXPECT_FALSE(dos::Delete("A\\FOLDER"));
  EXPECT_TRUE(fs::is_directory("a/folder"));
  EXPECT_TRUE(dos::Delete("A\\FILE.TXT"));
  EXPECT_FALSE(OnDisk("a/file.txt"));
  EXPECT_FALSE(dos::Delete("A\\FILE.TXT"));
}

TEST_F(DosFileTest, TheCacheFollowsOurOwnChanges) {
  Put("area/sffiles.bbs", "");
  // A miss reads the folder into the cache.
  ASSERT_FALSE(dos::Exists("AREA\\NEW.TMP"));
  // The folder is cached by now without this name, so the next Exists succeeds in another case
  // only if CreateNew adds the name to the cache.
  auto f = dos::CreateNew("AREA\\New.Tmp", dos::Share::DenyReadWrite);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->Close());
  EXPECT_TRUE(dos::Exists("AREA\\NEW.TMP")) << "a created name is known";
  ASSERT_TRUE(dos::Rename("area\\new.tmp", "AREA\\Moved.Tmp"));
  EXPECT_FALSE(dos::Exists("AREA\\NEW.TMP")) << "a renamed name is gone";
  EXPECT_TRUE(dos::Exists("area\\MOVED.TMP")) << "the new name is known";
  ASSERT_TRUE(dos::Delete("AREA\\MOVED.TMP"));
  EXPECT_FALSE(dos::Exists("AREA\\MOVED.TMP")) << "a deleted name is gone";
  auto again = dos::CreateNew("AREA\\MOVED.TMP", dos::Share::DenyReadWrite);
  EXPECT_TRUE(again) << "no stale name stands in the way";
  EXPECT_TRUE(OnDisk("area/MOVED.TMP"));

  // The folder is not read again: a name made behind our back in another
  // case stays unknown until the cache is reset.
  Put("area/Other.Txt", "");
  EXPECT_FALSE(dos::Exists("AREA\\OTHER.TXT"));
  dos::posix::FolderNames::Instance().Reset();
  EXPECT_TRUE(dos::Exists("AREA\\OTHER.TXT"));
}

TEST_F(DosFileTest, DriveLettersMeanNothing) {
  Put("C:/LIST.TXT", "there");  // a folder that happens to be called "C:"
  dos::OpenError why = dos::OpenError::None;
  EXPECT_FALSE(dos::OpenRead("C:\\LIST.TXT", dos::Share::DenyNone, &why));
  EXPECT_EQ(why, dos::OpenError::NotFound);
  EXPECT_FALSE(dos::OpenRead("c:LIST.TXT", dos::Share::DenyNone, &why));
  EXPECT_EQ(why, dos::OpenError::NotFound);
  EXPECT_FALSE(dos::CreateNew("C:\\NEW.TXT", dos::Share::DenyNone, &why));
  EXPECT_EQ(why, dos::OpenError::NotFound);
  EXPECT_FALSE(dos::Exists("C:\\LIST.TXT"));
  dos::FileInfo info;
  EXPECT_FALSE(dos::StatPath("C:\\LIST.TXT", info));
  EXPECT_FALSE(dos::Rename("C:\\LIST.TXT", "C:\\MOVED.TXT"));
  EXPECT_FALSE(dos::Delete("C:\\LIST.TXT"));
  std::vector<dos::DirEntry> entries;
  EXPECT_FALSE(dos::ListDirectory("C:\\", entries));
  // Read through the plain system call, which does see the folder "C:"; the refused rename and
  // delete left its file alone.
  EXPECT_EQ(Get("C:/LIST.TXT"), "there");
  EXPECT_FALSE(OnDisk("C:/NEW.TXT"));
}

// A second process holds `path` open with `share` until it is killed.
class Holder {
 public:
  // The child opens the file, reports one byte and then sleeps. The parent blocks on that byte, so
  // the share mode is already in force, or refused, when the constructor returns.
  Holder(const std::string& path, dos::Share share, bool create) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      auto f = create ? dos::CreateNew(path, share) : dos::OpenRead(path, share);
      char ok = f ? '1' : '0';
      // _exit ends the child without running the test program's exit handlers, which belong to the
      // parent.
      if (write(fds[1], &ok, 1) != 1) _exit(2);
      for (;;) pause();
    }
    // With the parent's copy of the write end closed, a child that dies before reporting makes the
    // read return 0 instead of waiting forever.
    close(fds[1]);
    char ok = 0;
    EXPECT_EQ(read(fds[0], &ok, 1), 1);
    close(fds[0]);
    opened = ok == '1';
  }
  ~Holder() { Kill(); }
  // Waiting for the child ensures that it is gone, and its locks with it, before the next open.
  // The guard makes a second call harmless and also covers a failed fork: kill with -1 would
  // signal every process within reach.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  bool opened = false;

 private:
  pid_t pid_ = -1;
};

struct ShareCase {
  dos::Share held;
  dos::Share wanted;
  bool denied;
};

// DenyReadWrite on either side shuts out the other opener, while DenyWrite and DenyNone get along
// in the pairs tried here, since both sides just read.
TEST_F(DosFileTest, SharingModesHoldAcrossProcessesAndDieWithThem) {
  const ShareCase cases[] = {
      {dos::Share::DenyReadWrite, dos::Share::DenyNone, true},
      {dos::Share::DenyReadWrite, dos::Share::DenyWrite, true},
      {dos::Share::DenyReadWrite, dos::Share::DenyReadWrite, true},
      {dos::Share::DenyWrite, dos::Share::DenyWrite, false},
      {dos::Share::DenyWrite, dos::Share::DenyNone, false},
      {dos::Share::DenyNone, dos::Share::DenyWrite, false},
      {dos::Share::DenyWrite, dos::Share::DenyReadWrite, true},
  };
  Put("config.cfg", "cfg\r\n");
  for (const ShareCase& c : cases) {
    Holder holder("CONFIG.CFG", c.held, false);
    ASSERT_TRUE(holder.opened);
    dos::OpenError why = dos::OpenError::None;
    auto f = dos::OpenRead("CONFIG.CFG", c.wanted, &why);
    EXPECT_EQ(!f, c.denied) << static_cast<int>(c.held) << " " << static_cast<int>(c.wanted);
    if (c.denied) {
      EXPECT_EQ(why, dos::OpenError::Denied);
    }
    // Our own handle must go first, so that the refusals below come from the other process.
    f.reset();
    // Held open in any mode: neither deleted nor renamed.
    EXPECT_FALSE(dos::Delete("CONFIG.CFG"));
    EXPECT_FALSE(dos::Rename("CONFIG.CFG", "MOVED.CFG"));
    EXPECT_EQ(Get("config.cfg"), "cfg\r\n");
    holder.Kill();
    auto after = dos::OpenRead("CONFIG.CFG", dos::Share::DenyReadWrite);
    EXPECT_TRUE(after) << "the lock died with its process";
  }

  // A temporary file being written by another process.
  Holder writer("AREA.TMP", dos::Share::DenyReadWrite, true);
  ASSERT_TRUE(writer.opened);
  dos::OpenError why = dos::OpenError::None;
  EXPECT_FALSE(dos::OpenRead("AREA.TMP", dos::Share::DenyNone, &why));
  EXPECT_EQ(why, dos::OpenError::Denied);
  EXPECT_FALSE(dos::Delete("AREA.TMP"));
  writer.Kill();
  EXPECT_TRUE(dos::Rename("AREA.TMP", "DONE.TMP"));
  EXPECT_TRUE(dos::Delete("DONE.TMP"));
}

TEST_F(DosFileTest, TakeOwnerAndModeCopiesThePermissionBits) {
  Put("list", "x");
  for (mode_t mode : {0640, 0604, 0600, 0755}) {
    ASSERT_EQ(chmod("list", mode), 0);
    dos::FileInfo from;
    ASSERT_TRUE(dos::StatPath("LIST", from));
    // The mode holds the permission bits alone; with the file type bits the comparison would fail.
    EXPECT_EQ(from.mode, static_cast<uint32_t>(mode));
    auto f = dos::CreateNew("NEW", dos::Share::DenyReadWrite);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->TakeOwnerAndMode(from));
    dos::FileInfo now;
    ASSERT_TRUE(f->Info(now));
    EXPECT_EQ(now.mode, static_cast<uint32_t>(mode));
    EXPECT_EQ(now.uid, from.uid);
    ASSERT_TRUE(f->Close());
    // The name has to be free again, as CreateNew refuses an existing one in the next round.
    ASSERT_TRUE(dos::Delete("NEW"));
  }
}

TEST_F(DosFileTest, LargeListsReadWholeInTextMode) {
  std::string raw, text;
  for (int i = 0; i < 200000; ++i) {
    std::string line = "FILE" + std::to_string(i) + ".ZIP  12,345  01-02-93  Something\r\n";
    raw += line;
    text += line.substr(0, line.size() - 2) + "\n";
  }
  // The literal is split after \x1A because the "af" of "after" would otherwise be read as more
  // hex digits. Reading must stop at that mark, so "tail" is the last text delivered.
  Put("big.bbs", raw + "tail\x1A" "after the end\r\n");
  auto f = dos::OpenRead("BIG.BBS", dos::Share::DenyWrite);
  ASSERT_TRUE(f);
  char first[16];
  // The buffer of 16 takes 15 characters and a NUL, here "FILE0.ZIP  12,3". ReadRest must go on in
  // the middle of the line without losing or repeating a byte.
  ASSERT_EQ(f->ReadLine(first, sizeof first), 15);
  std::vector<uint8_t> rest;
  ASSERT_TRUE(f->ReadRest(rest));
  EXPECT_EQ(std::string(first) + std::string(rest.begin(), rest.end()), text + "tail");
  EXPECT_EQ(f->ReadLine(first, sizeof first), 0);
  EXPECT_TRUE(f->Close());
}

TEST_F(DosFileTest, CloseAllWritesPendingOutput) {
  auto a = dos::CreateNew("A.TMP", dos::Share::DenyReadWrite);
  auto b = dos::CreateNew("B.TMP", dos::Share::DenyReadWrite);
  auto c = dos::CreateNew("C.TMP", dos::Share::DenyReadWrite);
  ASSERT_TRUE(a && b && c);
  a->Write(reinterpret_cast<const uint8_t*>("a\n"), 2);
  b->Write(reinterpret_cast<const uint8_t*>("b\n"), 2);
  // One file is closed and destroyed beforehand, so CloseAll also has to cope with a file that is
  // already gone.
  EXPECT_TRUE(c->Close());
  c.reset();
  EXPECT_EQ(Get("A.TMP"), "") << "buffered until closed";
  dos::CloseAll();
  EXPECT_EQ(Get("A.TMP"), "a\r\n");
  EXPECT_EQ(Get("B.TMP"), "b\r\n");
  EXPECT_FALSE(a->Write(reinterpret_cast<const uint8_t*>("x"), 1));
  EXPECT_TRUE(dos::Delete("A.TMP")) << "closed: no lock left";
}

TEST_F(DosFileTest, ListDirectoryNamesWhatIsThere) {
  Put("sub/Area/One.Bbs", "");
  fs::create_directory("sub/Area/inner");
  std::vector<dos::DirEntry> entries;
  ASSERT_TRUE(dos::ListDirectory("SUB\\AREA", entries));
  // Sorted by byte value, capitals come before small letters, which puts "One.Bbs" ahead of
  // "inner".
  std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.name < y.name; });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "One.Bbs");
  EXPECT_TRUE(entries[0].isFile);
  EXPECT_EQ(entries[1].name, "inner");
  EXPECT_FALSE(entries[1].isFile);
  EXPECT_FALSE(dos::ListDirectory("SUB\\MISSING", entries));
}

// Exit in a child whose standard output is a pipe: the console bytes come
// out exactly, open files are written, and the tone adds nothing.
TEST_F(DosFileTest, ExitClosesFilesAndFlushesTheConsole) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    auto f = dos::CreateNew("OUT.TMP", dos::Share::DenyReadWrite);
    if (f) f->Write(reinterpret_cast<const uint8_t*>("line\n"), 5);
    dos::ConsoleWrite(Bytes("\xFE Done\n\0\r\n"));
    dos::Tone(1200, 1);
    // More than a pipe usually holds, so the child can block here until the parent reads.
    dos::ConsoleWrite(std::string(100000, 'x'));
    dos::Exit(3);
  }
  // While the parent kept its own write end open, its read loop would never see the end of the
  // output.
  close(fds[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  // The wait comes after the pipe is drained; the other way round, parent and child could wait for
  // each other.
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  // The console adds no carriage returns and passes the NUL through, whereas the file written in
  // the same child gets CR LF.
  EXPECT_EQ(output, Bytes("\xFE Done\n\0\r\n") + std::string(100000, 'x'));
  EXPECT_EQ(Get("OUT.TMP"), "line\r\n");
}

}  // namespace
