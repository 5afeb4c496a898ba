// Test doubles of the console, the speaker and the clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "allocation_faults.h"
#include "clock.h"
#include "console.h"
#include "speaker.h"

namespace testing_support {

class CaptureConsole final : public platform::Console {
 public:
  std::string out;  // standard output, bytes as written
  std::string err;  // standard error
  bool terminal = false;

  void Write(std::string_view text) override {
    AllocationFaults::Pause pause;
    out.append(text);
  }
  void Flush() override {}
  bool IsTerminal() override { return terminal; }
  void Error(std::string_view line) override {
    AllocationFaults::Pause pause;
    err.append(line);
  }
};

class RecordingSpeaker final : public platform::Speaker {
 public:
  int tones = 0;
  void Tone(unsigned, unsigned) override { ++tones; }
};

class FixedClock final : public platform::Clock {
 public:
  int64_t now = 1700000000LL * 1000000000LL;  // in November 2023
  int64_t NowNs() override { return now; }
  // UTC days, so that a test means the same in every time zone.
  bool LocalDate(int64_t timeNs, platform::CivilDate& date) override;
};

}  // namespace testing_support
