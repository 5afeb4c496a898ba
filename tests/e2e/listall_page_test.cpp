// LISTALL's web page in a real browser: headless Chromium loads the page of
// the bundled example and of a board of 1,000 areas of 20 entries, takes a
// screenshot of each, and a script of ours, run in a copy of the page, checks
// the index against the text list, that typing a word into the filter leaves
// exactly the entries that hold it, and that descriptions made of markup show
// as text and run nothing. HTML Tidy finds neither an error nor a warning.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "listall_support.h"
#include "skips.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The entries of the lists, read as a person does: the entry line and its
// continuation lines, matched on the name field and on the description
// from offset 31, without regard to the letter case of A to Z.
struct Listed {
  std::string name;
  std::string text;  // lower case
};

std::vector<Listed> ReadEntries(const std::vector<fs::path>& lists) {
  std::vector<Listed> entries;
  for (const fs::path& list : lists) {
    bool inEntry = false;
    std::string bytes = ReadFile(list);
    bytes = bytes.substr(0, bytes.find('\x1A'));
    for (const std::string& line : Lines(bytes)) {
      const unsigned char first = line.empty() ? '\n' : static_cast<unsigned char>(line[0]);
      if (first >= 0x20 && first <= 0x7E) {
        std::string name = line.substr(0, 12);
        const std::string description = line.size() > 31 ? line.substr(31) : "";
        entries.push_back({name.substr(0, name.find_last_not_of(' ') + 1), Lower(name + "\n" + description)});
        inEntry = true;
      } else if (first == 0x02 && inEntry) {
        entries.back().text += Lower(line);
      }
    }
  }
  return entries;
}

// The index rows that the text list's headings give: "Area 1: UPLOADS | 4 files, ...".
std::vector<std::string> IndexOfText(const std::string& text) {
  std::vector<std::string> rows;
  const std::vector<std::string> lines = Lines(text);
  const std::string rule(79, '\xC4');
  for (size_t i = 0; i + 3 < lines.size(); ++i)
    if (lines[i] == rule && lines[i + 3] == rule) rows.push_back(lines[i + 1].substr(1) + " | " + lines[i + 2].substr(1));
  return rows;
}

