/*
 * Builds in memory the areas and lists that a test hands to a program. A list is first put
 * together with bare line feeds, entry by entry through NameOf and EntryLine, and goes through
 * Crlf once it is complete. Nothing is random, so the same call gives the same bytes.
 */
#include "fixtures.h"

#include <cstdio>

namespace fault {

// The text must hold bare line feeds: a CR LF already in it would come out as CR CR LF.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

namespace {

// An entry line as lists have them: name, size, date, description.
std::string EntryLine(const std::string& name, long size, int month, int day, int year, const std::string& text) {
  // Only the front of the line goes through the fixed buffer; the description is added afterwards
  // and can have any length.
  char line[128];
  std::snprintf(line, sizeof line, "%-12s %8ld  %02d/%02d/%02d  ", name.c_str(), size, month, day, year);
  return line + text + "\n";
}

std::string NameOf(int area, int k) {
  char name[32];
  // The product scatters the numbers, so the names stand unsorted: in area 2, k = 1 gives
  // F2007919.ZIP and k = 127 gives F2005710.ZIP (1005713 less 1000003). Both numbers are prime, so
  // no name repeats within an area as long as the product fits an int (k up to 271181).
  std::snprintf(name, sizeof name, "F%d%06d.ZIP", area, (k * 7919) % 1000003);
  return name;
}

}  // namespace

Fixture ThreeAreas() {
  Fixture f;

  Area one;
  one.configLine = "AREA1";
  one.folder = "AREA1";
  one.dosDir = "AREA1\\";
  one.oldList = Crlf(
      "\xC9\xCD\xCD File Area One \xCD\xBB\n"
      "ZEBRA.ZIP    12345  01/02/94  a zebra archive with a rather long description that goes on past the "
      "edge of the line and has to be wrapped\n"
      "\x02  continuation of zebra\n"
      "\n"
      "\x7F divider between entries\n"
      "APPLE.ZIP      200  02/02/94  an apple\n"
      "\x02  more about the apple\n"
      "\x02  and more\n"
      "MANGO.ZIP  1234567  03/03/95  mango\n");
  one.staleBackup = Crlf("stale backup of area one\n");
  one.staleTemp = Crlf("stale temporary file of area one\n");
  f.areas.push_back(one);

  Area two;
  two.configLine = "files\\Area2\\";
  two.folder = "files/area2";
  two.dosDir = "FILES\\AREA2\\";
  two.listName = "sffiles.bbs";
  two.backupName = "sffiles.tdl";
  two.tempName = "00000001.tmp";
  std::string list = "\xB3 header of area two\n";
  for (int k = 0; k < 300; ++k) {
    list += EntryLine(NameOf(2, k), 1000L * k + 17, 1 + k % 12, 1 + k % 28, 80 + k % 30,
                      "entry number " + std::to_string(k));
    // The extra lines come at different steps, so they also meet: entry 75 has a continuation and
    // a pass-through line after it, entry 87 a continuation and an empty line.
    if (k % 3 == 0) list += "\x02 a continuation line of entry " + std::to_string(k) + "\n";
    if (k % 50 == 25) list += "\x01 a pass-through line among the entries\n";
    if (k % 40 == 7) list += "\n";
  }
  two.oldList = Crlf(list);
  two.staleBackup = Crlf("stale backup of area two\n");
  f.areas.push_back(two);

  Area three;
  three.configLine = "AREA3";
  three.folder = "AREA3";
  three.dosDir = "AREA3\\";
  list.clear();
  // An entry line takes at least 94 bytes here, so 12000 of them make over 1.1 million.
  for (int k = 0; k < 12000; ++k) {
    list += EntryLine(NameOf(3, k), 37L * k, 1 + k % 12, 1 + k % 28, k % 100,
                      "a file of the third area, number " + std::to_string(k) + ", with a plain description");
    if (k % 2 == 0) list += "\x02 a continuation of " + std::to_string(k) + "\n";
  }
  list += "LAST.ZIP          1  12/31/99  the last line has no line feed";
  three.oldList = Crlf(list);
  f.areas.push_back(three);
  return f;
}

Fixture LargeAreas(int areaCount, int entriesPerArea) {
  Fixture f;
  for (int a = 1; a <= areaCount; ++a) {
    Area area;
    area.configLine = "AREA" + std::to_string(a);
    area.folder = area.configLine;
    area.dosDir = area.configLine + "\\";
    std::string list = "\xC9\xCD Area " + std::to_string(a) + " \xCD\xBB\n";
    for (int k = 0; k < entriesPerArea; ++k) {
      list += EntryLine(NameOf(a, k), 13L * k + a, 1 + k % 12, 1 + k % 28, k % 100,
                        "description of file " + std::to_string(k) + " in area " + std::to_string(a));
      if (k % 4 == 1) list += "\x02 continued description of file " + std::to_string(k) + "\n";
      if (k % 1000 == 500) list += "\xC4\xC4 a divider \xC4\xC4\n";
    }
    area.oldList = Crlf(list);
    if (a == 2) area.staleBackup = Crlf("a backup from an earlier run\n");
    f.areas.push_back(area);
  }
  return f;
}

}  // namespace fault
