// Failures the system really produces, without the seam: a file-size limit
// that makes the writing of the temporary file fail, a folder or a pipe where
// the list should be, an area folder that does not exist.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "programs.h"

namespace fault {
namespace {

// A file's bytes, or a mark that it is missing.
std::string Of(const Files& files, const std::string& name) {
  const auto it = files.find(name);
  return it == files.end() ? "(missing)" : it->second;
}

class RealFaults : public ::testing::TestWithParam<bool> {
 protected:
  std::vector<std::string> Args(const Fixture& f) const {
    return GetParam() ? std::vector<std::string>{f.configName} : std::vector<std::string>{f.configName, "/NB"};
  }
  Scratch areas_;
};

// The limit lets the first two temporary files through and stops the third,
// which is larger than one write block, in the middle of its writing.
TEST_P(RealFaults, FileSizeLimitStopsTheTemporaryFile) {
  const Fixture fixture = ThreeAreas();
  const CleanRun clean = RunClean(areas_, fixture, Args(fixture));
  ASSERT_EQ(clean.result.status, 0);
  ASSERT_LT(clean.newLists[0].size(), 100000u);
  ASSERT_LT(clean.newLists[1].size(), 100000u);
  ASSERT_GT(clean.newLists[2].size(), 1100000u);

  areas_.Restore(fixture.Initial());
  ChildOptions options;
  options.fileSizeLimit = 100000;
  const ChildResult r = RunChild(areas_.dir(), ShippedTidylist(), Args(fixture), options);
  EXPECT_EQ(r.status, 1) << r.Describe();
  const std::string tail =
      "Sorting By Name . . . . .DONE!\n"
      "* NOTE: Error Writing Temporary File AREA3\\00000001.TMP!!  Program Halting!\n";
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << r.output;

  const Files after = areas_.Snapshot();
  const Judge judge{fixture, clean.newLists, GetParam()};
  EXPECT_EQ(judge.Check(after, OutcomeOf(r)), "");
  EXPECT_EQ(judge.Classify(0, after), AreaState::Done);
  EXPECT_EQ(judge.Classify(1, after), AreaState::Done);
  EXPECT_EQ(judge.Classify(2, after), AreaState::Untouched);  // its half-written temporary file is gone
}

// The limit on the byte: one byte short fails, the exact size goes through.
TEST_P(RealFaults, FileSizeLimitAtTheSizeOfTheNewList) {
  Fixture fixture = ThreeAreas();
  fixture.areas.erase(fixture.areas.begin(), fixture.areas.begin() + 2);
  const CleanRun clean = RunClean(areas_, fixture, Args(fixture));
  ASSERT_EQ(clean.result.status, 0);
  const long long size = static_cast<long long>(clean.newLists[0].size());
  const Judge judge{fixture, clean.newLists, GetParam()};

  for (long long limit : {size - 1, size - 4096, size - (1 << 20)}) {
    areas_.Restore(fixture.Initial());
    ChildOptions options;
    options.fileSizeLimit = limit;
    const ChildResult r = RunChild(areas_.dir(), ShippedTidylist(), Args(fixture), options);
    EXPECT_EQ(r.status, 1) << limit;
    EXPECT_NE(r.output.find("* NOTE: Error Writing Temporary File AREA3\\00000001.TMP!!"), std::string::npos) << limit;
    EXPECT_EQ(areas_.Snapshot(), fixture.Initial()) << limit;
  }

  areas_.Restore(fixture.Initial());
  ChildOptions options;
  options.fileSizeLimit = size;
  const ChildResult r = RunChild(areas_.dir(), ShippedTidylist(), Args(fixture), options);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(areas_.Snapshot(), clean.after);
}

// No list file, but a folder or a named pipe under its name: the stale backup
// and temporary file may be all that is left of the list, and they stay.
void NoListFileKeepsTheCopies(Scratch& areas, const std::vector<std::string>& args, bool pipe) {
  Fixture fixture = ThreeAreas();
  fixture.areas[0].staleBackup.reset();
  fixture.areas[0].staleTemp.reset();
  Files initial = fixture.Initial();
  initial.erase("AREA3/SFFILES.BBS");
  initial["AREA3/SFFILES.TDL"] = "old list, left by an interrupted run\r\n";
  initial["AREA3/00000001.TMP"] = "new list, left by an interrupted run\r\n";
  areas.Restore(initial);
  const std::filesystem::path list = areas.dir() / "AREA3/SFFILES.BBS";
  if (pipe) {
    ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
  } else {
    std::filesystem::create_directory(list);
    areas.Put("AREA3/SFFILES.BBS/inside", "a file inside the folder\n");
  }

  ChildOptions options;
  options.timeoutSeconds = 30;
  const ChildResult r = RunChild(areas.dir(), ShippedTidylist(), args, options);
  EXPECT_EQ(r.status, 1) << r.Describe();
  const std::string tail =
      "Loading File Area 3 - Path: AREA3\\SFFILES.BBS\n"
      "* NOTE: Error Opening AREA3\\SFFILES.BBS!!  Program Halting!\n";
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << r.output;
  const Files after = areas.Snapshot();
  EXPECT_EQ(Of(after, "AREA3/SFFILES.TDL"), Of(initial, "AREA3/SFFILES.TDL"));
  EXPECT_EQ(Of(after, "AREA3/00000001.TMP"), Of(initial, "AREA3/00000001.TMP"));
  EXPECT_NE(Of(after, "AREA1/SFFILES.BBS"), Of(initial, "AREA1/SFFILES.BBS"));  // processed
  if (!pipe) {
    EXPECT_EQ(Of(after, "AREA3/SFFILES.BBS/inside"), "a file inside the folder\n");
  }
}

TEST_P(RealFaults, ListThatIsAFolder) { NoListFileKeepsTheCopies(areas_, Args(ThreeAreas()), false); }
TEST_P(RealFaults, ListThatIsANamedPipe) { NoListFileKeepsTheCopies(areas_, Args(ThreeAreas()), true); }

TEST_P(RealFaults, AreaFolderThatDoesNotExist) {
  Fixture fixture = ThreeAreas();
  const CleanRun clean = RunClean(areas_, fixture, Args(fixture));
  ASSERT_EQ(clean.result.status, 0);
  Fixture withHole = fixture;
  Area missing;
  missing.configLine = "NO\\SUCH\\AREA";
  missing.folder = "NO";
  withHole.areas.insert(withHole.areas.begin() + 1, missing);
  Files initial = withHole.Initial();
  initial.erase("NO/SFFILES.BBS");
  areas_.Restore(initial);

  const ChildResult r = RunChild(areas_.dir(), ShippedTidylist(), Args(withHole));
  EXPECT_EQ(r.status, 1);
  const std::string tail =
      "Loading File Area 2 - Path: NO\\SUCH\\AREA\\SFFILES.BBS\n"
      "* NOTE: Error Opening NO\\SUCH\\AREA\\SFFILES.BBS!!  Program Halting!\n";
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << r.output;
  Files expected = initial;
  expected[withHole.configName] = withHole.Config();
  for (const auto& [name, bytes] : clean.after)
    if (name.rfind("AREA1/", 0) == 0) expected[name] = bytes;
  expected.erase("AREA1/00000001.TMP");
  if (!GetParam()) expected.erase("AREA1/SFFILES.TDL");
  EXPECT_EQ(areas_.Snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(Backup, RealFaults, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "On" : "Off"; });

}  // namespace
}  // namespace fault
