// The console on a terminal: code page 437 shown as UTF-8 where the locale
// says the terminal takes it, the bytes as they stand everywhere else, and
// the alarm on the controlling terminal only. Standard output to a pipe or
// file and every list never depend on the locale.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "terminal_harness.h"

namespace e2e {
namespace {

const std::string kUsage = TidylistBanner() +
                           "\n* NOTE: Command Line ERROR!!  Program Halting!\n"
                           "\xFE USAGE: TIDYLIST [Config File] [Command Line Options]\n"
                           "  -=- Please Try Again -=-\n";
const std::string kUsageUtf8 = TidylistBanner() +
                               "\n* NOTE: Command Line ERROR!!  Program Halting!\n"
                               "\xE2\x96\xA0 USAGE: TIDYLIST [Config File] [Command Line Options]\n"
                               "  -=- Please Try Again -=-\n";
const std::string kNoConfig = TidylistBanner() + "* NOTE: Error Opening NOSUCH.CFG!!  Program Halting!\n";

const Locale kUtf8 = {{"LC_ALL", "C.UTF-8"}};
const Locale kC = {{"LC_ALL", "C"}};

std::string Config(const std::vector<std::string>& areas) {
  std::string c = "My BBS File Areas\r\nSysop\r\nNAME\r\n";
  for (const std::string& a : areas) c += a + "\r\n";
  return c;
}

// The bytes that the tests below print, as UTF-8; any other upper byte is a
// fault of the test.
std::string Utf8(const std::string& bytes) {
  static const std::map<char, std::string> shown = {
      {'\xFE', "\xE2\x96\xA0"}, {'\xB3', "\xE2\x94\x82"}, {'\xC4', "\xE2\x94\x80"}, {'\x9B', "\xC2\xA2"}};
  std::string out;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
    else out += shown.at(c);
  }
  return out;
}

std::string Describe(const Locale& locale) {
  std::string s;
  for (const auto& [name, value] : locale) s += name + "=" + value + " ";
  return s.empty() ? "(no locale variable)" : s;
}

size_t Bells(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\a')); }

class OnTerminal : public AreaTest {
 protected:
  TerminalResult TidylistOnTerminal(const std::vector<std::string>& args, const Locale& locale,
                                    Output output = Output::Terminal) {
    return RunOnTerminal(dir_, TidylistCommand(), args, locale, output);
  }
};

TEST_F(OnTerminal, PosixUtf8LocaleShowsTheTextAsUtf8) {
  const Locale selectingUtf8[] = {
      {{"LANG", "C.UTF-8"}},
      {{"LC_ALL", "C.UTF-8"}},
      {{"LANG", "C"}, {"LC_CTYPE", "C.UTF-8"}},
      {{"LANG", "C"}, {"LC_CTYPE", "C"}, {"LC_ALL", "C.utf8"}},  // LC_ALL wins, in either spelling
  };
  for (const Locale& locale : selectingUtf8) {
    const TerminalResult r = TidylistOnTerminal({}, locale);
    EXPECT_EQ(r.status, 1) << Describe(locale);
    EXPECT_EQ(r.terminal, kUsageUtf8 + "\a") << Describe(locale);
  }
}

// The one terminal test that also means something for the Windows build: a
// console shows the text (under wine, through its own terminal sequences).
TEST_F(OnTerminal, Utf8TerminalShowsTheBullet) {
  const TerminalResult r = TidylistOnTerminal({}, kUtf8);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.terminal.find("\xE2\x96\xA0 USAGE: TIDYLIST [Config File] [Command Line Options]"), std::string::npos)
      << r.terminal;
}

TEST_F(OnTerminal, PosixOtherLocalesGetTheBytesAsTheyStand) {
  const Locale others[] = {
      {},
      {{"LANG", "C"}},
      {{"LC_ALL", "POSIX"}},
      {{"LANG", "C.UTF-8"}, {"LC_ALL", "C"}},
      {{"LC_CTYPE", "C.UTF-8"}, {"LC_ALL", "C"}},
      {{"LANG", "xx_XX.UTF-8"}},  // a locale the system does not have selects none
  };
  for (const Locale& locale : others) {
    const TerminalResult r = TidylistOnTerminal({}, locale);
    EXPECT_EQ(r.status, 1) << Describe(locale);
    EXPECT_EQ(r.terminal, kUsage + "\a") << Describe(locale);
  }
}

// Standard error carries the host's own path bytes: never converted.
TEST_F(OnTerminal, PosixStandardErrorIsNeverConverted) {
  const TerminalResult r = TidylistOnTerminal({"\xFE.cfg"}, kUtf8);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.terminal, TidylistBanner() + "* NOTE: Error Opening \xE2\x96\xA0.CFG!!  Program Halting!\n\a");
  EXPECT_EQ(r.errors, "tidylist: " + (dir_ / "\xFE.cfg").string() + ": No such file or directory\n");
}

