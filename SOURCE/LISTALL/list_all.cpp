/*
 * Carries a run from the command line to the exit status. ListAll parses the options and hands
 * them to a Run, whose Listed opens the configuration, fixes today's date and the window, opens
 * the outputs' folders, and then lets ListAreas put area after area into the text list, the page
 * or both. The headers carry the totals, so the outputs are written only after the last area. An
 * area without a list or an output not written sets failed_ and the run goes on; a fatal error
 * returns 1 at once.
 */
#include "list_all.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "area_listing.h"
#include "area_path.h"
#include "area_text.h"
#include "config_areas.h"
#include "dos_name.h"
#include "entry_fields.h"
#include "messages.h"
#include "options.h"
#include "program_frame.h"
#include "output_file.h"
#include "program_texts.h"
#include "say.h"
#include "tally_text.h"
#include "text_list.h"
#include "text_mode.h"
#include "web_page.h"

namespace listall {
namespace {

using common::Fill;

const common::ProgramDescriptor kListall{text::kProgram, text::kName, text::kCredit,
                                         common::text::BannerStyle::TrailingBlank, text::kHelp, "",
                                         text::kOutOfMemory};

// One run over one configuration. It keeps references to the frame and the options, so both must
// outlive it.
class Run {
 public:
  Run(const common::ProgramFrame& frame, const Options& options)
      : frame_(frame), services_(frame.services()), console_(services_.console), options_(options) {}

  int Go();

 private:
  // The console's own texts go to standard output only when the list does not.
  void Say(std::string_view s) {
    if (options_.ToFiles()) console_.Write(s);
  }
  void CommandLineError(std::string_view why);
  void Complain(const platform::Status& s) { common::Complain(console_, text::kProgram, s); }
  void Complain(std::string_view path, std::string_view reason) {
    common::Complain(console_, text::kProgram, path, reason);
  }
  bool OpenOutputs();
  bool ListAreas(common::ConfigAreas& areas);
  void AddNoList(long number, std::string_view folder);
  bool Write(OutputFile& output, const std::vector<std::string_view>& parts);
  int Listed();

