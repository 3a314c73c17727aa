/*
 * Checks reading and writing of text files against the real file system. For reading, raw bytes
 * are put on disk, come back unchanged through ReadWholeFile and are then split by TextLines, so
 * the handling of CR, Ctrl-Z and NUL belongs to the splitting, not to the read. For writing, a
 * TextWriter goes through Open, Write and Close in that order, and the tests expect the target to
 * keep its old content unless Close succeeds. In both halves a Result that holds a value is a
 * failure, and an empty one is success.
 */
#include "testfiles.h"
#include "textfile.h"
#include "textlines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

namespace kelvo {
namespace {

class TextReaderTest : public testing::Test {
protected:
    /// The lines of a file of these bytes, read whole and split as text mode does.
    std::vector<std::string> Lines(const std::string& bytes)
    {
        test::WriteBytes(dir / "in.txt", bytes);
        std::string read;
        // The bound of 1 << 20 is 1,048,576 bytes, well above the longest input here, about
        // 300,000 bytes.
        EXPECT_EQ(ReadWholeFile(dir / "in.txt", 1 << 20, read), std::nullopt);
        EXPECT_EQ(read, bytes);
        std::vector<std::string> lines;
        TextLines textLines(read);
        // The line is only a view, so its text is copied into a string that outlives the bytes
        // read.
        for (std::string_view line; textLines.Next(line);) lines.emplace_back(line);
        return lines;
    }

    test::TempDir dir;
};

using LineList = std::vector<std::string>;

TEST_F(TextReaderTest, LineEndsAndCarriageReturns)
{
    EXPECT_EQ(Lines(""), LineList{});
    EXPECT_EQ(Lines("a\r\nb\r\n"), (LineList{"a", "b"}));
    EXPECT_EQ(Lines("a\nb"), (LineList{"a", "b"}));
    EXPECT_EQ(Lines("\n\n"), (LineList{"", ""}));
    // Without its CRs the input is "ab\nc": two lines, the last one counted although no line feed
    // ends it.
    EXPECT_EQ(Lines("a\rb\r\r\nc\r"), (LineList{"ab", "c"}));
    // Text mode drops CR bytes before it looks for lines: CRs alone make no line.
    EXPECT_EQ(Lines("\r"), LineList{});
    EXPECT_EQ(Lines("a\n\r\r"), LineList{"a"});
    // Here a line feed is left once the CRs are gone, so there is one line, and it is empty.
    EXPECT_EQ(Lines("\r\r\n"), LineList{""});
}

TEST_F(TextReaderTest, CtrlZEndsTheFile)
{
    // The literal is split after \x1a because a hex escape takes every hex digit that follows, and
    // the c would become part of it.
    EXPECT_EQ(Lines("a\nb\x1a" "c\nd\n"), (LineList{"a", "b"}));
    EXPECT_EQ(Lines("a\n\x1a" "b\n"), LineList{"a"});
    EXPECT_EQ(Lines("\x1a"), LineList{});
}

TEST_F(TextReaderTest, NulEndsTheTextOfItsLineOnly)
{
    // The length of 9 is given because a string built from the bare literal would stop at the
    // first NUL, after "ab".
    EXPECT_EQ(Lines(std::string("ab\0cd\nef\n", 9)), (LineList{"ab", "ef"}));
    EXPECT_EQ(Lines(std::string("\0\0\n", 3)), LineList{""});
}

TEST_F(TextReaderTest, LongLinesComeWhole)
{
    const std::string longLine(300000, 'x');
    EXPECT_EQ(Lines(longLine + "\r\n" + "y"), (LineList{longLine, "y"}));
}

TEST_F(TextReaderTest, BytesAboveAsciiPassUnchanged)
{
    // 0x80 and 0xff cannot begin a UTF-8 character, so decoding or replacing invalid text would
    // show up here.
    const std::string high = "\x80\xff\xe4\xb8\x8d";
    EXPECT_EQ(Lines(high + "\n"), LineList{high});
}

TEST_F(TextReaderTest, OnlyRegularFilesOpen)
{
    // A FIFO without a writer would block the open for ever, /dev/zero the reading; the
    // test's time limit catches either.
    mkdir((dir / "folder").c_str(), 0700);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir / "folder", "Is a directory"},
        {dir / "missing", "No such file or directory"},
        {dir / "fifo", "not a regular file"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        // Not empty at first, so that the check after the failed ReadWholeFile proves the old
        // content was cleared.
        std::string bytes = "left over";
        for (const bool whole : {true, false}) {
            const Result failed = whole ? ReadWholeFile(path, 1 << 20, bytes) : ReadFileStart(path, 1 << 20, bytes);
            ASSERT_TRUE(failed) << path;
            EXPECT_EQ(failed->Text() + " " + failed->Detail(), "File Error... " + path + ": " + reason);
            EXPECT_EQ(bytes, "");
        }
    }
}

TEST_F(TextReaderTest, AFileLargerThanTheBoundFailsWholeOrIsReadOnlyToIt)
{
    // The size is 12 + 3,145,728 + 1 = 3,145,741 bytes, just over 3 MiB; the failing bound of one
    // byte less is reported in whole MiB.
    const std::string bytes = "0123456789\r\n" + std::string(3 << 20, 'x') + "\n";
    test::WriteBytes(dir / "f", bytes);
    std::string read;
    // The bound itself still passes; one byte more does not.
    EXPECT_EQ(ReadWholeFile(dir / "f", bytes.size(), read), std::nullopt);
    EXPECT_EQ(read, bytes);
    // The string still holds the whole file from the read before, so finding it empty below shows
    // that a refused file leaves nothing behind.
    const Result tooLarge = ReadWholeFile(dir / "f", bytes.size() - 1, read);
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->reason, "larger than 3 MiB");
    EXPECT_EQ(read, "");
    // Twelve bytes are the ten digits and the CR LF; the CR is still there, as this read does no
    // text conversion.
    EXPECT_EQ(ReadFileStart(dir / "f", 12, read), std::nullopt);
    EXPECT_EQ(read, "0123456789\r\n");
}

