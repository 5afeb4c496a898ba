// What every program does around its own work: help or version when that is
// the sole argument, its banner, and the stop when memory runs out. Each
// program describes itself once; the bytes it prints stay its own.
#pragma once

#include <string_view>

#include "program_texts.h"
#include "services.h"

namespace common {

struct ProgramDescriptor {
  std::string_view program;  // on standard error and in --version: "tidylist"
  std::string_view name;     // in the banner: "TIDYLIST"
  std::string_view credit;
  text::BannerStyle banner;
  std::string_view help;
  std::string_view helpNote;     // after the help where this build lacks something; "" for none
  std::string_view outOfMemory;  // standard output's words when memory runs out
  // The status of a run that memory stopped, after anything it must still do
  // (TIDYLIST's alarm); 1 when not given.
  int (*outOfMemoryStop)(const platform::Services&) = nullptr;
};

enum class Asked { Help, Version, Work };

// "--help", "-h", "/?" and "--version" count only as the sole argument: a
// configuration file may be named so.
Asked WhatIsAsked(int argc, char** argv);

class ProgramFrame {
 public:
  ProgramFrame(const ProgramDescriptor& descriptor, const platform::Services& services)
      : descriptor_(descriptor), services_(services) {}

  // The program's own work, given the whole command line. A plain function:
  // nothing is allocated before memory's stop is in place.
  using Work = int (*)(int argc, char** argv, ProgramFrame& frame);

  // The whole program: the help or the version when asked, else the work.
  // Memory that runs out beyond the work's own care ends the run with the
  // descriptor's words. The console is flushed in any case.
  int Run(int argc, char** argv, Work work);

  void SayBanner() const;
  // The words on standard output (unless that output is the program's
  // result, see below) and "program: out of memory" on standard error.
  void SayOutOfMemory() const;
  // Standard output carries the result itself from now on: no words of a
  // stop go into it.
  void OutputIsTheResult() { outputIsTheResult_ = true; }

  const platform::Services& services() const { return services_; }

 private:
  const ProgramDescriptor& descriptor_;
  const platform::Services& services_;
  bool outputIsTheResult_ = false;
};

}  // namespace common