  const common::ProgramFrame& frame_;
  const platform::Services& services_;
  platform::Console& console_;
  const Options& options_;
  // Stays as constructed when the identity could not be read; OutputFile::Write then skips its
  // test against the configuration.
  platform::FileInfo config_;  // its identity, where it could be told
  std::optional<OutputFile> text_, html_;
  std::optional<TextList> textList_;
  std::optional<WebPage> page_;
  int64_t today_ = 0;
  std::optional<DayWindow> window_;
  Tally total_;
  // Leaves out areas without a list and, with a window, areas without an entry in it.
  uint64_t areasShown_ = 0;
  // Makes the exit status 1 without stopping the run.
  bool failed_ = false;
  bool midLine_ = false;  // a progress line is out and waits for its end
};

void Run::CommandLineError(std::string_view why) {
  Say(common::text::kCommandLineError);
  Say("\n");
  Say(text::kUsage);
  Say("\n");
  Complain("", std::string(why) + " (see listall --help)");
}

// Runs before any area is read, so that a bad path stops the run early and ListAreas has the
// folders' identities to compare with.
bool Run::OpenOutputs() {
  const std::pair<const std::optional<std::string>*, std::optional<OutputFile>*> outputs[] = {
      {&options_.text, &text_}, {&options_.html, &html_}};
  for (const auto& [path, output] : outputs) {
    if (!*path) continue;
    output->emplace();
    if (!(*output)->Name(**path)) {
      CommandLineError("the output \"" + **path + "\" names no file");
      return false;
    }
    const platform::Status s = (*output)->OpenFolder(services_.files);
    if (!s.ok()) {
      Say(Fill(text::kNoOutputFolder, **path));
      Complain(s);
      return false;
    }
  }
  // Folders are compared by identity and names without regard to case, so "all.txt" and
  // "./ALL.TXT" count as the same file.
  if (text_ && html_ && text_->folderInfo().SameFile(html_->folderInfo()) &&
      platform::EqualIgnoringCaseAZ(text_->name(), html_->name())) {
    CommandLineError("--text and --html name the same file");
    return false;
  }
  return true;
}

void Run::AddNoList(long number, std::string_view folder) {
  failed_ = true;
  if (textList_) textList_->AddNoList(number, folder);
  if (page_) page_->AddNoList(number, folder);
}

// False when the configuration could not be read to its end.
bool Run::ListAreas(common::ConfigAreas& areas) {
  // Skipped lines are counted too, so an area's number stays its place in the configuration
  // whether or not its list can be read.
  long number = 0;
  AreaText area;
  for (;;) {
    const common::ConfigAreas::Line line = areas.Next();
    if (line.kind == common::ConfigAreas::Kind::End) return true;
    if (line.kind == common::ConfigAreas::Kind::ReadError) return false;
    ++number;
    const std::string_view folder = common::ConfigAreas::Shown(line.line);
    if (line.kind == common::ConfigAreas::Kind::Skipped) {
      Say(line.note);
      std::string_view reason = line.note;
      // Standard error gets the note without its eight-byte lead and its line feed; the min keeps
      // a shorter note from being cut past its end.
      reason.remove_prefix(std::min(reason.size(), std::string_view("* NOTE: ").size()));
      if (!reason.empty() && reason.back() == '\n') reason.remove_suffix(1);
      Complain("", reason);
      AddNoList(number, folder);
      continue;
    }
    Say(Fill(Fill(text::kListing, number), common::AreaPathsOf(line.directory).list));
    // The line has no line feed yet; the flush shows it while the list is being read.
    console_.Flush();
    midLine_ = true;
    // The status is judged only after the outputs are checked: area.folder may be known even when
    // the list in it cannot be read.
    const platform::Status read = ReadAreaText(services_.files, line.directory, area);
    // An output in an area's folder would be listed there by the next run.
    for (std::optional<OutputFile>* output : {&text_, &html_})
      if (*output && !(*output)->insideArea() && area.folder.type == platform::NodeType::Folder &&
          (*output)->folderInfo().SameFile(area.folder))
        (*output)->SetInsideArea(number);
    if (!read.ok()) {
      Say(text::kNoList);
      midLine_ = false;
      Complain(read);
      AddNoList(number, folder);
      continue;
    }
    // A view into area.text, which the next pass refills. The pieces of the listing are offsets
    // into these same bytes.
    const std::string_view bytes(reinterpret_cast<const char*>(area.text.data()), area.text.size());
    const AreaListing listing = ListArea(bytes, today_, window_);
    Say(Fill(text::kFiles, static_cast<long long>(listing.tally.files)));
    midLine_ = false;
    // With a window, an area without entries in it gets no heading and no share in the totals;
    // without one, even an empty list is shown.
    if (window_ && listing.pieces.empty()) continue;
    if (textList_) textList_->AddArea(number, folder, listing, bytes);
    if (page_) page_->AddArea(number, folder, listing, bytes);
    total_.Add(listing.tally);
    ++areasShown_;
  }
}

// False when it was not written.
bool Run::Write(OutputFile& output, const std::vector<std::string_view>& parts) {
  // Tested before the progress line goes out, so this note needs no line feed in front of it.
  if (output.insideArea()) {
    Say(Fill(Fill(text::kInsideArea, output.insideArea()), output.path()));
    Complain(output.HostPath(), "inside file area " + std::to_string(output.insideArea()) + ": not written");
    return false;
  }
  Say(Fill(text::kWriting, output.path()));
  console_.Flush();
  // Stays set through the write, so that Go can end the line if memory runs out in there.
  midLine_ = true;
  platform::Status why;
  // Each refusal or failure first ends the progress line, then puts a note on the console and the
  // reason on standard error.
  switch (output.Write(parts, config_, why)) {
    case OutputFile::Result::Written:
      Say(text::kDone);
      midLine_ = false;
      return true;
    case OutputFile::Result::IsLink:
      Say("\n");
      Say(Fill(text::kIsLink, output.path()));
      Complain(output.HostPath(), "a symbolic link: not written");
      break;
    case OutputFile::Result::NotAFile:
      Say("\n");
      Say(Fill(text::kNotAFile, output.path()));
      Complain(output.HostPath(), "not a regular file: not written");
      break;
    case OutputFile::Result::IsConfig:
      Say("\n");
      Say(Fill(text::kIsConfig, output.path()));
      Complain(output.HostPath(), "the configuration file: not written");
      break;
    case OutputFile::Result::Failed:
      Say("\n");
      Say(Fill(text::kErrorWriting, output.path()));
      Complain(why);
      break;
  }
  midLine_ = false;
  return false;
}

int Run::Go() {
  // Catches memory running out anywhere in the run, and ends an open progress line so that the
  // message starts on a line of its own.
  try {
    return Listed();
  } catch (const std::bad_alloc&) {
    if (midLine_) Say("\n");
    frame_.SayOutOfMemory();
    return 1;
  }
}

int Run::Listed() {
  if (options_.ToFiles()) frame_.SayBanner();

  std::unique_ptr<platform::File> configFile;
  const platform::Status opened = services_.files.OpenRead(options_.config, platform::Share::DenyNone, configFile);
  if (!opened.ok()) {
    Say(Fill(common::text::kErrorOpening, options_.config));
    Complain(opened);
    return 1;
  }
  platform::FileInfo info;
  if (configFile->Info(info).ok()) config_ = info;

  platform::CivilDate today;
  // Without today's date neither the title nor the window can be made, so the run stops before an
  // output is touched.
  if (!services_.clock.LocalDate(services_.clock.NowNs(), today)) {
    Say(text::kNoDate);
    Complain("", "the host cannot tell today's date");
    return 1;
  }
  today_ = DayNumber(today.year, today.month, today.day);
  const int* newDays = options_.newDays ? &*options_.newDays : nullptr;
  // The window leaves out its lower end: with --new 7 and today_ 20000 it holds 19994 to 20000,
  // seven days with today.
  if (newDays) window_ = DayWindow{today_ - *newDays, today_};
  if (!OpenOutputs()) return 1;

  const std::string title = ListTitle(today.year, today.month, today.day, newDays);
  // The text list is also built when no file is named, for standard output; with --html alone it
  // is not built.
  if (text_ || !options_.ToFiles()) textList_.emplace(title);
  if (html_) page_.emplace(title);

  platform::TextReader config(*configFile);
  common::ConfigAreas areas(config);
  if (!ListAreas(areas)) {
    // The areas behind it are unknown: a list without them would pass for whole.
    Say(Fill(common::text::kErrorReadingConfig, options_.config));
    Complain(config.status());
    // Nothing has been written at this point, so the outputs of an earlier run stay as they were.
    return 1;
  }
  // `config` reads through this file, so nothing may be read from it after this.
  configFile.reset();
  const std::string_view board = common::ConfigAreas::Shown(areas.title());

  if (textList_) {
    // Header and footer are named strings because Write gets only views of them, which must hold
    // until it returns.
    const std::string header = textList_->Header(board, areasShown_, total_);
    const std::string footer = textList_->Footer(areasShown_, total_);
    if (text_) {
      // A failure here does not keep the page below from being written.
      if (!Write(*text_, {header, textList_->Areas(), footer})) failed_ = true;
    } else {
      console_.Write(header);
      console_.Write(textList_->Areas());
      console_.Write(footer);
    }
    // Frees the text list before the page's header and footer are built.
    textList_.reset();
  }
  if (page_) {
    const std::string header = page_->Header(board, areasShown_, total_);
    const std::string footer = page_->Footer(areasShown_, total_);
    if (!Write(*html_, {header, page_->Areas(), footer})) failed_ = true;
  }
  Say("\n");
  Say(Fill(Fill(text::kAllDone, static_cast<long long>(total_.files)), static_cast<long long>(areasShown_)));
  Say("\n");
  return failed_ ? 1 : 0;
}

}  // namespace

int ListAll(int argc, char** argv, const platform::Services& services) {
  common::ProgramFrame frame(kListall, services);
  return frame.Run(argc, argv, [](int argc, char** argv, common::ProgramFrame& f) {
    platform::Console& console = f.services().console;
    Options options;
    std::string why;
    if (!ParseOptions(argc, argv, options, why)) {
      // No Run exists yet, so the banner and the error go out here directly, whatever outputs the
      // half-read options name.
      f.SayBanner();
      common::SayLine(console, common::text::kCommandLineError);
      common::SayLine(console, text::kUsage);
      common::Complain(console, text::kProgram, "", why + " (see listall --help)");
      return 1;
    }
    // Without a file to write, the list itself goes to standard output.
    if (!options.ToFiles()) f.OutputIsTheResult();
    return Run(f, options).Go();
  });
}

}  // namespace listall
