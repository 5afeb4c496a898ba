// Why a test does not run here. Every skip names one reason of a short,
// fixed set, so that a run can tell the skips it expects on its machine from
// one that would hide a fault: the skip's message begins with "[skip:TAG]",
// which tests/skips.sh collects from the log of a run (and .ci/allowed-skips
// says which tags CI's machine may show). What CI installs or sets up, such as
// a tool that a test cannot do without, is a failure under CI=true and a skip
// elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace testing_support {

enum class Skip {
  NotRoot,         // needs root, to hand files to another user
  NoUser,          // no unprivileged user (nobody) to run as
  OutOfReach,      // the test's folder lies where an unprivileged user cannot reach it
  OneCpu,          // needs more than one CPU
  NoUnnamedFiles,  // the file system has no files without a name
  NoAttributes,    // the file system keeps no extended attributes
  NoLeases,        // the file system gives no leases
  NoWine,          // a Windows program, and no wine
  NoLibarchive,    // built without libarchive
  WithLibarchive,  // a test of the build without it
  NoTool,          // a tool the test uses is missing
  NoPlainBuild,    // no build without the sanitizers was given
  LowMemory,       // not enough free memory
  NoConverter,     // the C library has no converter to check against
  NoProcFile,      // a file of /proc that the test reads is not there
  ByDesign,        // a case that cannot be made on any machine of this kind
};

// The tag and the prefixes of the messages, as literals: gtest keeps only a
// pointer to the prefix until the message is complete.
#define TESTING_SUPPORT_SKIP_TAGS(X)             \
  X(NotRoot, "not-root")                         \
  X(NoUser, "no-user")                           \
  X(OutOfReach, "out-of-reach")                  \
  X(OneCpu, "one-cpu")                           \
  X(NoUnnamedFiles, "no-unnamed-files")          \
  X(NoAttributes, "no-attributes")               \
  X(NoLeases, "no-leases")                       \
  X(NoWine, "no-wine")                           \
  X(NoLibarchive, "no-libarchive")               \
  X(WithLibarchive, "with-libarchive")           \
  X(NoTool, "no-tool")                           \
  X(NoPlainBuild, "no-plain-build")              \
  X(LowMemory, "low-memory")                     \
  X(NoConverter, "no-converter")                 \
  X(NoProcFile, "no-proc-file")                  \
  X(ByDesign, "by-design")

inline const char* SkipTag(Skip reason) {
#define TESTING_SUPPORT_TAG(name, tag) \
  case Skip::name: return tag;
  switch (reason) { TESTING_SUPPORT_SKIP_TAGS(TESTING_SUPPORT_TAG) }
#undef TESTING_SUPPORT_TAG
  return "unknown";
}

// "[skip:TAG]" for a skip, "[TAG: a failure under CI=true]" for the same need
// under CI; gtest puts what is streamed behind it on the next line.
inline const char* SkipPrefix(Skip reason, bool underCi) {
#define TESTING_SUPPORT_PREFIX(name, tag) \
  case Skip::name: return underCi ? "[" tag ": a failure under CI=true]" : "[skip:" tag "]";
  switch (reason) { TESTING_SUPPORT_SKIP_TAGS(TESTING_SUPPORT_PREFIX) }
#undef TESTING_SUPPORT_PREFIX
  return "[skip:unknown]";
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
#define SKIP_BECAUSE(reason)                                                                                \
  return GTEST_MESSAGE_AT_(__FILE__, __LINE__, ::testing_support::SkipPrefix(reason, false), \
                           ::testing::TestPartResult::kSkip)

// Something the test needs and CI provides: a failure under CI=true, a skip
// with its reason elsewhere; what is streamed behind it goes with either.
#define SKIP_OR_FAIL_UNDER_CI(reason)                                                                  \
  return GTEST_MESSAGE_AT_(__FILE__, __LINE__,                                                         \
                           ::testing_support::SkipPrefix(reason, ::testing_support::UnderCi()),        \
                           ::testing_support::UnderCi() ? ::testing::TestPartResult::kFatalFailure     \
                                                        : ::testing::TestPartResult::kSkip)

#define NEED_TOOL(tool)                                  \
  if (::testing_support::HaveTool(tool)) {               \
  } else                                                 \
    SKIP_OR_FAIL_UNDER_CI(::testing_support::Skip::NoTool) << "the tool " << (tool) << " is missing"
