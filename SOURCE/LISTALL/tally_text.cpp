/*
 * Puts the counts and titles into words: Grouped feeds Counted, Counted feeds TallyText, and the
 * area and totals lines extend TallyText, so a change low down reaches them all.
 */
#include "tally_text.h"

#include <cstdio>

namespace listall {

std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: in 3456789 at i = 1
    // (six left) and i = 4 (three left). Without i > 0, 123456 would begin with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string Counted(uint64_t n, std::string_view word) {
  std::string out = Grouped(n);
  out.push_back(' ');
  out.append(word);
  if (n != 1) out.push_back('s');
  return out;
}

std::string TallyText(const Tally& tally) {
  std::string out = Counted(tally.files, "file") + ", " + Counted(tally.bytes, "byte");
  if (tally.unknownSize > 0) out += ", " + Grouped(tally.unknownSize) + " of unknown size";
  return out;
}

std::string AreaTallyText(const Tally& tally) {
  std::string out = TallyText(tally);
  if (tally.newestDay) out += ", newest " + tally.newest;
  return out;
}

std::string TotalsText(uint64_t areas, const Tally& tally) { return Counted(areas, "area") + ", " + TallyText(tally); }

std::string AreaTitle(long number, std::string_view folder) {
  std::string out = "Area " + std::to_string(number) + ": ";
  out.append(folder);
  return out;
}

// A null newDays gives the title for all files; otherwise 1 gives "Last Day" and 7 gives "Last 7
// Days".
std::string ListTitle(int year, int month, int day, const int* newDays) {
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", month, day, year);
  if (!newDays) return std::string("All Files As Of ") + date;
  const std::string days = *newDays == 1 ? "Day" : std::to_string(*newDays) + " Days";
  return "New Files Of The Last " + days + " As Of " + date;
}

}  // namespace listall
