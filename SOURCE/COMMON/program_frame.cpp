/*
 * Runs a program's work inside one try block. Run sorts the command line with WhatIsAsked, prints
 * the help or version or calls the work, and turns a std::bad_alloc that gets out of these into
 * fixed words and an exit status.
 */
#include "program_frame.h"

#include <algorithm>
#include <new>
#include <string>

#include "say.h"

namespace common {

Asked WhatIsAsked(int argc, char** argv) {
  // argv[0] counts too, so 2 means exactly one argument: "--help x" makes 3 and goes to the work.
  if (argc != 2) return Asked::Work;
  const std::string_view only = argv[1];
  if (only == "--help" || only == "-h" || only == "/?") return Asked::Help;
  if (only == "--version") return Asked::Version;
  return Asked::Work;
}

void ProgramFrame::SayBanner() const {
  Say(services_.console, text::Banner(descriptor_.name, descriptor_.credit, descriptor_.banner));
}

void ProgramFrame::SayOutOfMemory() const {
  // Fixed texts only: there is no memory to build a longer one.
  if (!outputIsTheResult_) services_.console.Write(descriptor_.outOfMemory);
  constexpr std::string_view kWhy = ": out of memory\n";
  char line[64];
  // A long name is cut so that the ending fits: kWhy takes 16 of the 64 bytes, which leaves 48 for
  // the name.
  const size_t n = std::min(descriptor_.program.size(), sizeof line - kWhy.size());
  std::copy_n(descriptor_.program.data(), n, line);
  std::copy(kWhy.begin(), kWhy.end(), line + n);
  services_.console.Error(std::string_view(line, n + kWhy.size()));
}

int ProgramFrame::Run(int argc, char** argv, Work work) {
  int status = 1;
  try {
    switch (WhatIsAsked(argc, argv)) {
      case Asked::Help:
        Say(services_.console, descriptor_.help);
        Say(services_.console, descriptor_.helpNote);
        status = 0;
        break;
      case Asked::Version:
        Say(services_.console, text::VersionLine(descriptor_.program));
        status = 0;
        break;
      case Asked::Work:
        status = work(argc, argv, *this);
        break;
    }
  } catch (const std::bad_alloc&) {
    SayOutOfMemory();
    // Called only after the words are out; what it returns becomes the exit status.
    status = descriptor_.outOfMemoryStop ? descriptor_.outOfMemoryStop(services_) : 1;
  }
  services_.console.Flush();
  return status;
}

}  // namespace common
