// End-to-end helpers: a fresh folder per test, the real programs run in it,
// and every file left behind read back byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct Result {
  int status = -1;     // exit status, or 128 + signal
  std::string output;  // standard output, bytes as written
  std::string errors;  // standard error
};

// The command lines of the programs under test (a command may hold blanks,
// e.g. an emulator in front of the program).
std::vector<std::string> TidylistCommand();
std::vector<std::string> ClearsavCommand();
std::vector<std::string> ListchkCommand();
std::vector<std::string> ListaddCommand();
std::vector<std::string> ListallCommand();
// The helper that holds an area folder's lock as a run does (tests/helpers).
std::vector<std::string> HoldAreaCommand();
// Whether the LISTADD under test was built to read archives (the build says).
bool ListaddReadsArchives();

// Runs `command` + `args` with `dir` as current folder; standard input empty.
Result RunIn(const std::filesystem::path& dir, const std::vector<std::string>& command,
             const std::vector<std::string>& args);

// A program left running beside a test, in `dir`: its standard input is a
// pipe that the test closes to end it, its standard output is read by lines.
class Background {
 public:
  Background(const std::filesystem::path& dir, const std::vector<std::string>& command,
             const std::vector<std::string>& args);
  ~Background();  // ends it as End() does, if it still runs
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // The next line it printed, without its line end; empty at the end of its output.
  std::string ReadLine();
  // Closes its input and waits: its exit status, or 128 + signal.
  int End();
  // SIGKILL, and waits: as a program dies that never gets to clean up.
  int Kill();

 private:
  int Wait();
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
};

// A string literal with every byte, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Bytes with line feeds turned into CR LF, as list files are stored on disk.
std::string Crlf(const std::string& text);

class AreaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file (parent folders made), path relative to the test folder.
  void Put(const std::string& relative, const std::string& bytes);
  std::string Get(const std::string& relative) const;
  bool Has(const std::string& relative) const;
  // Every file below the test folder: relative path -> bytes.
  std::map<std::string, std::string> Files() const;

  Result Tidylist(const std::vector<std::string>& args) { return RunIn(dir_, TidylistCommand(), args); }
  Result Clearsav(const std::vector<std::string>& args) { return RunIn(dir_, ClearsavCommand(), args); }
  Result Listchk(const std::vector<std::string>& args) { return RunIn(dir_, ListchkCommand(), args); }
  Result Listadd(const std::vector<std::string>& args) { return RunIn(dir_, ListaddCommand(), args); }
  Result Listall(const std::vector<std::string>& args) { return RunIn(dir_, ListallCommand(), args); }

  std::filesystem::path dir_;
};

// The second line of every program's --version: where the license stands
// once installed (beside the programs in the Windows zip).
std::string LicenseLine();

// The banner lines that every TIDYLIST run prints first.
std::string TidylistBanner();
std::string ClearsavBanner();

}  // namespace e2e
