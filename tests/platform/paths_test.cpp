/*
 * Checks the helpers that cut a path after its last slash, tell files from folders and find the
 * running program.
 */
#include "paths.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelvo {
namespace {

TEST(ExtractFilePath, KeepsEverythingUpToTheLastSlash)
{
    // The slash stays, so a file name can be appended directly.
    EXPECT_EQ(ExtractFilePath("/usr/local/bin/kelvo"), "/usr/local/bin/");
    EXPECT_EQ(ExtractFilePath("/kelvo"), "/");
    EXPECT_EQ(ExtractFilePath("kelvo"), "");
    EXPECT_EQ(ExtractFilePath("/a/b/"), "/a/b/");
}

TEST(FileExists, OnlyForFilesNotFolders)
{
    test::TempDir dir;
    test::WriteBytes(dir / "file", "x");
    mkdir((dir / "folder").c_str(), 0700);
    EXPECT_TRUE(FileExists(dir / "file"));
    EXPECT_FALSE(FileExists(dir / "folder"));
    EXPECT_FALSE(FileExists(dir / "missing"));
}

TEST(ExecutablePath, NamesThisTestProgram)
{
    const std::string path = ExecutablePath();
    // Ties the test to the program's name in the build: renaming the program breaks it.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "platform_tests");
    EXPECT_TRUE(FileExists(path));
}

}  // namespace
}  // namespace kelvo
