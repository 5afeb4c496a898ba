// The configuration file in text mode, two ways.
//
// Line reading as TIDYLIST's driver reads it: three header lines with the
// bounds 50, 20 and 20, then area lines with 150; and once more with 150
// throughout. Each piece must respect its bound and the LF rule, hold no CR
// and nothing from the first 0x1A on, and all pieces together must be the
// input without its CRs, up to the first 0x1A.
//
// And the area lines as CLEARSAV and LISTCHK take them (common::ConfigAreas),
// against a model built on the pieces that reads with the bound 150 must
// give: the header skipped in three reads, a line that fills a read without
// its line feed skipped whole with its note, a directory over 139 bytes
// skipped with its note, a read error the end of everything, never an area.
//
// First input byte: bits 0-2 the block size of the reader, bits 3-5 the most
// bytes the file hands out at once, bit 6 a file that fails after the
// number of bytes that the second input byte gives. The rest is the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config_areas.h"
#include "program_texts.h"
#include "say.h"
#include "test_file.h"
#include "text_mode.h"

#define FUZZ_TARGET "fuzz_config"
#include "property.h"

namespace {

using fuzz::kCr;
using fuzz::kEndOfFile;
using fuzz::kLf;
using testing_support::TestFile;

constexpr int kBound = 150;

// What the reader must deliver: every CR dropped, nothing from the first 0x1A
// on. `ended` tells whether a 0x1A was met.
std::string TextModeBytes(const uint8_t* p, size_t n, bool& ended) {
  std::string s;
  ended = false;
  for (size_t k = 0; k < n; ++k) {
    if (p[k] == kEndOfFile) {
      ended = true;
      break;
    }
    if (p[k] != kCr) s.push_back(static_cast<char>(p[k]));
  }
  return s;
}

// A file that fails only before its end.
TestFile MakeFile(const uint8_t* data, size_t size, size_t chunk, size_t failAt) {
  TestFile file(std::string(reinterpret_cast<const char*>(data), size), chunk);
  if (failAt < size) file.failReadAt = failAt;
  return file;
}

// What the file gives in text mode, and whether a read error follows it: only
// when the file fails before its end and before a 0x1A.
std::string Reachable(const uint8_t* data, size_t size, size_t failAt, bool& errors) {
  bool sawEof = false;
  const std::string want = TextModeBytes(data, std::min(size, failAt), sawEof);
  errors = failAt < size && !sawEof;
  return want;
}

void ReadAll(const uint8_t* data, size_t size, size_t block, size_t chunk, size_t failAt, bool configBounds) {
  TestFile file = MakeFile(data, size, chunk, failAt);
  platform::TextReader reader(file, block);
  bool errors = false;
  const std::string want = Reachable(data, size, failAt, errors);

  std::string all;
  bool mustEnd = false;  // a short piece without LF: the end must follow
  for (int call = 0;; ++call) {
    static const int kHeader[3] = {50, 20, 20};
    const int bound = configBounds && call < 3 ? kHeader[call] : kBound;
    // Exactly `bound` bytes, so that a write past the bound is caught.
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(bound)]);
    const long n = reader.ReadLine(buffer.get(), bound);
    if (n <= 0) {
      CHECK(n == (errors ? -1 : 0), "wrong result at the end");
      if (n == 0) CHECK(buffer[0] == '\0', "no NUL stored at the end");
      // The end stays.
      CHECK(reader.ReadLine(buffer.get(), bound) == n, "the end did not stay");
      break;
    }
    CHECK(!mustEnd, "more after a short piece without LF");
    const size_t got = static_cast<size_t>(n);
    CHECK(got <= static_cast<size_t>(bound) - 1, "bound exceeded");
    CHECK(buffer[got] == '\0', "piece not NUL-terminated");
    for (size_t k = 0; k < got; ++k) {
      const uint8_t b = static_cast<uint8_t>(buffer[k]);
      CHECK(b != kCr, "CR returned");
      CHECK(b != kEndOfFile, "0x1A returned");
      CHECK(b != kLf || k + 1 == got, "piece goes on after its LF");
    }
    if (static_cast<uint8_t>(buffer[got - 1]) != kLf && got < static_cast<size_t>(bound) - 1) mustEnd = true;
    all.append(buffer.get(), got);
    CHECK(all.size() <= want.size() && std::memcmp(all.data(), want.data(), all.size()) == 0,
          "pieces are not the text-mode bytes");
  }
  CHECK(all == want, "pieces together are not the text-mode bytes");
}

// ---- ConfigAreas against a model ---------------------------------------------

// The pieces that reads with the bound 150 give of `text`: up to 149 bytes,
// or fewer up to and with a line feed.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && end - at < static_cast<size_t>(kBound) - 1) {
      if (text[end++] == '\n') break;
    }
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