// Thousands of findings in one area, with an upper byte every few bytes:
// more than the console's buffer, converted across every boundary.
TEST_F(OnTerminal, PosixLongOutputIsConvertedWhole) {
  const std::string area = "\xB3\xC4" "AREA";
  Put("BBS.CFG", Config({area}));
  Put(area + "/SFFILES.BBS", Crlf("FILE.ZIP      1  01/01/94  text\n"));
  for (int k = 1000; k < 4000; ++k) Put(area + "/\xB3" + std::to_string(k) + "\xC4.\x9B\xB3", "");
  const Result piped = RunIn(dir_, ListchkCommand(), {"BBS.CFG"});
  ASSERT_EQ(piped.status, 2);
  ASSERT_GT(piped.output.size(), size_t{1} << 16);
  ASSERT_NE(piped.output.find("/\xB3" "3999\xC4.\x9B\xB3\n"), std::string::npos);

  const TerminalResult r = RunOnTerminal(dir_, ListchkCommand(), {"BBS.CFG"}, kUtf8);
  EXPECT_EQ(r.status, 2);
  // Less the progress line, which only a terminal gets.
  std::string shown = r.terminal;
  const std::string progress =
      "Checking File Area 1 - Path: " + Utf8((dir_ / area / "SFFILES.BBS").string()) + " . . . . . DONE!\n";
  const size_t at = shown.find(progress);
  ASSERT_NE(at, std::string::npos);
  shown.erase(at, progress.size());
  // Piped, the summary's bullet is plain ASCII; a terminal gets the one of code page 437.
  std::string expected = piped.output;
  const size_t bullet = expected.rfind("* Checked ");
  ASSERT_NE(bullet, std::string::npos);
  expected[bullet] = '\xFE';
  EXPECT_TRUE(shown == Utf8(expected)) << "the terminal's " << shown.size() << " bytes differ from the "
                                       << Utf8(expected).size() << " expected";
}

TEST_F(OnTerminal, PipedOutputIsTheSameInEveryLocale) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", Crlf("FILE.ZIP  1  01/01/94  text\n"));
  const Locale locales[] = {{{"LANG", "C.UTF-8"}}, {{"LC_ALL", "C.UTF-8"}}, kC};
  const std::vector<std::string> runs[] = {{}, {"NOSUCH.CFG"}, {"BBS.CFG", "/NB"}};
  std::string all;
  for (const std::vector<std::string>& args : runs) {
    const Result first = RunInLocale(dir_, TidylistCommand(), args, locales[0]);
    all += first.output;
    for (const Locale& locale : locales) {
      const Result r = RunInLocale(dir_, TidylistCommand(), args, locale);
      EXPECT_EQ(r.status, first.status) << Describe(locale);
      EXPECT_EQ(r.output, first.output) << Describe(locale);
    }
  }
  EXPECT_NE(all.find('\xFE'), std::string::npos) << "no upper byte was printed";
}

TEST_F(OnTerminal, NoByteOfAListDependsOnTheLocale) {
  // Accented letters, box drawing and lower case in names and descriptions,
  // a header, a continuation line; capitalized, reformatted and sorted.
  const std::string list = Crlf(
      "\xC9\xCD\xCD Files \xCD\xBB\n"
      "zeta.zip  12345  03/04/95  \x81" "ber \x84pfel and \xE1 sorts\n"
      "\x02  more: \x8E\x99\x9A caf\x82 na\xEFve\n"
      "\x80" "a.zip  7  01/01/94  \xA4o\xF1o \xB3 \xC4\xC4 line\n"
      "alpha.zip  1  12/31/93  lower case words\n");
  const Locale locales[] = {kC, kUtf8};
  std::map<std::string, std::string> filesOf[2];
  std::string outputOf[2];
  for (int k = 0; k < 2; ++k) {
    const std::string run = "run" + std::to_string(k);
    Put(run + "/BBS.CFG", Config({"AREA"}));
    Put(run + "/AREA/SFFILES.BBS", list);
    const Result r = RunInLocale(dir_ / run, TidylistCommand(), {"BBS.CFG"}, locales[k]);
    EXPECT_EQ(r.status, 0) << r.output;
    outputOf[k] = r.output;
    for (const auto& [path, bytes] : Files())
      if (path.rfind(run + "/", 0) == 0) filesOf[k][path.substr(run.size() + 1)] = bytes;
  }
  EXPECT_NE(filesOf[0]["AREA/SFFILES.BBS"], list) << "the list was not tidied";
  EXPECT_EQ(filesOf[0]["AREA/SFFILES.TDL"], list);
  EXPECT_EQ(filesOf[1], filesOf[0]);
  EXPECT_EQ(outputOf[1], outputOf[0]);
}

// The alarm of a fatal stop: one bell byte after the message, on the
// controlling terminal and never in standard output.
TEST_F(OnTerminal, PosixAlarmGoesToTheControllingTerminalOnly) {
  TerminalResult r = TidylistOnTerminal({"NOSUCH.CFG"}, kC);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.terminal, kNoConfig + "\a");

  // Standard output a pipe, in a UTF-8 locale: the bytes as they stand, and
  // the bell on the terminal alone.
  r = TidylistOnTerminal({"NOSUCH.CFG"}, kUtf8, Output::Pipe);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, kNoConfig);
  EXPECT_EQ(r.terminal, "\a");

  // No terminal at all: nothing is sounded anywhere.
  const Result none = Tidylist({"NOSUCH.CFG"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output, kNoConfig);
}

TEST_F(OnTerminal, PosixRunThatEndsWellSoundsNothing) {
  Put("BBS.CFG", Config({"AREA1"}));
  Put("AREA1/SFFILES.BBS", Crlf("FILE.ZIP  1  01/01/94  text\n"));
  const TerminalResult r = TidylistOnTerminal({"BBS.CFG"}, kC);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Bells(r.terminal), 0u);
  EXPECT_EQ(r.terminal, Tidylist({"BBS.CFG"}).output);
}

}  // namespace
}  // namespace e2e
