// What LISTALL's end-to-end and browser tests share: the bundled example
// copied in, dates relative to today's, a run that stays within one day, the
// entry lines, and the headless browser and the HTML checker.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

// The example's configuration and areas, copied into `dir`.
void CopyExamples(const std::filesystem::path& dir);
// The hand-checked text of the example, with the date of `today` (MM/DD/YYYY).
std::string ExpectedExampleText(const std::string& today);

// Today as the program shows it, MM/DD/YYYY, and a day from today as a list
// holds it, MM/DD/YY (offset -1 is yesterday), both in local time.
std::string TodayShown();
std::string ListDate(int offsetDays);

// Calls `prepare` with today's date and then `run`, again if midnight passed
// meanwhile, so that what was prepared holds for the day the run saw.
Result RunOnOneDay(const std::function<Result()>& run, const std::function<void(const std::string&)>& prepare);

// An entry line with its fields in place, without a line end.
std::string EntryLine(const std::string& name, const std::string& size, const std::string& date,
                      const std::string& description);

// A file's bytes.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The headless browser on PATH, run in `dir` with a profile of its own, and
// HTML Tidy; each with its arguments after the ones every run needs.
Result Chromium(const std::filesystem::path& dir, const std::vector<std::string>& args);
Result Tidy(const std::filesystem::path& dir, const std::vector<std::string>& args);

// Where the tests keep what a person may want to look at after a run (the
// screenshots), in the build folder.
std::filesystem::path ArtifactDir();

}  // namespace e2e
