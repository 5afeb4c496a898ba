/*
 * Builds the DOS text list by appending to strings. AddArea and AddNoList write to one buffer in
 * call order, while Header and Footer return strings of their own from the totals they are given,
 * so the caller can make the header after the last area and still put it first.
 */
#include "text_list.h"

#include "lines.h"
#include "tally_text.h"

namespace listall {
namespace {

constexpr size_t kWidth = 79;
constexpr char kDoubleRule = '\xCD';  // a double line in code page 437
constexpr char kSingleRule = '\xC4';

void Line(std::string& out, std::string_view text) {
  out.append(text);
  out.append("\r\n");
}

// The header's and the headings' lines stand one blank in.
void Indented(std::string& out, std::string_view text) {
  out.push_back(' ');
  Line(out, text);
}

void Rule(std::string& out, char c) {
  out.append(kWidth, c);
  out.append("\r\n");
}

// Each line with CR LF, a last line without a line feed too.
void AppendAsDosText(std::string& out, std::string_view bytes) {
  common::ForEachLine(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), [&](uint64_t at, uint64_t length) {
    // The length still counts the line feed where there is one; it comes off here, or the output
    // would hold a bare LF before the CR LF that Line adds.
    if (bytes[at + length - 1] == '\n') --length;
    Line(out, bytes.substr(at, length));
  });
}

}  // namespace

void TextList::Heading(long number, std::string_view folder, std::string_view counts) {
  Rule(areas_, kSingleRule);
  Indented(areas_, AreaTitle(number, folder));
  Indented(areas_, counts);
  Rule(areas_, kSingleRule);
}

void TextList::AddArea(long number, std::string_view folder, const AreaListing& listing, std::string_view text) {
  Heading(number, folder, AreaTallyText(listing.tally));
  // A piece is a range of offsets into text, its end not included, so text must be the same bytes
  // the listing was made from.
  for (const Piece& p : listing.pieces) AppendAsDosText(areas_, text.substr(p.begin, p.end - p.begin));
  Line(areas_, "");
}

void TextList::AddNoList(long number, std::string_view folder) {
  Heading(number, folder, kNoList);
  Line(areas_, "");
}

std::string TextList::Header(std::string_view board, uint64_t areas, const Tally& total) const {
  std::string out;
  Rule(out, kDoubleRule);
  if (!board.empty()) Indented(out, board);
  Indented(out, title_);
  Indented(out, TotalsText(areas, total));
  Rule(out, kDoubleRule);
  Line(out, "");
  return out;
}

std::string TextList::Footer(uint64_t areas, const Tally& total) const {
  std::string out;
  Rule(out, kDoubleRule);
  Indented(out, "Totals: " + TotalsText(areas, total));
  Rule(out, kDoubleRule);
  return out;
}

}  // namespace listall
