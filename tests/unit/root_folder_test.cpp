// Which host paths name the root of a file system's tree: where LISTADD
// makes no first list.
#include "root_folder.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(RootFolder, TheRootsOfPosixAndWindows) {
  for (const char* root : {"/", "//", "/.", "/..", "/srv/..", "/srv/bbs/../..", "/./", "\\", "C:\\", "c:/", "C:\\..",
                           "\\\\server\\share", "\\\\server\\share\\", "\\\\server\\share\\sub\\.."})
    EXPECT_TRUE(IsRootFolder(root)) << root;
  for (const char* folder : {"/srv", "/srv/", "/..srv", "/.../", "/srv/bbs/..", "C:", "C:FILES", "C:\\FILES",
                             "\\\\server", "\\\\server\\share\\sub", "FILES", ".", "", "D:\\.\\x"})
    EXPECT_FALSE(IsRootFolder(folder)) << folder;
}

}  // namespace
}  // namespace common
