#include "run_driver.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "config_bounds.h"
#include "dos_name.h"
#include "messages.h"
#include "pooled_folder_syncs.h"
#include "process_area.h"
#include "program_frame.h"
#include "program_texts.h"
#include "replacement_texts.h"
#include "run_options.h"
#include "say.h"
#include "sort_mode.h"
#include "sort_records.h"
#include "text_mode.h"
#include "tuning.h"
#include "work_pool.h"

namespace tidylist {

void SoundAlarm(const platform::Services& services) {
  services.console.Flush();  // the message comes before the tone
  services.speaker.Tone(1200, 500);
}

namespace {

using common::Fill;
using common::Say;
using common::SayLine;

int Stop(const platform::Services& services, bool alarm) {
  if (alarm) SoundAlarm(services);
  return 1;
}

// The switches, in any position after the configuration path: the "/"
// options in any letter case, the "--" ones exactly as written. Anything
// else is ignored, and said to be.
void ReadOptions(int argc, char** argv, RunOptions& options, platform::Console& console) {
  for (int k = 2; k < argc; ++k) {
    std::string_view arg = argv[k];
    if (platform::EqualIgnoringCaseAZ(arg, "/NS")) options.sort = false;
    else if (platform::EqualIgnoringCaseAZ(arg, "/NT")) options.reformat = false;
    else if (platform::EqualIgnoringCaseAZ(arg, "/NC")) options.capitalize = false;
    else if (platform::EqualIgnoringCaseAZ(arg, "/NB")) options.backup = false;
    else if (arg == "--keep-going") options.keepGoing = true;
    else if (arg == "--careful") options.careful = options.keepGoing = true;
    else console.Error(std::string(text::kProgram) + ": ignoring '" + std::string(arg) + "' (see tidylist --help)\n");
  }
}

// The line as a C string: the original compared it up to its NUL.
std::string_view AsString(const char* line, long length) {
  return std::string_view(line, strnlen(line, static_cast<size_t>(length)));
}

enum class NextArea { Line, End, ReadError };
using AreaLines = std::function<NextArea(std::string&)>;

struct RunAreas {
  NextArea end = NextArea::End;   // how the areas ended
  bool stopped = false;           // an area stopped the run
  bool alarm = false;             // a stop that sounds the alarm
  std::vector<long> notProcessed;  // with --keep-going: the areas that stopped or were held
};

// What one area's result means for the run: false when the run ends here.
bool GoOn(AreaResult result, long number, const RunOptions& options, RunAreas& ran) {
  if (result == AreaResult::Done) return true;
  // Out of memory is the run's, not the area's: the next area would run out too.
  if (result == AreaResult::HaltWithAlarm || !options.keepGoing) {
    ran.stopped = true;
    ran.alarm = result == AreaResult::HaltWithAlarm;
    return false;
  }
  ran.notProcessed.push_back(number);
  return true;
}

RunAreas RunAreasInTurn(const common::Context& context, const AreaLines& next, const RunOptions& options,
                        SortMode mode) {
  RunAreas ran;
  std::string areaLine;
  long areaNumber = 0;
  while ((ran.end = next(areaLine)) == NextArea::Line) {
    ++areaNumber;
    if (!GoOn(ProcessArea(context, areaNumber, areaLine, options, mode), areaNumber, options, ran)) break;
  }
  if (ran.stopped) ran.end = NextArea::End;
  return ran;
}

// The same, with the areas ahead prepared on the pool while each one
// commits in its turn. An area that could not be claimed is done at its
// turn, and no area after it is claimed before then: it may share their
// folder under another name.
RunAreas RunAreasAhead(const common::Context& context, const AreaLines& next, const RunOptions& options,
                       SortMode mode, common::WorkPool& pool) {
  // Enough areas in flight that their syncs keep the threads that wait busy.
  using namespace common::tuning;
  const size_t lookahead =
      context.waits ? kAreasAheadWaiting : std::min(kAreasAheadPerThread * size_t{pool.threads()}, kMostAreasAhead);
  RunAreas ran;
  std::deque<std::unique_ptr<AreaWork>> queue;
  std::vector<platform::FileInfo> held;  // the folders that the queued areas hold
  bool unclaimedQueued = false;
  bool moreLines = true;
  long areaNumber = 0;
  std::string areaLine;
  for (;;) {
    while (moreLines && !unclaimedQueued && queue.size() < lookahead) {
      ran.end = next(areaLine);
      if (ran.end != NextArea::Line) {
        moreLines = false;
        break;
      }
      queue.push_back(std::make_unique<AreaWork>(context, ++areaNumber, std::move(areaLine), options, mode, true));
      AreaWork& area = *queue.back();
      if (area.Claim(held))
        area.StartPreparing(pool);
      else
        unclaimedQueued = true;
    }
    if (queue.empty()) break;
    std::unique_ptr<AreaWork> area = std::move(queue.front());
    queue.pop_front();
    const long number = areaNumber - static_cast<long>(queue.size());
    const AreaResult result = area->Commit();
    if (area->claimed()) {
      for (size_t k = 0; k < held.size(); ++k)
        if (held[k].SameFile(area->identity())) {
          held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
          break;
        }
    } else {
      unclaimedQueued = false;  // the only one, at the end of the queue
    }
    area.reset();
    if (!GoOn(result, number, options, ran)) {
      // The areas after it stay as they are: what they prepared has no name.
      queue.clear();
      ran.end = NextArea::End;
      return ran;
    }
  }
  return ran;
}

// The path in a reason line: what is on disk as it is spelt there, the rest
// as the user typed it (the program opens it upper-cased).
std::string AsTyped(platform::FileSystem& files, const std::string& typed, const std::string& shown) {
  const std::string upper = files.HostPath(platform::UpperCasedAZ(typed));
  if (shown.size() > upper.size() || upper.compare(0, shown.size(), shown) != 0) return shown;
  const std::string spelt = files.HostPath(typed);
  return spelt.size() == upper.size() ? spelt.substr(0, shown.size()) : shown;
}

void ComplainAsTyped(const platform::Services& services, const std::string& typed, const platform::Status& status) {
  common::Complain(services.console, text::kProgram, AsTyped(services.files, typed, status.path()), status.reason());
}

std::string Numbers(const std::vector<long>& numbers) {
  std::string out;
  for (size_t k = 0; k < numbers.size(); ++k) out += (k ? ", " : "") + std::to_string(numbers[k]);
  return out;
}

// Outside an area (each area stops by itself): no list is touched.
int StopForMemory(const platform::Services& services) { return Stop(services, true); }

const common::ProgramDescriptor kTidylist{text::kProgram, text::kName, text::kCredit,
                                          common::text::BannerStyle::LeadingBlank, text::kHelp, "",
                                          text::kOutOfMemory, StopForMemory};

int Run(int argc, char** argv, common::ProgramFrame& frame) {
  const platform::Services& services = frame.services();
  platform::Console& console = services.console;
  RunOptions options;
  SortMode mode = SortMode::Name;

  frame.SayBanner();
  if (argc < 2) {
    Say(console, text::kCommandLineError);
    SayLine(console, text::kUsage);
    SayLine(console, text::kTryAgain);
    common::Complain(console, text::kProgram, "", "no configuration file given (see tidylist --help)");
    return Stop(services, true);
  }
  ReadOptions(argc, argv, options, console);

  const std::string typedPath = argv[1];
  std::string configPath = typedPath;
  platform::UpperCaseAZ(configPath);
  std::unique_ptr<platform::File> configFile;
  platform::Status opened = services.files.OpenRead(configPath, platform::Share::DenyReadWrite, configFile);
  if (!opened.ok()) {
    Say(console, Fill(opened.failure() == platform::Failure::Ambiguous ? common::text::kAmbiguous : common::text::kErrorOpening,
                      configPath));
    ComplainAsTyped(services, typedPath, opened);
    return Stop(services, true);
  }
  platform::TextReader config(*configFile);

  char line[common::kAreaLineBound + 2];
  const int headerBounds[2] = {common::kTitleBound, common::kSysopBound};
  for (int k = 0; k < 2; ++k) {
    const long n = config.ReadLine(line, headerBounds[k]);
    if (n < 0) {
      Say(console, Fill(common::text::kErrorReadingConfig, configPath));
      common::Complain(console, text::kProgram, config.status());
      return Stop(services, true);
    }
    if (n == 0) {
      Say(console, Fill(text::kConfigEndsEarly, k + 1));
      common::Complain(console, text::kProgram, configFile->path(), "the configuration file ends within its header");
      return Stop(services, true);
    }
  }
  long n = config.ReadLine(line, common::kSortModeBound);
  if (n <= 0) {
    SayLine(console, text::kSortModeError);
    SayLine(console, text::kCheckConfig);
    if (n < 0)
      common::Complain(console, text::kProgram, config.status());
    else
      common::Complain(console, text::kProgram, configFile->path(), "the configuration file ends before its sort mode line");
    return Stop(services, true);
  }
  const std::string_view sortLine = AsString(line, n);
  if (platform::EqualIgnoringCaseAZ(sortLine, "DATE-D\n")) mode = SortMode::DateDescending;
  else if (platform::EqualIgnoringCaseAZ(sortLine, "DATE-A\n")) mode = SortMode::DateAscending;

  if (!options.backup) SayLine(console, common::text::kNoBackupMode);
  Say(console, text::kProcessing);

  // One pool for the CPU's work of the run, when the machine has CPUs to
  // share work out to, and one of threads that only wait for the disk (the
  // syncs of the areas prepared ahead), which need no CPU of their own while
  // they wait. Their threads start as the work comes; where the system
  // refuses them (under a memory limit, say) the run goes on in this one
  // thread, with the same result.
  const unsigned threads = common::tuning::CpuThreads(services.cpus);
  std::unique_ptr<common::WorkPool> pool, waits;
  if (threads > 1) {
    try {
      pool = std::make_unique<common::WorkPool>(threads);
      waits = std::make_unique<common::WorkPool>(common::tuning::kWaitThreads);
    } catch (const std::exception&) {
      pool.reset();
      waits.reset();
    }
  }

  const AreaLines next = [&](std::string& areaLine) {
    const long got = config.ReadLine(line, common::kAreaLineBound);
    if (got == 0) return NextArea::End;
    // A line that a read error cut short is no area line: it may name another folder.
    if (got < 0 || !config.status().ok()) return NextArea::ReadError;
    areaLine.assign(line, static_cast<size_t>(got));
    return NextArea::Line;
  };
  std::optional<common::PooledFolderSyncs> syncs;
  if (waits) syncs.emplace(services.files, *waits);
  const common::Context areas{services.files, console, text::kProgram, pool.get(), services.cpus,
                              syncs ? &*syncs : nullptr, waits.get()};
  const RunAreas ran = pool ? RunAreasAhead(areas, next, options, mode, *pool) : RunAreasInTurn(areas, next, options, mode);
  if (syncs) {
    // The area is done all the same; standard error says what that means.
    for (const platform::Status& failed : syncs->Wait())
      common::Complain(console, text::kProgram, failed.path(), failed.reason() + common::text::kFolderNotDurable);
  }
  if (ran.end == NextArea::ReadError) {
    // A failed read is no end of the areas: the rest would go unprocessed unnoticed.
    Say(console, Fill(common::text::kErrorReadingConfig, configPath));
    common::Complain(console, text::kProgram, config.status());
    return Stop(services, false);
  }
  if (ran.stopped) return Stop(services, ran.alarm);

  configFile.reset();
  if (!ran.notProcessed.empty()) {
    const std::string numbers = Numbers(ran.notProcessed);
    if (ran.notProcessed.size() == 1)
      Say(console, Fill(text::kNotProcessedOne, numbers));
    else
      Say(console, Fill(Fill(text::kNotProcessedMany, static_cast<long long>(ran.notProcessed.size())), numbers));
  }
  SayLine(console, text::kAllDone);
  return ran.notProcessed.empty() ? 0 : 1;
}

}  // namespace

int RunTidylist(int argc, char** argv, const platform::Services& services) {
  common::ProgramFrame frame(kTidylist, services);
  return frame.Run(argc, argv, Run);
}

}  // namespace tidylist
