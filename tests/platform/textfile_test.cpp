#include "testfiles.h"
#include "textfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

namespace kelvo {
namespace {

class TextReaderTest : public testing::Test {
protected:
    /// The lines the reader gives for a file of these bytes.
    std::vector<std::string> Lines(const std::string& bytes)
    {
        test::WriteBytes(dir / "in.txt", bytes);
        TextReader reader;
        EXPECT_EQ(reader.Open(dir / "in.txt"), OpenResult::Opened);
        std::vector<std::string> lines;
        std::string line;
        while (reader.ReadLine(line)) lines.push_back(line);
        EXPECT_FALSE(reader.Failed());
        EXPECT_FALSE(reader.ReadLine(line)) << "reading past the end";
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
    EXPECT_EQ(Lines("a\rb\r\r\nc\r"), (LineList{"ab", "c"}));
    // Text mode drops CR bytes before it looks for lines: CRs alone make no line.
    EXPECT_EQ(Lines("\r"), LineList{});
    EXPECT_EQ(Lines("a\n\r\r"), LineList{"a"});
    EXPECT_EQ(Lines("\r\r\n"), LineList{""});
}

TEST_F(TextReaderTest, CtrlZEndsTheFile)
{
    EXPECT_EQ(Lines("a\nb\x1a" "c\nd\n"), (LineList{"a", "b"}));
    EXPECT_EQ(Lines("a\n\x1a" "b\n"), LineList{"a"});
    EXPECT_EQ(Lines("\x1a"), LineList{});
}

TEST_F(TextReaderTest, NulEndsTheTextOfItsLineOnly)
{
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
    const std::string high = "\x80\xff\xe4\xb8\x8d";
    EXPECT_EQ(Lines(high + "\n"), LineList{high});
}

TEST_F(TextReaderTest, FolderAndMissingFileAreNoFile)
{
    mkdir((dir / "folder").c_str(), 0700);
    TextReader reader;
    EXPECT_EQ(reader.Open(dir / "folder"), OpenResult::NoFile);
    EXPECT_EQ(reader.Open(dir / "missing"), OpenResult::NoFile);
    std::string line;
    EXPECT_FALSE(reader.ReadLine(line));
}

TEST(TextWriter, LineFeedsBecomeCrLf)
{
    test::TempDir dir;
    TextWriter writer;
    ASSERT_EQ(writer.Open(dir / "out.txt"), OpenResult::Opened);
    writer.Write("a\nb");
    writer.Write("\n\n");
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(test::ReadBytes(dir / "out.txt"), "a\r\nb\r\n\r\n");
}

TEST(TextWriter, FailuresAreReported)
{
    test::TempDir dir;
    mkdir((dir / "folder").c_str(), 0700);
    TextWriter writer;
    EXPECT_EQ(writer.Open(dir / "folder"), OpenResult::NoFile);
    EXPECT_EQ(writer.Open(dir / "missing/out.txt"), OpenResult::NoFile);

    ASSERT_EQ(writer.Open("/dev/full"), OpenResult::Opened);
    writer.Write("a line\n");
    EXPECT_FALSE(writer.Close()) << "a full disk must not pass for success";

    // Large enough to be written before the close.
    ASSERT_EQ(writer.Open("/dev/full"), OpenResult::Opened);
    writer.Write(std::string(200000, 'x'));
    EXPECT_FALSE(writer.Close());
}

}  // namespace
}  // namespace kelvo