std::string Shown(const std::string& line) {
  std::string s = line.substr(0, line.find('\0'));
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string Described(common::ConfigAreas::Kind kind, const std::string& line, const std::string& directory,
                      const std::string& note) {
  switch (kind) {
    case common::ConfigAreas::Kind::Area:
      return "area [" + line + "] in [" + directory + "]";
    case common::ConfigAreas::Kind::Skipped:
      return "skipped [" + line + "]: " + note;
    case common::ConfigAreas::Kind::End:
      return "end";
    case common::ConfigAreas::Kind::ReadError:
      return "read error";
  }
  return "?";
}

// The area lines as the rules say they come, one description each, ending
// in "end" or "read error".
std::vector<std::string> ModelAreas(const std::vector<std::string>& pieces, bool errors) {
  size_t next = 0;
  // 1 and the piece, 0 at the end, -1 for a read error; the end stays.
  auto read = [&](std::string& piece) {
    if (next < pieces.size()) {
      piece = pieces[next++];
      return 1;
    }
    return errors ? -1 : 0;
  };
  std::vector<std::string> out;
  auto finish = [&](const char* how) {
    out.push_back(how);
    return out;
  };
  std::string piece;
  for (int k = 0; k < 3; ++k)
    if (read(piece) < 0) return finish("read error");
  for (;;) {
    const int r = read(piece);
    if (r == 0) return finish("end");
    if (r < 0) return finish("read error");
    const bool ended = piece.back() == '\n';
    // A piece that a failed read cut short is no line at all.
    if (!ended && piece.size() < static_cast<size_t>(kBound) - 1 && next == pieces.size() && errors)
      return finish("read error");
    if (!ended && piece.size() == static_cast<size_t>(kBound) - 1) {
      std::string rest;
      int more = read(rest);
      if (more < 0) return finish("read error");
      if (more > 0) {
        while (rest.back() != '\n') {
          more = read(rest);
          if (more < 0) return finish("read error");
          if (more == 0) break;
        }
        out.push_back(Described(common::ConfigAreas::Kind::Skipped, piece, "",
                                common::Fill(common::text::LineTooLong(), Shown(piece))));
        continue;
      }
    }
    std::string directory = Shown(piece);
    if (directory.empty() || directory.back() != '\\') directory += '\\';
    if (directory.size() > 139) {
      out.push_back(Described(common::ConfigAreas::Kind::Skipped, piece, "",
                              common::Fill(common::text::DirectoryTooLong(), Shown(piece))));
      continue;
    }
    out.push_back(Described(common::ConfigAreas::Kind::Area, piece, directory, ""));
  }
}

void DriveConfigAreas(const uint8_t* data, size_t size, size_t block, size_t chunk, size_t failAt) {
  bool errors = false;
  const std::string want = Reachable(data, size, failAt, errors);
  const std::vector<std::string> model = ModelAreas(Pieces(want), errors);

  TestFile file = MakeFile(data, size, chunk, failAt);
  platform::TextReader reader(file, block);
  common::ConfigAreas areas(reader);
  std::vector<std::string> got;
  for (;;) {
    const common::ConfigAreas::Line line = areas.Next();
    CHECK(line.line.find('\r') == std::string::npos && line.line.find('\x1A') == std::string::npos,
          "a CR or 0x1A in a configuration line");
    CHECK(line.line.size() <= static_cast<size_t>(kBound) - 1, "a configuration line longer than one read");
    if (line.kind == common::ConfigAreas::Kind::Area)
      CHECK(!line.directory.empty() && line.directory.back() == '\\' && line.directory.size() <= 139,
            "an area directory without its separator or too long");
    got.push_back(Described(line.kind, line.line, line.directory, line.note));
    CHECK(got.size() <= model.size() && got.back() == model[got.size() - 1], "an area line not as the rules say");
    if (line.kind == common::ConfigAreas::Kind::End || line.kind == common::ConfigAreas::Kind::ReadError) break;
  }
  CHECK(got.size() == model.size(), "the area lines ended early");
  for (int k = 0; k < 2; ++k) CHECK(Described(areas.Next().kind, "", "", "") == got.back(), "the end did not stay");
  if (errors && got.back() == "read error") CHECK(!reader.status().ok(), "a read error without its reason");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const size_t kSizes[8] = {1, 2, 3, 5, 8, 13, 64, 4096};
  const size_t block = kSizes[data[0] & 7];
  const size_t chunk = kSizes[(data[0] >> 3) & 7];
  const size_t failAt = (data[0] & 0x40) ? data[1] : SIZE_MAX;
  data += 2;
  size -= 2;
  ReadAll(data, size, block, chunk, failAt, true);
  ReadAll(data, size, block, chunk, failAt, false);
  DriveConfigAreas(data, size, block, chunk, failAt);
  return 0;
}
