#include "run_driver.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "dos_case.h"
#include "dos_file.h"
#include "messages.h"
#include "process_area.h"
#include "run_options.h"
#include "say.h"
#include "sort_mode.h"
#include "speaker.h"

namespace tidylist {

void SoundAlarm() {
  dos::ConsoleFlush();  // the message comes before the tone
  dos::Tone(1200, 500);
}

namespace {

void PrintBanner() {
  bbs::Say(std::string("\nTIDYLIST Version ") + text::kVersion + " -=- " + text::kCredit + "\n");
  bbs::SayLine(text::kContact);
}

int Halt(bool alarm) {
  if (alarm) SoundAlarm();
  return 1;
}

void ReadOptions(int argc, char** argv, RunOptions& options) {
  for (int k = 2; k < argc; ++k) {
    std::string_view arg = argv[k];
    if (bbs::EqualIgnoringCaseAZ(arg, "/NS")) options.sort = false;
    else if (bbs::EqualIgnoringCaseAZ(arg, "/NT")) options.reformat = false;
    else if (bbs::EqualIgnoringCaseAZ(arg, "/NC")) options.capitalize = false;
    else if (bbs::EqualIgnoringCaseAZ(arg, "/NB")) options.backup = false;
  }
}

// The line as a C string: the original compared it up to its NUL.
std::string_view AsString(const char* line, long length) {
  return std::string_view(line, strnlen(line, static_cast<size_t>(length)));
}

int Run(int argc, char** argv) {
  RunOptions options;
  SortMode mode = SortMode::Name;

  PrintBanner();
  if (argc < 2) {
    bbs::Say(text::kCommandLineError);
    bbs::SayLine(text::kUsage);
    bbs::SayLine(text::kTryAgain);
    return Halt(true);
  }
  ReadOptions(argc, argv, options);

  std::string configPath = argv[1];
  bbs::UpperCaseAZ(configPath);
  dos::OpenError why = dos::OpenError::None;
  std::unique_ptr<dos::File> config = dos::OpenRead(configPath, dos::Share::DenyReadWrite, &why);
  if (!config) {
    bbs::Say(bbs::Fill(why == dos::OpenError::Ambiguous ? text::kAmbiguous : text::kErrorOpening, configPath));
    return Halt(true);
  }

  char line[152];
  const int headerBounds[2] = {50, 20};
  for (int k = 0; k < 2; ++k) {
    long n = config->ReadLine(line, headerBounds[k]);
    if (n < 0) {
      bbs::Say(bbs::Fill(text::kConfigReadError, configPath));
      return Halt(true);
    }
    if (n == 0) {
      bbs::Say(bbs::Fill(text::kConfigEndsEarly, k + 1));
      return Halt(true);
    }
  }
  long n = config->ReadLine(line, 20);
  if (n <= 0) {
    bbs::SayLine(text::kSortModeError);
    bbs::SayLine(text::kCheckConfig);
    return Halt(true);
  }
  std::string_view sortLine = AsString(line, n);
  if (bbs::EqualIgnoringCaseAZ(sortLine, "DATE-D\n")) mode = SortMode::DateDescending;
  else if (bbs::EqualIgnoringCaseAZ(sortLine, "DATE-A\n")) mode = SortMode::DateAscending;

  if (!options.backup) bbs::SayLine(text::kNoBackupMode);
  bbs::Say(text::kProcessing);

  long areaNumber = 0;
  for (;;) {
    n = config->ReadLine(line, 150);
    if (n == 0) break;
    if (n < 0) {
      // A failed read is no end of the areas: the rest would go unprocessed unnoticed.
      bbs::Say(bbs::Fill(text::kConfigReadError, configPath));
      return Halt(false);
    }
    ++areaNumber;
    AreaResult result = ProcessArea(areaNumber, std::string_view(line, static_cast<size_t>(n)), options, mode);
    if (result != AreaResult::Done) return Halt(result == AreaResult::HaltWithAlarm);
  }

  config.reset();
  dos::CloseAll();
  bbs::SayLine(text::kAllDone);
  return 0;
}

}  // namespace

int RunTidylist(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Outside an area (each area stops by itself): no list is touched.
    bbs::Say(text::kOutOfMemory);
    return Halt(true);
  }
}

}  // namespace tidylist