std::string JsString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '<') {
      out += "\\u003c";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Our script, run in the page after the page's own: what it finds, one item a line.
std::string CheckScript(const std::vector<std::string>& words) {
  std::string list;
  for (const std::string& w : words) list += (list.empty() ? "" : ", ") + JsString(w);
  return "<script>\n(function () {\n"
         "  var out = [];\n"
         "  function say(s) { out.push(s); }\n"
         "  document.querySelectorAll('#index tr').forEach(function (row) {\n"
         "    var link = row.cells[0].querySelector('a');\n"
         "    var target = document.getElementById(link.getAttribute('href').slice(1));\n"
         "    var heading = target ? target.querySelector('h2').textContent : '(no anchor)';\n"
         "    say('index ' + row.cells[0].textContent + ' | ' + row.cells[1].textContent +\n"
         "        (heading === link.textContent ? '' : ' (anchor shows ' + heading + ')'));\n"
         "  });\n"
         "  say('summary ' + document.querySelector('h1 + p').textContent);\n"
         "  var box = document.getElementById('filter');\n"
         "  [" + list + "].forEach(function (word) {\n"
         "    box.value = word;\n"
         "    box.dispatchEvent(new Event('input'));\n"
         "    var shown = [], stray = 0, last = null;\n"
         "    document.querySelectorAll('span.e, span.c').forEach(function (part) {\n"
         "      var visible = part.offsetParent !== null;\n"
         "      if (part.className === 'e') {\n"
         "        last = visible;\n"
         "        if (visible) shown.push(part.textContent.slice(0, 12).trim());\n"
         "      } else if (visible !== last) {\n"
         "        stray++;\n"
         "      }\n"
         "    });\n"
         "    var emptyAreas = 0;\n"
         "    document.querySelectorAll('section.area').forEach(function (s) {\n"
         "      if (s.offsetParent !== null && s.querySelectorAll('span.e').length > 0 &&\n"
         "          !Array.prototype.some.call(s.querySelectorAll('span.e'), function (e) { return e.offsetParent !== null; }))\n"
         "        emptyAreas++;\n"
         "    });\n"
         "    say('filter ' + word + ' | ' + shown.length + ' | ' + shown.join(' '));\n"
         "    say('lines apart from their entry ' + stray + ', areas shown without an entry ' + emptyAreas +\n"
         "        ', says ' + document.getElementById('shown').textContent);\n"
         "  });\n"
         "  say('alerts ' + window.listallTestAlerts + ', scripts ' + document.scripts.length + ', images ' +\n"
         "      document.images.length + ', bold ' + document.querySelectorAll('b').length);\n"
         "  var texts = [];\n"
         "  document.querySelectorAll('span.e').forEach(function (e) {\n"
         "    if (e.textContent.indexOf('<') >= 0) texts.push(e.textContent.slice(33).split('\\n')[0]);\n"
         "  });\n"
         "  say('markup shown as text ' + texts.join(' ~ '));\n"
         "  var result = document.createElement('pre');\n"
         "  result.id = 'test-result';\n"
         "  result.textContent = out.join('\\n');\n"
         "  document.body.appendChild(result);\n"
         "})();\n</script>\n";
}

std::string Unescape(std::string s) {
  const std::pair<const char*, const char*> refs[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
                                                      {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
  for (const auto& [ref, c] : refs)
    for (size_t at = s.find(ref); at != std::string::npos; at = s.find(ref, at + 1)) s.replace(at, strlen(ref), c);
  return s;
}

struct PageCheck {
  std::vector<std::string> words;
  std::vector<std::string> hostile;  // descriptions that are markup, as they must show
};

// Loads a copy of the page with our script in it and returns what it said,
// one item a line; also the screenshot of the page itself.
std::vector<std::string> CheckInBrowser(const fs::path& dir, const std::string& page, const PageCheck& check,
                                        const std::string& shotName) {
  std::string copy = ReadFile(dir / page);
  const size_t head = copy.find("<head>\n");
  const size_t body = copy.rfind("</body>");
  if (head == std::string::npos || body == std::string::npos) return {"no head or body in the page"};
  copy.insert(body, CheckScript(check.words));
  // Before anything of the page: a description that ran would be counted.
  copy.insert(head + 7, "<script>window.listallTestAlerts = 0; window.alert = function () { window.listallTestAlerts++; };</script>\n");
  WriteFile(dir / "checked.html", copy);
  const Result dom = Chromium(dir, {"--dump-dom", "file://" + (fs::canonical(dir) / "checked.html").string()});
  if (dom.status != 0) return {"chromium failed: " + std::to_string(dom.status) + " " + dom.errors};
  const fs::path shot = ArtifactDir() / shotName;
  fs::remove(shot);
  const Result pictured = Chromium(dir, {"--window-size=1280,1600", "--hide-scrollbars", "--screenshot=" + shot.string(),
                                         "file://" + (fs::canonical(dir) / page).string()});
  EXPECT_EQ(pictured.status, 0) << pictured.errors;
  EXPECT_EQ(ReadFile(shot).substr(0, 8), "\x89PNG\r\n\x1A\n") << shot;
  EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 10000u) << "a screenshot of something";
  // The name only, within the build folder: the figures are the same on every machine.
  std::printf("[ browser ] screenshot of %s: e2e-artifacts/%s\n", page.c_str(), shot.filename().string().c_str());

  const std::string open = "<pre id=\"test-result\">";
  const size_t begin = dom.output.find(open);
  const size_t end = dom.output.find("</pre>", begin);
  if (begin == std::string::npos || end == std::string::npos) return {"our script said nothing"};
  return Lines(Unescape(dom.output.substr(begin + open.size(), end - begin - open.size())));
}

// What our script must say of a page made of these lists.
std::vector<std::string> Expected(const std::string& text, const std::vector<Listed>& entries, const PageCheck& check) {
  std::vector<std::string> out;
  for (const std::string& row : IndexOfText(text)) out.push_back("index " + row);
  const std::vector<std::string> lines = Lines(text);
  out.push_back("summary " + lines.at(lines.size() - 2 - 0).substr(0, 0) + lines.at(2).substr(1) + ": " +
                lines.at(3).substr(1));
  for (const std::string& word : check.words) {
    std::vector<std::string> shown;
    std::string want = Lower(word);
    want.erase(0, want.find_first_not_of(' '));
    want.erase(want.find_last_not_of(' ') + 1);
    for (const Listed& e : entries)
      if (e.text.find(want) != std::string::npos) shown.push_back(e.name);
    std::string names;
    for (const std::string& n : shown) names += (names.empty() ? "" : " ") + n;
    out.push_back("filter " + word + " | " + std::to_string(shown.size()) + " | " + names);
    out.push_back("lines apart from their entry 0, areas shown without an entry 0, says " +
                  (want.empty() ? std::string() : std::to_string(shown.size()) + " of " + std::to_string(entries.size()) + " files"));
  }
  out.push_back("alerts 0, scripts 3, images 0, bold 0");
  std::string hostile;
  for (const std::string& h : check.hostile) hostile += (hostile.empty() ? "" : " ~ ") + h;
  out.push_back("markup shown as text " + hostile);
  return out;
}

void ExpectTidy(const fs::path& dir, const std::string& page) {
  const Result tidy = Tidy(dir, {"-errors", "-q", page});
  EXPECT_EQ(tidy.status, 0) << tidy.output << tidy.errors;
  EXPECT_EQ(tidy.output + tidy.errors, "") << "no error and no warning";
}

class ListallPage : public AreaTest {};

TEST_F(ListallPage, TheExampleInARealBrowser) {
  NEED_TOOL("chromium");
  NEED_TOOL("tidy");
  CopyExamples(dir_);
  const Result r = Listall({"BBS.CFG", "--text", "ALLFILES.TXT", "--html", "files.html"});
  ASSERT_EQ(r.status, 0) << r.output << r.errors;
  ExpectTidy(dir_, "files.html");
  const PageCheck check{{"game", "GAME", "  e-mail ", "fifo", "modem", "zip", "no such thing", ""}, {}};
  const std::vector<Listed> entries = ReadEntries({dir_ / "UPLOADS/SFFILES.BBS", dir_ / "GAMES/SFFILES.BBS"});
  ASSERT_EQ(entries.size(), 7u);
  const std::vector<std::string> expected = Expected(Get("ALLFILES.TXT"), entries, check);
  ASSERT_EQ(std::count_if(expected.begin(), expected.end(), [](const std::string& s) { return s.rfind("index ", 0) == 0; }), 2);
  EXPECT_EQ(CheckInBrowser(dir_, "files.html", check, "listall-example.png"), expected);
}

// 1,000 areas of 20 entries, with continuation lines, headings between an
// entry and its lines, sizes of every form, a word planted in descriptions
// and in continuation lines only, and one area whose descriptions are markup.
std::vector<fs::path> MakeBoard(const fs::path& dir, std::vector<std::string>& hostile) {
  const char* words[] = {"archive", "utility", "game", "editor", "viewer", "driver", "font", "music", "ansi", "demo",
                         "shareware", "freeware", "update", "patch", "door", "modem", "terminal", "text", "graphics", "tool"};
  const std::vector<std::string> markup = {"<script>alert(1)</script>", "<img src=x onerror=\"alert(2)\">",
                                           "</pre><b>bold</b> &amp; 'quotes'", "<!-- a comment --> & more"};
  hostile = markup;
  uint32_t seed = 20240601;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  std::string config = "A Real-Sized BBS\r\nSysop\r\nDATE-D\r\n";
  std::vector<fs::path> lists;
  for (int area = 1; area <= 1000; ++area) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "AREAS/A%04d", area);
    config += std::string(folder) + "\r\n";
    std::string list = "\xB0\xB1\xB2 Area " + std::to_string(area) + " \xB2\xB1\xB0\r\n";
    for (int e = 1; e <= 20; ++e) {
      const int n = area * 20 + e;
      char name[16], date[16];
      std::snprintf(name, sizeof name, "K%04dE%02d.ZIP", area, e);
      std::snprintf(date, sizeof date, "%02u/%02u/%02u", next() % 12 + 1, next() % 28 + 1, (next() % 30 + 80) % 100);
      std::string size = std::to_string(next() * 37 % 9999999);
      if (n % 3 == 0 && size.size() > 3) size.insert(size.size() - 3, ",");
      if (n % 101 == 0) size = "";
      std::string description;
      if (area == 1000 && e <= static_cast<int>(markup.size())) {
        description = markup[e - 1];
      } else {
        for (int w = 0; w < 6; ++w) description += std::string(w ? " " : "") + words[next() % 20];
        if (n % 97 == 0) description += " zebra";
        if (n % 13 == 0) description += "\x02" "wrapped onto the description column";
      }
      list += EntryLine(name, size, date, description) + "\r\n";
      if (n % 7 == 0) list += "\x02 " + std::string(words[next() % 20]) + (n % 89 == 0 ? " ZEBRA" : "") + "\r\n";
      if (n % 50 == 0) list += "\xC4\xC4 a heading between \xC4\xC4\r\n\x02 and its last line\r\n";
    }
    WriteFile(dir / folder / "SFFILES.BBS", (fs::create_directories(dir / folder), list));
    lists.push_back(dir / folder / "SFFILES.BBS");
  }
  WriteFile(dir / "BBS.CFG", config);
  return lists;
}

