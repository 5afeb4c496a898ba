// Why a test does not run here. Every skip names one reason of a short,
// fixed set, so that a run can tell the skips it expects on its machine from
// one that would hide a fault. A tool that a test cannot do without is a
// failure under CI=true and a skip elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testing_support {

enum class Skip {
  NotRoot,         // needs root, to hand files to another user
  NoUser,          // no unprivileged user (nobody) to run as
  OneCpu,          // needs more than one CPU
  NoUnnamedFiles,  // the file system has no files without a name
  NoAttributes,    // the file system keeps no extended attributes
  NoLeases,        // the file system gives no leases
  NoWine,          // a Windows program, and no wine
  NoLibarchive,    // built without libarchive
  WithLibarchive,  // a test of the build without it
  NoTool,          // a tool the test uses is missing (a failure under CI=true)
  NoPlainBuild,    // no build without the sanitizers was given
  LowMemory,       // not enough free memory (a failure under CI=true)
  NoConverter,     // the C library has no converter to check against
  ByDesign,        // a case that cannot be made on any machine of this kind
};

inline const char* SkipTag(Skip reason) {
  switch (reason) {
    case Skip::NotRoot: return "not-root";
    case Skip::NoUser: return "no-user";
    case Skip::OneCpu: return "one-cpu";
    case Skip::NoUnnamedFiles: return "no-unnamed-files";
    case Skip::NoAttributes: return "no-attributes";
    case Skip::NoLeases: return "no-leases";
    case Skip::NoWine: return "no-wine";
    case Skip::NoLibarchive: return "no-libarchive";
    case Skip::WithLibarchive: return "with-libarchive";
    case Skip::NoTool: return "no-tool";
    case Skip::NoPlainBuild: return "no-plain-build";
    case Skip::LowMemory: return "low-memory";
    case Skip::NoConverter: return "no-converter";
    case Skip::ByDesign: return "by-design";
  }
  return "unknown";
}

inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// Whether a command of that name is on PATH.
inline bool HaveTool(const std::string& tool) {
  return std::system(("command -v '" + tool + "' >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace testing_support

// GTEST_SKIP with its reason in front, "[skip:not-root] ...": more may be
// streamed behind it.
#define SKIP_BECAUSE(reason) GTEST_SKIP() << "[skip:" << ::testing_support::SkipTag(reason) << "] "

// A missing tool (or any other thing the test needs and CI installs): a
// failure under CI=true, a skip with its reason elsewhere.
#define SKIP_OR_FAIL_UNDER_CI(reason)                                                          \
  if (::testing_support::UnderCi())                                                            \
    FAIL() << "[" << ::testing_support::SkipTag(reason) << " under CI=true is a failure] ";    \
  else                                                                                         \
    SKIP_BECAUSE(reason)

#define NEED_TOOL(tool)                                   \
  if (::testing_support::HaveTool(tool)) {                \
  } else                                                  \
    SKIP_OR_FAIL_UNDER_CI(::testing_support::Skip::NoTool) << "the tool " << (tool) << " is missing"
