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

#include "also_in.h"
#include "area_path.h"
#include "area_run.h"
#include "config_areas.h"
#include "console.h"
#include "dos_file.h"
#include "header_reading.h"
#include "messages.h"
#include "report.h"

namespace listchk {
namespace {

using bbs::Say;
using bbs::SayLine;

// The start of the configuration as text mode reads it: the header and the
// first byte of an area line, as far as ReadHeader needs. Read apart from the
// area reading, which skips the header itself; a failure here is that one's to tell.
std::string ConfigStart(const std::string& configPath) {
  std::string out;
  std::unique_ptr<dos::File> config = dos::OpenRead(configPath, dos::Share::DenyNone);
  if (!config) return out;
  char line[bbs::kConfigReadBound + 2];
  for (int k = 0; k < 4; ++k) {
    const long n = config->ReadLine(line, bbs::kConfigReadBound);
    if (n <= 0) break;
    out.append(line, static_cast<size_t>(n));
  }
  return out;
}

// Says so without taking memory; the findings of the area at hand are incomplete and go.
int OutOfMemory(Report& report, bool progress) {
  report.DropPending();
  if (progress) dos::ConsoleWrite("\n");
  dos::ConsoleWrite(text::kOutOfMemory);
  return 1;
}

int CheckLists(int argc, char** argv) {
  Say(std::string("LISTCHK Version ") + text::kVersion + " -=- " + text::kCredit + "\n");
  SayLine(text::kContact);

  if (argc != 2) {
    SayLine(text::kCommandLineError);
    SayLine(text::kUsage);
    return 1;
  }

  const std::string configPath = argv[1];  // as typed, as CLEARSAV takes it
  std::unique_ptr<dos::File> config = dos::OpenRead(configPath, dos::Share::DenyNone);
  if (!config) {
    Say(text::Fill(text::kErrorOpening, configPath));
    return 1;
  }

  // Progress only where someone watches: in a file it would be noise between the findings.
  const bool progress = dos::ConsoleIsTerminal();
  Report report;
  AlsoIn alsoIn;
  // TIDYLIST's own reading of the header: where its areas begin, and the sort
  // mode that the DATE findings depend on.
  const HeaderReading header = ReadHeader(ConfigStart(configPath));
  if (header.differs) {
    report.Add(Tag::Header, {}, configPath, header.detail);
    Say(report.TakePending());
  }
  bbs::ConfigAreas areas(*config);
  long areaNumber = 0;
  for (;;) {
    const bbs::ConfigAreas::Line area = areas.Next();
    if (area.kind == bbs::ConfigAreas::Kind::End) break;
    if (area.kind == bbs::ConfigAreas::Kind::ReadError) {
      // The areas behind it are unknown: no summary could be true.
      Say(text::Fill(text::kErrorReading, configPath));
      return 1;
    }
    ++areaNumber;
    if (area.kind == bbs::ConfigAreas::Kind::Skipped) {
      Say(area.note);
      report.CountSkipped();
      continue;
    }
    if (progress) {
      const std::string shown = bbs::AreaFilePath(area.directory, bbs::kListName);
      Say(text::Fill(text::Fill(text::kChecking, areaNumber), shown));
      dos::ConsoleFlush();
    }
    try {
      RunArea(area.directory, header.byDate, report, alsoIn);
    } catch (const std::bad_alloc&) {
      return OutOfMemory(report, progress);
    }
    if (progress) Say(text::kDone);
    Say(report.TakePending());
  }

  try {
    alsoIn.ReportAll(report);
    Say(report.TakePending());
    Say(report.Summary());
  } catch (const std::bad_alloc&) {
    return OutOfMemory(report, false);
  }
  return report.FoundAnything() ? 2 : 0;
}

}  // namespace
}  // namespace listchk

int main(int argc, char** argv) { dos::Exit(listchk::CheckLists(argc, argv)); }
