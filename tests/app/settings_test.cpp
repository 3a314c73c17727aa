/*
 * Pins down how one path is remembered between runs: saved as a single line ended by CR LF, read
 * back from the first line, and given up quietly on failure. Most cases prepare a file in the
 * fixture's temporary folder, then compare its raw bytes or the path loaded from it. Cases that
 * change the environment or the current folder do so for the whole process, so guard objects put
 * them back when the test ends.
 */
#include "settings.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace kelvo {
namespace {

/// Puts HOME and XDG_CONFIG_HOME back as they were.
class SavedEnvironment {
public:
    SavedEnvironment() : home_(Get("HOME")), config_(Get("XDG_CONFIG_HOME")) {}
    ~SavedEnvironment()
    {
        Put("HOME", home_);
        Put("XDG_CONFIG_HOME", config_);
    }

private:
    static std::optional<std::string> Get(const char* name)
    {
        const char* value = std::getenv(name);
        // The value is copied because a later setenv may invalidate getenv's pointer. An unset
        // variable stays distinct from an empty one, so Put can remove it again.
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Put(const char* name, const std::optional<std::string>& value)
    {
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    std::optional<std::string> home_;
    std::optional<std::string> config_;
};

class SettingsTest : public testing::Test {
protected:
    test::TempDir dir;
    // Initialised from dir, so it must stay declared after it.
    const std::string settings = dir / "Kelvo.INF";
};

TEST_F(SettingsTest, MissingFileGivesNothingAndSaveCreatesIt)
{
    EXPECT_EQ(LoadLastBom(settings), "");
    SaveLastBom(settings, "/home/user/pcb/amp.BOM");
    EXPECT_EQ(test::ReadBytes(settings), "/home/user/pcb/amp.BOM\r\n");
    EXPECT_EQ(LoadLastBom(settings), "/home/user/pcb/amp.BOM");
}

TEST_F(SettingsTest, RoundTripOfLongAndUnusualPaths)
{
    // This makes 300 bytes, nearly all in one name, more than the 255 that common file systems
    // allow: the path is kept as text and need not exist. The empty path below is stored as a bare
    // line end, not completed with the current folder.
    const std::string longPath = "/" + std::string(299, 'p');
    for (const std::string& path : {longPath, std::string("/home/jürgen/Platine rev.2/amp.BOM"),
                                    std::string("")}) {
        SaveLastBom(settings, path);
        EXPECT_EQ(test::ReadBytes(settings), path + "\r\n");
        EXPECT_EQ(LoadLastBom(settings), path);
    }
}

TEST_F(SettingsTest, HandWrittenFilesGiveTheirFirstLine)
{
    // An empty first line gives an empty path, not the next line. The length 9 is needed because a
    // string built from the literal alone would stop at its NUL; loading stops there too and gives
    // /a. Bytes that are not UTF-8 come back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"/a.BOM\n", "/a.BOM"},
        {"/a.BOM", "/a.BOM"},
        {"/a.BOM\r\n/b.BOM\r\n", "/a.BOM"},
        {"\r\n/b.BOM\r\n", ""},
        {"", ""},
        {std::string("/a\0b.BOM\n", 9), "/a"},
        {"\x80\xfe\xff\x01\n/b.BOM", "\x80\xfe\xff\x01"},
    };
    for (const auto& [bytes, path] : cases) {
        test::WriteBytes(settings, bytes);
        EXPECT_EQ(LoadLastBom(settings), path);
    }
}

TEST_F(SettingsTest, SaveReplacesSeveralLinesWithOne)
{
    test::WriteBytes(settings, "/a.BOM\r\n/b.BOM\r\n/c.BOM\r\n");
    SaveLastBom(settings, "/d.BOM");
    EXPECT_EQ(test::ReadBytes(settings), "/d.BOM\r\n");
}

TEST_F(SettingsTest, FailuresAreQuiet)
{
    ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
    EXPECT_EQ(LoadLastBom(settings), "");
    SaveLastBom(settings, "/a.BOM");
    struct stat info {};
    ASSERT_EQ(stat(settings.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    SaveLastBom(dir / "missing/Kelvo.INF", "/a.BOM");
    EXPECT_EQ(LoadLastBom(dir / "missing/Kelvo.INF"), "");

    SaveLastBom("/dev/full", "/a.BOM");
    EXPECT_EQ(LoadLastBom("/dev/null"), "");
}

TEST_F(SettingsTest, OnlyAPathThatCanBeIsRemembered)
{
    // A FIFO would block the open until a writer comes: the test's time limit catches it.
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    EXPECT_EQ(LoadLastBom(settings), "");
    // The FIFO has to go before the cases write their files, as opening it for writing would wait
    // for a reader.
    ASSERT_EQ(unlink(settings.c_str()), 0);

    // One slash and PATH_MAX - 2 letters make PATH_MAX - 1 bytes, the most that fits with the
    // closing NUL. If PATH_MAX is 4096 that is 4095, and one more p gives an empty result, not a
    // shortened path.
    const std::string longest = "/" + std::string(PATH_MAX - 2, 'p');
    const std::pair<std::string, std::string> cases[] = {
        {longest + "\r\n/b.BOM\r\n", longest},
        {longest + "p\r\n", ""},
        {std::string(20 * 1024 * 1024, 'p'), ""},  // read no further than a path can be
    };
    for (const auto& [bytes, path] : cases) {
        test::WriteBytes(settings, bytes);
        EXPECT_EQ(LoadLastBom(settings), path) << bytes.size();
    }
}

TEST_F(SettingsTest, BesideTheProgramOrInTheUsersConfiguration)
{
    const SavedEnvironment environment;
    // A writable folder, or one that holds the file already: beside the program.
    EXPECT_EQ(SettingsPath(dir / "kelvo"), dir / "Kelvo.INF");
    // A folder Kelvo cannot write in (here: none at all): the user's own folder, made.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    EXPECT_EQ(SettingsPath(dir / "missing/kelvo"), dir / "config/kelvo/Kelvo.INF");
    struct stat info {};
    EXPECT_EQ(stat((dir / "config/kelvo").c_str(), &info), 0);
    // The system's program folders, also when root, who can write in them, runs Kelvo.
    for (const char* program : {"/usr/bin/kelvo", "/usr/local/bin/kelvo"}) {
        EXPECT_EQ(SettingsPath(program), dir / "config/kelvo/Kelvo.INF") << program;
    }
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", (dir / "home").c_str(), 1);
    mkdir((dir / "home").c_str(), 0700);
    EXPECT_EQ(SettingsPath(dir / "missing/kelvo"), dir / "home/.config/kelvo/Kelvo.INF");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored, as the rules say
    EXPECT_EQ(SettingsPath(dir / "missing/kelvo"), dir / "home/.config/kelvo/Kelvo.INF");
}

TEST_F(SettingsTest, AFailedSaveKeepsTheRememberedPath)
{
    SaveLastBom(settings, "/a.BOM");
    {
        // The old line takes 8 bytes and the new one 30, so only the new one breaks the limit of
        // 10. The inner block lifts the limit before the results are checked.
        const test::FileSizeLimit fullDisk(10);
        SaveLastBom(settings, "/a/much/longer/path/to/b.BOM");
    }
    EXPECT_EQ(LoadLastBom(settings), "/a.BOM");
    EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{"Kelvo.INF"});
}

/// Works in another folder, named by PWD as a shell names it, until the object goes.
class InFolder {
public:
    InFolder(const std::string& folder, const std::string& pwd) : pwd_(std::getenv("PWD") ? std::getenv("PWD") : "")
    {
        // The returned string is allocated with malloc, so it is copied and then freed. It must be
        // fetched before the folder and PWD change.
        char* previous = get_current_dir_name();
        previous_ = previous;
        std::free(previous);
        EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
        // chdir does not touch PWD; a shell sets it, so the test has to.
        setenv("PWD", pwd.c_str(), 1);
    }
    ~InFolder()
    {
        EXPECT_EQ(chdir(previous_.c_str()), 0);
        setenv("PWD", pwd_.c_str(), 1);
    }

private:
    std::string previous_;
    std::string pwd_;
};

TEST_F(SettingsTest, ARelativePathIsRememberedAgainstTheFolderKelvoStartedIn)
{
    // The folder is reached through a link, as a user's shell shows it: the link stays.
    mkdir((dir / "real").c_str(), 0700);
    ASSERT_EQ(symlink("real", (dir / "pcb").c_str()), 0);
    // The system's own path for this folder ends in real, not pcb, so the expected paths can come
    // only from PWD.
    const InFolder folder(dir / "pcb", dir / "pcb");
    const std::pair<std::string, std::string> cases[] = {
        {"y.bom", dir / "pcb/y.bom"},
        {"./y.bom", dir / "pcb/y.bom"},
        {".//./sub/y.bom", dir / "pcb/sub/y.bom"},
        {"../y.bom", dir / "pcb/../y.bom"},  // no folder of the path is looked up
        {"/abs/y.bom", "/abs/y.bom"},
    };
    for (const auto& [given, remembered] : cases) {
        SaveLastBom(settings, given);
        EXPECT_EQ(test::ReadBytes(settings), remembered + "\r\n") << given;
    }
}

TEST_F(SettingsTest, WithoutAUsablePWDTheFoldersOwnPath)
{
    mkdir((dir / "real").c_str(), 0700);
    const InFolder folder(dir / "real", "/somewhere/else");
    SaveLastBom(settings, "y.bom");
    EXPECT_EQ(test::ReadBytes(settings), (dir / "real/y.bom") + "\r\n");
}

TEST_F(SettingsTest, APathWithALineBreakIsNotRemembered)
{
    SaveLastBom(settings, "/pcb/a.BOM");
    // Only the first line is read back, so a path broken after /pcb/x would return as just /pcb/x.
    // Such a path is not saved, and the one saved before stays.
    for (const std::string path : {"/pcb/x\ny.BOM", "/pcb/x\ry.BOM", "x\n", "\r\n"}) {
        SaveLastBom(settings, path);
        EXPECT_EQ(test::ReadBytes(settings), "/pcb/a.BOM\r\n");
    }
}

TEST_F(SettingsTest, ARelativePathInAFolderThatIsGoneIsNotRemembered)
{
    SaveLastBom(settings, "/pcb/a.BOM");
    mkdir((dir / "gone").c_str(), 0700);
    const InFolder folder(dir / "gone", dir / "gone");
    // Linux lets an empty folder be removed while a process is in it. The system can then no
    // longer give its path, and PWD names nothing, so y.bom has no folder to be completed with.
    ASSERT_EQ(rmdir((dir / "gone").c_str()), 0);
    SaveLastBom(settings, "y.bom");
    EXPECT_EQ(test::ReadBytes(settings), "/pcb/a.BOM\r\n");
}

}  // namespace
}  // namespace kelvo
