/*
 * Turns the recorded events of a list replacement into console text, in their order. SayOutcome
 * hands the whole range to SayEvents, which picks a text by the event's kind, fills in a path or
 * count and prints it through a Speaker. The mid-line state comes in as an argument and goes back
 * as the result, so events can be said in several ranges, each call given what the one before
 * returned.
 */
#include "replacement_messages.h"

#include "program_texts.h"
#include "replacement_texts.h"
#include "say.h"

namespace common {
namespace {

// Remembers whether standard output stands in the middle of a line, so that a message never
// continues an unfinished one.
class Speaker {
 public:
  Speaker(platform::Console& console, bool midLine) : console_(console), midLine_(midLine) {}
  void Out(std::string_view text) {
    if (midLine_) Say(console_, "\n");
    midLine_ = false;
    Say(console_, text);
    // An empty text has no last character to look at; midLine_ then stays false, as set above.
    if (!text.empty()) midLine_ = text.back() != '\n';
  }
  // For texts stored without a line feed. It is written past Out, so the state has to be cleared
  // here.
  void OutLine(std::string_view text) {
    Out(text);
    Say(console_, "\n");
    midLine_ = false;
  }
  bool midLine() const { return midLine_; }

 private:
  platform::Console& console_;
  bool midLine_;
};

}  // namespace

bool SayOutcome(platform::Console& console, std::string_view program, const AreaPaths& paths, const Outcome& outcome,
                bool midLine) {
  return SayEvents(console, program, paths, outcome, 0, outcome.events.size(), midLine);
}

bool SayEvents(platform::Console& console, std::string_view program, const AreaPaths& paths, const Outcome& outcome,
               size_t from, size_t to, bool midLine) {
  Speaker s(console, midLine);
  // `to` may lie beyond the last event: with 3 events, 0 to SIZE_MAX says events 0, 1 and 2.
  for (size_t k = from; k < to && k < outcome.events.size(); ++k) {
    const Event& e = outcome.events[k];
    switch (e.said) {
      case Said::ErrorOpening:
        s.Out(Fill(text::kErrorOpening, paths.list));
        break;
      case Said::AreaBusy:
        // Neither part ends in a line feed; joined, they make one line.
        s.OutLine(Fill(text::kAreaBusy, paths.directory) + text::kHaltingSuffix);
        break;
      case Said::Ambiguous:
        s.Out(Fill(text::kAmbiguous, paths.list));
        break;
      case Said::IsALink:
        s.Out(Fill(text::kIsALink, paths.list));
        break;
      case Said::ErrorReading:
        s.Out(Fill(text::kErrorReadingList, paths.list));
        break;
      case Said::ErrorOpeningTemp:
        s.Out(Fill(text::kErrorOpeningTemp, paths.temp));
        s.OutLine(text::kProgramHalting);
        break;
      case Said::ErrorWritingTemp:
        s.Out(Fill(text::kErrorWritingTemp, paths.temp));
        break;
      case Said::ListChanged:
        s.Out(Fill(text::kListChanged, paths.list));
        break;
      case Said::ErrorChecking:
        s.Out(Fill(text::kErrorChecking, paths.list));
        break;
      case Said::ErrorCreatingBackup:
        s.OutLine(text::kErrorCreatingBackup);
        s.OutLine(text::kReversing);
        break;
      case Said::ErrorCreatingList:
        s.OutLine(text::kErrorCreatingList);
        s.OutLine(text::kResetting);
        break;
      case Said::ErrorCreatingFirstList:
        // There was no old list to go back to, so the resetting line is left out.
        s.OutLine(text::kErrorCreatingList);
        break;
      case Said::OldListNotPutBack:
        s.Out(Fill(text::kOldListNotPutBack, paths.backup));
        break;
      case Said::OldListKept:
        // The event's own path goes first; the area's backup name stands in when it is empty.
        s.Out(Fill(text::kOldListKept, e.path.empty() ? paths.backup : e.path));
        break;
      case Said::OtherListKept:
        s.Out(Fill(text::kOtherListKept, paths.temp));
        break;
      case Said::FirstListRedone:
        s.Out(Fill(text::kFirstListRedone, paths.temp));
        break;
      case Said::OldListHeldOpen:
        s.Out(Fill(text::kOldListHeldOpen, e.path.empty() ? paths.backup : e.path));
        break;
      case Said::NewListKept:
        s.Out(Fill(text::kNewListKept, paths.temp));
        break;
      case Said::AppendKept:
        s.Out(Fill(Fill(text::kAppendKept, e.count), paths.list));
        break;
      case Said::AppendNotKept:
        s.Out(Fill(text::kAppendNotKept, paths.list));
        break;
      case Said::LateAdded:
        // Each Fill replaces the first mark still there: the count takes "%d", the backup the
        // first "%s", the list the second. Swapping the two outer calls would swap the paths.
        s.Out(Fill(Fill(Fill(text::kLateAdded, e.count), e.path.empty() ? paths.backup : e.path), paths.list));
        break;
      case Said::ReasonOnly:
        break;
    }
    // Comes after the event's own words, and leaves the Speaker's state alone, which follows
    // standard output only.
    if (e.hasReason) Complain(console, program, e.reasonPath, e.reason);
  }
  return s.midLine();
}

}  // namespace common