TEST(TextWriter, LineFeedsBecomeCrLf)
{
    test::TempDir dir;
    TextWriter writer;
    ASSERT_EQ(writer.Open(dir / "out.txt"), std::nullopt);
    writer.Write("a\nb");
    // The second call begins with the line feed that ends "b", so the conversion must also hold
    // across calls: three line feeds in, three CR LF pairs out.
    writer.Write("\n\n");
    EXPECT_EQ(writer.Close(), std::nullopt);
    EXPECT_EQ(test::ReadBytes(dir / "out.txt"), "a\r\nb\r\n\r\n");
}

class TextWriterTest : public testing::Test {
protected:
    /// Writes text to the path through a TextWriter; true when it was written.
    bool WriteFile(const std::string& path, const std::string& text)
    {
        TextWriter writer;
        if (writer.Open(path)) return false;
        writer.Write(text);
        // Close has to succeed too, since a failed write is reported there and the target is
        // replaced only then.
        return !writer.Close();
    }

    test::TempDir dir;
};

TEST_F(TextWriterTest, OpenFailuresNameTheirReason)
{
    mkdir((dir / "folder").c_str(), 0700);
    test::WriteBytes(dir / "readonly", "old");
    chmod((dir / "readonly").c_str(), 0444);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir / "folder", "Is a directory"},
        {dir / "fifo", "not a regular file"},
        {"/dev/full", "not a regular file"},  // never replaced, even by root
        {dir / "missing/out.txt", "No such file or directory"},
        {dir / "readonly", "Permission denied"},  // even for root
    };
    for (const auto& [path, reason] : cases) {
        TextWriter writer;
        const Result failed = writer.Open(path);
        ASSERT_TRUE(failed) << path;
        EXPECT_EQ(failed->kind, Failure::Kind::FileError);
        EXPECT_EQ(failed->Detail(), path + ": " + reason);
    }
    EXPECT_EQ(test::ReadBytes(dir / "readonly"), "old");
    // The missing folder was not created, and no refused Open left a temporary file.
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"fifo", "folder", "readonly"}));
}

TEST_F(TextWriterTest, AFailedWriteLeavesTheOldFileWhole)
{
    test::WriteBytes(dir / "list", "the old complete list\r\n");
    {
        // Both sizes below exceed this limit of 1000 bytes. It lasts until the end of the block.
        const test::FileSizeLimit fullDisk(1000);
        for (const std::size_t size : {2000, 200000}) {  // failing at the close, and before it
            TextWriter writer;
            ASSERT_EQ(writer.Open(dir / "list"), std::nullopt);
            writer.Write(std::string(size, 'x'));
            // Nothing is checked after Write, so an error met there must be kept and returned by
            // Close.
            const Result closed = writer.Close();
            ASSERT_TRUE(closed) << "a full disk must not pass for success";
            EXPECT_EQ(closed->reason, "File too large");
        }
    }
    EXPECT_EQ(test::ReadBytes(dir / "list"), "the old complete list\r\n");
    EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{"list"}) << "no temporary file left";
}

TEST_F(TextWriterTest, AFileNotClosedIsGivenUp)
{
    test::WriteBytes(dir / "list", "old");
    {
        // The inner block destroys the writer without a Close, before the folder is looked at.
        TextWriter writer;
        ASSERT_EQ(writer.Open(dir / "list"), std::nullopt);
        writer.Write("half a list");
    }
    EXPECT_EQ(test::ReadBytes(dir / "list"), "old");
    EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{"list"});
}

TEST_F(TextWriterTest, ASymbolicLinkIsReplacedNotWrittenThrough)
{
    test::WriteBytes(dir / "target", "someone else's file");
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "list").c_str()), 0);
    ASSERT_TRUE(WriteFile(dir / "list", "new\n"));
    EXPECT_EQ(test::ReadBytes(dir / "target"), "someone else's file");
    struct stat info {};
    // lstat looks at the name itself; stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(lstat((dir / "list").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(test::ReadBytes(dir / "list"), "new\r\n");
}

TEST_F(TextWriterTest, PermissionsOfAReplacedFileAreKept)
{
    test::WriteBytes(dir / "shared", "old");
    chmod((dir / "shared").c_str(), 0640);
    // The mask is fixed because the mode of a new file depends on it: 0666 without 0022 gives
    // 0644. That differs from the 0640 of the replaced file, so a mode that was not carried over
    // would be noticed.
    const mode_t mask = umask(0022);
    ASSERT_TRUE(WriteFile(dir / "shared", "new"));
    ASSERT_TRUE(WriteFile(dir / "fresh", "new"));
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat((dir / "shared").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    ASSERT_EQ(stat((dir / "fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644U) << "a new file is made as any program makes one";
}

}  // namespace
}  // namespace kelvo
