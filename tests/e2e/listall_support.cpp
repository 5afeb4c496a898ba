/*
 * Prepares the inputs and expected texts of the tests and starts the outside tools they use. Fixed
 * material is found under E2E_SOURCE_DIR, while dates come from the local clock through Day and
 * Format. A text made before midnight may therefore not fit a run after it, which is why
 * RunOnOneDay makes the text and runs the program inside one check of the date. Chromium and Tidy
 * hand their commands to RunIn and pass its Result back.
 */
#include "listall_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>

namespace e2e {

namespace fs = std::filesystem;

void CopyExamples(const fs::path& dir) {
  const fs::path examples = fs::path(E2E_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "BBS.CFG", dir / "BBS.CFG", fs::copy_options::overwrite_existing);
  for (const char* area : {"UPLOADS", "GAMES"})
    fs::copy(examples / area, dir / area, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string ReadFile(const fs::path& path) {
  // A file that cannot be opened reads as an empty string, so a caller that needs the contents has
  // to check for them.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ExpectedExampleText(const std::string& today) {
  std::string text = ReadFile(fs::path(E2E_SOURCE_DIR) / "tests/e2e/expected/ALLFILES.TXT");
  const std::string mark = "@TODAY@";
  const size_t at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), today);
  return text;
}

namespace {

std::tm Day(int offsetDays) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // May leave the month's range; mktime carries it over: 1 March with offset -3 gives day -2,
  // which is 26 February, or 27 in a leap year.
  t.tm_mday += offsetDays;
  t.tm_hour = 12;  // clear of the hours that a change of summer time skips
  t.tm_isdst = -1;
  const std::time_t then = std::mktime(&t);
  localtime_r(&then, &t);
  return t;
}

std::string Format(const char* format, const std::tm& t) {
  char out[32];
  std::strftime(out, sizeof out, format, &t);
  return out;
}

}  // namespace

std::string TodayShown() { return Format("%m/%d/%Y", Day(0)); }
std::string ListDate(int offsetDays) { return Format("%m/%d/%y", Day(offsetDays)); }

Result RunOnOneDay(const std::function<Result()>& run, const std::function<void(const std::string&)>& prepare) {
  Result r;
  // After three tries the last result is returned even if the date changed again. `prepare` runs
  // before each try, so it must be able to replace what it made earlier.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string before = TodayShown();
    prepare(before);
    r = run();
    if (TodayShown() == before) break;
  }
  return r;
}

std::string EntryLine(const std::string& name, const std::string& size, const std::string& date,
                      const std::string& description) {
  std::string line = name;
  line.resize(13, ' ');
  // Right-aligns the size in offsets 13 to 20, which puts the date at 23: "1,234" gets three
  // blanks in front. A size over 8 bytes gets none and pushes the date to the right.
  line.append(size.size() < 8 ? 8 - size.size() : 0, ' ');
  line += size + "  " + date + "  " + description;
  return line;
}

Result Chromium(const fs::path& dir, const std::vector<std::string>& args) {
  std::string profile = (fs::temp_directory_path() / "listall-chromium-XXXXXX").string();
  // mkdtemp writes the folder's real name over the X's in `profile`, so the command must be built
  // after it.
  if (!mkdtemp(profile.data())) return {};
  std::vector<std::string> command{"chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--user-data-dir=" + profile};
  // Its sandbox refuses to start as root.
  if (geteuid() == 0) command.push_back("--no-sandbox");
  const Result r = RunIn(dir, command, args);
  std::error_code ignored;
  fs::remove_all(profile, ignored);
  return r;
}

Result Tidy(const fs::path& dir, const std::vector<std::string>& args) { return RunIn(dir, {"tidy"}, args); }

fs::path ArtifactDir() {
  const fs::path dir = E2E_ARTIFACT_DIR;
  fs::create_directories(dir);
  return dir;
}

}  // namespace e2e