TEST_F(ListallPage, ARealSizedBoardInARealBrowser) {
  NEED_TOOL("chromium");
  NEED_TOOL("tidy");
  std::vector<std::string> hostile;
  const std::vector<fs::path> lists = MakeBoard(dir_, hostile);
  const Result r = Listall({"BBS.CFG", "--text", "ALLFILES.TXT", "--html", "files.html"});
  ASSERT_EQ(r.status, 0) << r.errors;
  ExpectTidy(dir_, "files.html");
  const std::vector<Listed> entries = ReadEntries(lists);
  ASSERT_EQ(entries.size(), 20000u);
  const PageCheck check{{"zebra", "K0500E", "and its last", "nothing at all", ""}, hostile};
  const std::vector<std::string> expected = Expected(Get("ALLFILES.TXT"), entries, check);
  // The sweep finds what it claims: every area in the index, the planted word in both kinds of line.
  ASSERT_EQ(std::count_if(expected.begin(), expected.end(), [](const std::string& s) { return s.rfind("index ", 0) == 0; }),
            1000);
  const auto zebra = std::find_if(expected.begin(), expected.end(), [](const std::string& s) { return s.rfind("filter zebra", 0) == 0; });
  ASSERT_NE(zebra, expected.end());
  EXPECT_GT(std::stoi(zebra->substr(15)), 200);
  EXPECT_EQ(CheckInBrowser(dir_, "files.html", check, "listall-board.png"), expected);
}

}  // namespace
}  // namespace e2e
