#include "config_areas.h"

#include "area_path.h"
#include "program_texts.h"
#include "say.h"

namespace common {

std::string_view ConfigAreas::Shown(std::string_view line) {
  size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

// A read that fills the bound without a line feed may be the first piece of
// an overlong line. If the file goes on, the rest is read and thrown away.
ConfigAreas::Piece ConfigAreas::DropRestOfLine(std::string_view first) {
  if (first.size() != kAreaLineBound - 1 || first.back() == '\n') return Piece::Whole;
  char rest[kAreaLineBound + 2];
  long n = config_.ReadLine(rest, kAreaLineBound);
  if (n < 0) return Piece::ReadError;
  if (n == 0) return Piece::Whole;  // it was the last line of the file, exactly that long
  while (rest[n - 1] != '\n') {
    n = config_.ReadLine(rest, kAreaLineBound);
    if (n < 0) return Piece::ReadError;
    if (n == 0) break;
  }
  return Piece::Overlong;
}

ConfigAreas::Line ConfigAreas::Next() {
  Line out;
  if (stopped_ != Kind::Area) {
    out.kind = stopped_;
    return out;
  }
  auto stop = [&](Kind kind) {
    stopped_ = out.kind = kind;
    return out;
  };

  char buffer[kAreaLineBound + 2];
  if (!headerSkipped_) {
    headerSkipped_ = true;
    // A file that ends within the header simply has no areas; a failed read
    // is no end of the file.
    for (int k = 0; k < kHeaderLines; ++k) {
      const long n = config_.ReadLine(buffer, kAreaLineBound);
      if (n < 0) return stop(Kind::ReadError);
      if (k == 0) title_.assign(buffer, static_cast<size_t>(n));
    }
  }

  const long n = config_.ReadLine(buffer, kAreaLineBound);
  if (n == 0) return stop(Kind::End);
  // The bytes that came before a failed read are only the start of a line:
  // taken for an area, they could name another folder.
  if (n < 0 || !config_.status().ok()) return stop(Kind::ReadError);
  out.line.assign(buffer, static_cast<size_t>(n));
  switch (DropRestOfLine(out.line)) {
    case Piece::ReadError:
      return stop(Kind::ReadError);
    case Piece::Overlong:
      out.kind = Kind::Skipped;
      out.note = Fill(text::LineTooLong(), Shown(out.line));
      return out;
    case Piece::Whole:
      break;
  }
  if (!AreaDirectory(out.line, out.directory)) {
    out.kind = Kind::Skipped;
    out.note = Fill(text::DirectoryTooLong(), Shown(out.line));
    out.directory.clear();
    return out;
  }
  out.kind = Kind::Area;
  return out;
}

}  // namespace common
