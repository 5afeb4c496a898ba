/*
 * Builds the page in two buffers that grow together: each area added puts a row into the index and
 * a section into the areas. Header wraps the finished index, so it must be called after the last
 * area, though its text goes in front; Footer closes the page and brings the script. The script
 * finds its parts by the ids and classes written here, so markup, style and script have to change
 * together.
 */
#include "web_page.h"

#include "lines.h"
#include "page_text.h"
#include "tally_text.h"

namespace listall {
namespace {

// The 30em stands in for the height of an area not laid out yet; with auto the browser uses the
// height it last drew, once it has one.
constexpr std::string_view kStyle =
    "body { font-family: sans-serif; margin: 1em 2em; }\n"
    "pre { font-family: \"DejaVu Sans Mono\", \"Cascadia Mono\", Consolas, \"Courier New\", monospace;\n"
    "      background: #000; color: #ccc; padding: 0.5em 1em; overflow-x: auto; line-height: 1; }\n"
    "#index td { padding: 0 1em 0 0; }\n"
    // A board of a thousand areas: the browser lays out only the areas in view.
    "section.area { content-visibility: auto; contain-intrinsic-size: auto 30em; }\n"
    "h2 { margin-bottom: 0.2em; }\n"
    "h2 + p { margin-top: 0; }\n";

// The filter: each entry with its continuation lines is one group, matched on
// its name (offsets 0 to 11) and its description (from offset 31), without
// regard to letter case; an area with nothing left is hidden while filtering.
constexpr std::string_view kScript =
    "(function () {\n"
    "  var box = document.getElementById(\"filter\"), shown = document.getElementById(\"shown\");\n"
    "  var areas = [], total = 0;\n"
    "  document.querySelectorAll(\"section.area\").forEach(function (section) {\n"
    "    var groups = [], group = null;\n"
    "    section.querySelectorAll(\"span.e, span.c\").forEach(function (part) {\n"
    "      var text = part.textContent;\n"
    "      if (part.className === \"e\" || !group) {\n"
    "        group = { parts: [], text: \"\" };\n"
    "        groups.push(group);\n"
    "        text = text.slice(0, 12) + \"\\n\" + text.slice(31);\n"
    "      }\n"
    "      group.parts.push(part);\n"
    "      group.text += text.toLowerCase();\n"
    "    });\n"
    "    total += groups.length;\n"
    "    areas.push({ section: section, groups: groups });\n"
    "  });\n"
    "  function apply() {\n"
    "    var want = box.value.trim().toLowerCase(), count = 0;\n"
    "    areas.forEach(function (area) {\n"
    "      var any = false;\n"
    "      area.groups.forEach(function (group) {\n"
    "        var show = group.text.indexOf(want) >= 0;\n"
    "        if (show) { any = true; count++; }\n"
    "        group.parts.forEach(function (part) { part.hidden = !show; });\n"
    "      });\n"
    "      area.section.hidden = want !== \"\" && !any;\n"
    "    });\n"
    "    shown.textContent = want === \"\" ? \"\" : count + \" of \" + total + \" files\";\n"
    "  }\n"
    "  box.addEventListener(\"input\", apply);\n"
    "  apply();\n"
    "})();\n";

std::string Escaped(std::string_view cp437) {
  std::string out;
  AppendPageText(out, cp437);
  return out;
}

std::string Anchor(long number) { return "area-" + std::to_string(number); }

}  // namespace

// Leaves the section open: the caller adds the list, if there is one, and must write the closing
// tag.
void WebPage::Open(long number, std::string_view folder, std::string_view counts) {
  const std::string title = Escaped(AreaTitle(number, folder));
  index_ += "<tr><td><a href=\"#" + Anchor(number) + "\">" + title + "</a></td><td>" + std::string(counts) +
            "</td></tr>\n";
  areas_ += "<section class=\"area\" id=\"" + Anchor(number) + "\">\n<h2>" + title + "</h2>\n<p>" +
            std::string(counts) + "</p>\n";
}

void WebPage::AddArea(long number, std::string_view folder, const AreaListing& listing, std::string_view text) {
  Open(number, folder, AreaTallyText(listing.tally));
  if (!listing.pieces.empty()) {
    // An HTML parser drops a line feed right after the pre tag, so this one adds no blank line to
    // the block.
    areas_ += "<pre>\n";
    for (const Piece& p : listing.pieces) {
      // A piece of another kind gets no span: the script does not collect it, so it stays in sight
      // for as long as its area does.
      const char* close = "";
      if (p.kind == PieceKind::Entry) {
        // Nothing may come between this tag and the line: the script cuts the name and the
        // description out of the span's text by offset. An escaped character counts as one there.
        areas_ += "<span class=\"e\">";
        close = "</span>";
      } else if (p.kind == PieceKind::More) {
        areas_ += "<span class=\"c\">";
        close = "</span>";
      }
      common::ForEachLine(reinterpret_cast<const uint8_t*>(text.data()), p.begin, p.end, [&](uint64_t at, uint64_t length) {
        if (text[at + length - 1] == '\n') --length;
        AppendPageLine(areas_, text.substr(at, length));
        // Written inside the span, so that hiding an entry takes its line breaks away too and
        // leaves no gap.
        areas_ += '\n';
      });
      areas_ += close;
    }
    areas_ += "</pre>\n";
  }
  areas_ += "</section>\n";
}

void WebPage::AddNoList(long number, std::string_view folder) {
  Open(number, folder, kNoList);
  areas_ += "</section>\n";
}

std::string WebPage::Header(std::string_view boardName, uint64_t areas, const Tally& total) const {
  const std::string board = Escaped(boardName);
  const std::string title = Escaped(title_);
  std::string out =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>" + (board.empty() ? title : board + " - " + title) + "</title>\n";
  out += "<style>\n";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n";
  out += "<h1>" + (board.empty() ? title : board) + "</h1>\n";
  out += "<p>" + title + ": " + TotalsText(areas, total) + "</p>\n";
  out +=
      "<p><label for=\"filter\">Find files by name or description:</label>\n"
      "<input type=\"search\" id=\"filter\" size=\"30\" autocomplete=\"off\"> <span id=\"shown\"></span></p>\n";
  if (!index_.empty()) out += "<table id=\"index\">\n" + index_ + "</table>\n";
  return out;
}

std::string WebPage::Footer(uint64_t areas, const Tally& total) const {
  std::string out = "<p>Totals: " + TotalsText(areas, total) + "</p>\n<script>\n";
  // Stands at the end of the body because the script runs as soon as it is read: the filter box
  // and the sections must already be there to be found.
  out += kScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace listall
