// LISTCHK: checks the list of every area named by the configuration file
// against the files in the area's folder, and says what does not agree. It
// reads the configuration as CLEARSAV does and never changes a file.
//
// Exit status: 0 when nothing was found, 2 when anything was (a skipped area
// included: it went unchecked), 1 after a fatal error: the command line, the
// configuration file, or a list too large for memory.
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "check_lists.h"

#include "also_in.h"
#include "area_path.h"
#include "area_run.h"
#include "config_areas.h"
#include "header_reading.h"
#include "messages.h"
#include "program_frame.h"
#include "program_texts.h"
#include "report.h"
#include "say.h"
#include "text_mode.h"

namespace listchk {
namespace {

// The start of the configuration as text mode reads it: the header and the
// first byte of an area line, as far as ReadHeader needs. Read apart from the
// area reading, which skips the header itself; a failure here is that one's to tell.
std::string ConfigStart(platform::FileSystem& files, const std::string& configPath) {
  std::string out;
  std::unique_ptr<platform::File> config;
  if (!files.OpenRead(configPath, platform::Share::DenyNone, config).ok()) return out;
  platform::TextReader reader(*config);
  char line[common::kAreaLineBound + 2];
  for (int k = 0; k < 4; ++k) {
    const long n = reader.ReadLine(line, common::kAreaLineBound);
    if (n <= 0) break;
    out.append(line, static_cast<size_t>(n));
  }
  return out;
}

const common::ProgramDescriptor kListchk{text::kProgram, text::kName, text::kCredit,
                                         common::text::BannerStyle::TrailingBlank, text::kHelp, "",
                                         text::kOutOfMemory};

// Says so without taking memory; the findings of the area at hand are incomplete and go.
int OutOfMemory(const common::ProgramFrame& frame, Report& report, bool midLine) {
  report.DropPending();
  if (midLine) frame.services().console.Write("\n");
  frame.SayOutOfMemory();
  return 1;
}

int Run(int argc, char** argv, common::ProgramFrame& frame) {
  const platform::Services& services = frame.services();
  platform::Console& console = services.console;
  auto Say = [&](std::string_view s) { common::Say(console, s); };
  auto SayLine = [&](std::string_view s) { common::SayLine(console, s); };
  // The options come after the configuration path, spelt exactly so.
  ReportFormat format = ReportFormat::Console;
  bool commandLineOk = argc >= 2;
  for (int k = 2; k < argc; ++k) {
    if (std::string_view(argv[k]) == "--format=gnu")
      format = ReportFormat::Gnu;
    else
      commandLineOk = false;
  }
  // The bullet of code page 437 only where a console shows it: a pipe or a
  // file gets plain ASCII, which any tool reads as text.
  const std::string bullet = console.IsTerminal() ? "\xFE" : "*";
  if (format == ReportFormat::Console) frame.SayBanner();

  if (!commandLineOk) {
    SayLine(common::text::kCommandLineError);
    SayLine(bullet + text::kUsage);
    common::Complain(console, text::kProgram, "", "usage: listchk CONFIG [--format=gnu] (see listchk --help)");
    return 1;
  }

  const std::string configPath = argv[1];  // as typed, as CLEARSAV takes it
  std::unique_ptr<platform::File> configFile;
  const platform::Status opened = services.files.OpenRead(configPath, platform::Share::DenyNone, configFile);
  if (!opened.ok()) {
    Say(text::Fill(common::text::kErrorOpening, configPath));
    common::Complain(console, text::kProgram, opened);
    return 1;
  }

  // Progress only where someone watches: in a file it would be noise between
  // the findings, and an editor wants the findings alone.
  const bool progress = console.IsTerminal() && format == ReportFormat::Console;
  Report report(format, bullet);
  AlsoIn alsoIn;
  // TIDYLIST's own reading of the header: where its areas begin, and the sort
  // mode that the DATE findings depend on.
  const HeaderReading header = ReadHeader(ConfigStart(services.files, configPath));
  if (header.differs) {
    const std::string shown = services.files.HostPath(configPath);
    report.Add(Finding{Tag::Header, {}, shown, header.detail, shown, header.line, Unwrapped(header.detail)});
    Say(report.TakePending());
  }
  platform::TextReader config(*configFile);
  common::ConfigAreas areas(config);
  long areaNumber = 0;
  for (;;) {
    const common::ConfigAreas::Line area = areas.Next();
    if (area.kind == common::ConfigAreas::Kind::End) break;
    if (area.kind == common::ConfigAreas::Kind::ReadError) {
      // The areas behind it are unknown: no summary could be true.
      Say(text::Fill(common::text::kErrorReadingConfig, configPath));
      common::Complain(console, text::kProgram, config.status());
      return 1;
    }
    ++areaNumber;
    if (area.kind == common::ConfigAreas::Kind::Skipped) {
      Say(area.note);
      report.CountSkipped();
      continue;
    }
    bool started = false;  // the progress line is out and wants its line end
    try {
      if (progress) {
        const std::string shown = services.files.HostPath(area.directory + common::kListName);
        Say(text::Fill(text::Fill(text::kChecking, areaNumber), shown));
        console.Flush();
        started = true;
      }
      RunArea(services.files, area.directory, header.byDate, report, alsoIn);
    } catch (const std::bad_alloc&) {
      return OutOfMemory(frame, report, started);
    }
    if (progress) Say(text::kDone);
    Say(report.TakePending());
  }

  try {
    alsoIn.ReportAll(report);
    Say(report.TakePending());
    if (format == ReportFormat::Console) Say(report.Summary());
  } catch (const std::bad_alloc&) {
    return OutOfMemory(frame, report, false);
  }
  return report.FoundAnything() ? 2 : 0;
}

}  // namespace

int CheckLists(int argc, char** argv, const platform::Services& services) {
  common::ProgramFrame frame(kListchk, services);
  return frame.Run(argc, argv, Run);
}

}  // namespace listchk
