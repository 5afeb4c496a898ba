#include "run_driver.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "config_bounds.h"
#include "dos_name.h"
#include "list_replacement.h"
#include "messages.h"
#include "process_area.h"
#include "program_texts.h"
#include "replacement_texts.h"
#include "run_options.h"
#include "say.h"
#include "sort_mode.h"
#include "sort_records.h"
#include "text_mode.h"
#include "work_pool.h"

namespace tidylist {

void SoundAlarm(const dos::Services& services) {
  services.console.Flush();  // the message comes before the tone
  services.speaker.Tone(1200, 500);
}

namespace {

using bbs::Fill;
using bbs::Say;
using bbs::SayLine;

int Stop(const dos::Services& services, bool alarm) {
  if (alarm) SoundAlarm(services);
  return 1;
}

void ReadOptions(int argc, char** argv, RunOptions& options) {
  for (int k = 2; k < argc; ++k) {
    std::string_view arg = argv[k];
    if (dos::EqualIgnoringCaseAZ(arg, "/NS")) options.sort = false;
    else if (dos::EqualIgnoringCaseAZ(arg, "/NT")) options.reformat = false;
    else if (dos::EqualIgnoringCaseAZ(arg, "/NC")) options.capitalize = false;
    else if (dos::EqualIgnoringCaseAZ(arg, "/NB")) options.backup = false;
  }
}

// The line as a C string: the original compared it up to its NUL.
std::string_view AsString(const char* line, long length) {
  return std::string_view(line, strnlen(line, static_cast<size_t>(length)));
}

int Run(int argc, char** argv, const dos::Services& services) {
  dos::Console& console = services.console;
  // One pool for the run, when the machine has CPUs to share work out to.
  // Without it (the system refuses threads, under a memory limit say) the
  // run goes on in this one thread, with the same result.
  const unsigned threads = SortThreads(UINT64_MAX, services.cpus);
  std::unique_ptr<bbs::WorkPool> pool;
  if (threads > 1) {
    try {
      pool = std::make_unique<bbs::WorkPool>(threads);
    } catch (const std::exception&) {
      pool.reset();
    }
  }
  const bbs::Context context{services.files, console, text::kProgram, pool.get(), services.cpus};
  RunOptions options;
  SortMode mode = SortMode::Name;

  if (argc == 2) {
    const std::string_view only = argv[1];
    if (only == "--help" || only == "-h" || only == "/?") {
      Say(console, text::kHelp);
      return 0;
    }
    if (only == "--version") {
      Say(console, bbs::text::VersionLine(text::kProgram));
      return 0;
    }
  }

  Say(console, bbs::text::Banner(text::kName, text::kCredit, bbs::text::BannerStyle::LeadingBlank));
  if (argc < 2) {
    Say(console, text::kCommandLineError);
    SayLine(console, text::kUsage);
    SayLine(console, text::kTryAgain);
    bbs::Complain(console, text::kProgram, "", "no configuration file given (see tidylist --help)");
    return Stop(services, true);
  }
  ReadOptions(argc, argv, options);

  std::string configPath = argv[1];
  dos::UpperCaseAZ(configPath);
  std::unique_ptr<dos::File> configFile;
  dos::Status opened = services.files.OpenRead(configPath, dos::Share::DenyReadWrite, configFile);
  if (!opened.ok()) {
    Say(console, Fill(opened.failure() == dos::Failure::Ambiguous ? bbs::text::kAmbiguous : bbs::text::kErrorOpening,
                      configPath));
    bbs::Complain(console, text::kProgram, opened);
    return Stop(services, true);
  }
  dos::TextReader config(*configFile);

  char line[bbs::kAreaLineBound + 2];
  const int headerBounds[2] = {bbs::kTitleBound, bbs::kSysopBound};
  for (int k = 0; k < 2; ++k) {
    const long n = config.ReadLine(line, headerBounds[k]);
    if (n < 0) {
      Say(console, Fill(bbs::text::kErrorReadingConfig, configPath));
      bbs::Complain(console, text::kProgram, config.status());
      return Stop(services, true);
    }
    if (n == 0) {
      Say(console, Fill(text::kConfigEndsEarly, k + 1));
      bbs::Complain(console, text::kProgram, configFile->path(), "the configuration file ends within its header");
      return Stop(services, true);
    }
  }
  long n = config.ReadLine(line, bbs::kSortModeBound);
  if (n <= 0) {
    SayLine(console, text::kSortModeError);
    SayLine(console, text::kCheckConfig);
    if (n < 0)
      bbs::Complain(console, text::kProgram, config.status());
    else
      bbs::Complain(console, text::kProgram, configFile->path(), "the configuration file ends before its sort mode line");
    return Stop(services, true);
  }
  const std::string_view sortLine = AsString(line, n);
  if (dos::EqualIgnoringCaseAZ(sortLine, "DATE-D\n")) mode = SortMode::DateDescending;
  else if (dos::EqualIgnoringCaseAZ(sortLine, "DATE-A\n")) mode = SortMode::DateAscending;

  if (!options.backup) SayLine(console, bbs::text::kNoBackupMode);
  Say(console, text::kProcessing);

  long areaNumber = 0;
  for (;;) {
    n = config.ReadLine(line, bbs::kAreaLineBound);
    if (n == 0) break;
    // A line that a read error cut short is no area line: it may name another folder.
    if (n < 0 || !config.status().ok()) {
      // A failed read is no end of the areas: the rest would go unprocessed unnoticed.
      Say(console, Fill(bbs::text::kErrorReadingConfig, configPath));
      bbs::Complain(console, text::kProgram, config.status());
      return Stop(services, false);
    }
    ++areaNumber;
    const AreaResult result =
        ProcessArea(context, areaNumber, std::string_view(line, static_cast<size_t>(n)), options, mode);
    if (result != AreaResult::Done) return Stop(services, result == AreaResult::HaltWithAlarm);
  }

  configFile.reset();
  SayLine(console, text::kAllDone);
  return 0;
}

}  // namespace

int RunTidylist(int argc, char** argv, const dos::Services& services) {
  int status = 1;
  try {
    status = Run(argc, argv, services);
  } catch (const std::bad_alloc&) {
    // Outside an area (each area stops by itself): no list is touched.
    Say(services.console, text::kOutOfMemory);
    status = Stop(services, true);
  }
  services.console.Flush();
  return status;
}

}  // namespace tidylist
