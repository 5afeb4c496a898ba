// The area lines of the configuration file, read the way CLEARSAV and LISTCHK
// read them: the three header lines skipped with a bound of 150 whatever they
// hold, then one area per line. A line longer than one read is skipped whole,
// so that no piece of it is ever taken for an area of its own.
#pragma once

#include <string>
#include <string_view>

#include "config_bounds.h"
#include "text_mode.h"

namespace common {

class ConfigAreas {
 public:
  enum class Kind {
    Area,       // an area to work on
    Skipped,    // an area line that cannot be used; `note` says why
    End,        // the file has ended
    ReadError,  // a read failed: the areas behind it are unknown (the reader keeps why)
  };

  struct Line {
    Kind kind = Kind::End;
    std::string line;       // Area and Skipped: the line as read, line feed included
    std::string directory;  // Area: the area directory (AreaDirectory)
    std::string note;       // Skipped: the "* NOTE: " to print, line feed included
  };

  // Reads nothing yet: the header goes with the first call of Next.
  explicit ConfigAreas(platform::TextReader& config) : config_(config) {}

  // The next area line. After End or ReadError every further call gives the same.
  Line Next();

  // What the console shows of a configuration line: up to a NUL, without its line feed.
  static std::string_view Shown(std::string_view line);

  // Line 1 as it was skipped (the board's name, for LISTALL), line feed
  // included; empty until the first call of Next.
  const std::string& title() const { return title_; }

 private:
  enum class Piece { Whole, Overlong, ReadError };
  Piece DropRestOfLine(std::string_view first);

  platform::TextReader& config_;
  bool headerSkipped_ = false;
  std::string title_;
  Kind stopped_ = Kind::Area;  // End or ReadError once reached
};

}  // namespace common
