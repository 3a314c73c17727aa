#include "workbooklibrary.h"
#include "celltext.h"
#include "codepage.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace kelvo {
namespace {

/// Writes a workbook as Kelvo's writer does (rows straight to disk), with one sheet per
/// entry of rows: that many rows of a number and a text, from row 5 on.
lxw_error MakeWorkbook(const std::string& path, const std::vector<int>& rows, const char* tmpdir = nullptr)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir);
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (book == nullptr) return LXW_ERROR_CREATING_XLSX_FILE;
    for (const int count : rows) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        for (int row = 4; row < 4 + count; ++row) {
            worksheet_write_number(sheet, static_cast<lxw_row_t>(row), 0, row, nullptr);
            worksheet_write_string(sheet, static_cast<lxw_row_t>(row), 1, "R1,R2,R3 10k 0603 thick film resistor", nullptr);
        }
    }
    return workbook_close(book);
}

/// What the test workbook's sheets hold, as CheckWorkbook is told.
std::vector<SheetWritten> Written(const std::vector<int>& rows)
{
    std::vector<SheetWritten> sheets;
    for (const int count : rows) sheets.push_back({"Sheet" + std::to_string(sheets.size() + 1), count, count > 0 ? 4 + count : 0});
    return sheets;
}

class CheckWorkbookTest : public testing::Test {
protected:
    /// What is wrong with the workbook at path, "" when nothing is; a failure always names
    /// the workbook.
    static std::string Check(const std::string& path, const std::vector<SheetWritten>& sheets)
    {
        std::string unloaded;
        const WorkbookLibrary* library = LoadWorkbookLibrary(unloaded);
        if (library == nullptr) return "(no workbook module: " + unloaded + ")";
        const Result damaged = library->Check(path, sheets);
        if (!damaged) return "";
        EXPECT_EQ(damaged->kind, Failure::Kind::FileError);
        EXPECT_EQ(damaged->file, path);
        return damaged->reason.empty() ? "(a failure without a reason)" : damaged->reason;
    }

    test::TempDir dir;
    const std::string book = dir / "book.xlsx";
};

TEST_F(CheckWorkbookTest, AWholeWorkbookPasses)
{
    for (const std::vector<int>& rows : {std::vector<int>{3, 9999}, {0}, {1, 0, 2}}) {
        ASSERT_EQ(MakeWorkbook(book, rows), LXW_NO_ERROR);
        EXPECT_EQ(Check(book, Written(rows)), "") << rows.size();
    }
}

TEST_F(CheckWorkbookTest, RowsOrSheetsOtherThanWrittenFail)
{
    ASSERT_EQ(MakeWorkbook(book, {3, 9999}), LXW_NO_ERROR);
    struct Case {
        std::vector<SheetWritten> sheets;
        std::string reason;
    };
    const Case cases[] = {
        {{{"All Parts", 4, 8}, {"Parts Count", 9999, 10003}},
         "sheet \"All Parts\" of the workbook written holds 3 rows, not 4"},
        {{{"All Parts", 3, 7}, {"Parts Count", 9999, 10004}},
         "sheet \"Parts Count\" of the workbook written ends at row 10003, not 10004"},
        {{{"All Parts", 3, 7}, {"Parts Count", 9999, 10003}, {"Third", 1, 5}},
         "sheet \"Third\" is missing from the workbook written"},
    };
    for (const Case& c : cases) EXPECT_EQ(Check(book, c.sheets), c.reason);
}

TEST_F(CheckWorkbookTest, ATruncatedArchiveFails)
{
    ASSERT_EQ(MakeWorkbook(book, {3, 9999}), LXW_NO_ERROR);
    const std::string bytes = test::ReadBytes(book);
    for (const std::size_t size : {std::size_t{0}, bytes.size() / 2, bytes.size() - 10}) {
        test::WriteBytes(book, bytes.substr(0, size));
        const std::string reason = Check(book, Written({3, 9999}));
        EXPECT_TRUE(reason == "the workbook written is not a readable archive" ||
                    reason == "the workbook written has a damaged table of contents")
            << size << ": " << reason;
    }
    EXPECT_EQ(Check(dir / "missing.xlsx", {}), "the workbook written is not a readable archive");
}

TEST_F(CheckWorkbookTest, ASheetCutShortByAFullDiskFailsThoughItsCrcIsGood)
{
    // The library's own temporary file of the big sheet runs into the limit; the archive,
    // much smaller, does not, and the library does not always notice.
    {
        const test::FileSizeLimit fullDisk(200000);
        MakeWorkbook(book, {3, 9999}, dir.Path().c_str());  // libxlsxwriter 1.1.4 says LXW_NO_ERROR
    }
    EXPECT_EQ(Check(book, Written({3, 9999})), "sheet \"Sheet2\" of the workbook written is cut short");
}

TEST_F(CheckWorkbookTest, AFullFileSystemUnderTheLibrarysTemporaryFilesIsCaught)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string tmp = dir / "tmp";
    mkdir(tmp.c_str(), 0700);
    if (mount("kelvo-test", tmp.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{tmp};
    MakeWorkbook(book, {3, 9999}, tmp.c_str());  // libxlsxwriter 1.1.4 says LXW_NO_ERROR
    const std::string reason = Check(book, Written({3, 9999}));
    EXPECT_NE(reason.find(" of the workbook written is cut short"), std::string::npos) << reason;
}

TEST_F(CheckWorkbookTest, ASheetWithRowsMissingFailsThoughItsArchiveIsSound)
{
    // Rewritten by Python's zipfile with the last row left out: every CRC is right.
    ASSERT_EQ(MakeWorkbook(book, {3, 5}), LXW_NO_ERROR);
    const std::string script =
        "import re, sys, zipfile\n"
        "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)\n"
        "for item in src.infolist():\n"
        "    data = src.read(item)\n"
        "    if item.filename == 'xl/worksheets/sheet2.xml':\n"
        "        data = re.sub(rb'<row r=\"9\".*?</row>', b'', data)\n"
        "    dst.writestr(item, data)\n"
        "dst.close()\n";
    test::WriteBytes(dir / "cut.py", script);
    const std::string command = "/usr/bin/python3 " + dir / "cut.py" + " " + book + " " + dir / "cut.xlsx";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Check(dir / "cut.xlsx", Written({3, 5})),
              "sheet \"Sheet2\" of the workbook written holds 4 rows, not 5");
}

TEST_F(CheckWorkbookTest, ReadsThroughTheDescriptorsName)
{
    ASSERT_EQ(MakeWorkbook(book, {2}), LXW_NO_ERROR);
    const int fd = open(book.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    unlink(book.c_str());  // no name left: only the descriptor reaches it
    EXPECT_EQ(Check("/proc/self/fd/" + std::to_string(fd), Written({2})), "");
    close(fd);
}

TEST(XmlCellTextInAWorkbook, OpenpyxlReadsEveryCellAsWritten)
{
    // Every C0 control character (the library escapes them), U+FFFE and U+FFFF (which
    // would make the part ill-formed) and a literal escape, through shared strings.
    // openpyxl decodes "_x005F_" there as a spreadsheet does, and leaves the escapes of
    // control characters as they stand (a spreadsheet shows the characters).
    test::TempDir dir;
    std::vector<std::string> texts;
    for (char c = 1; c < 0x20; ++c) texts.push_back(std::string("a") + c + "b");
    texts.push_back("x\xef\xbf\xbey\xef\xbf\xbfz");
    texts.push_back("_x0042_ and _x00e9_");
    lxw_workbook* book = workbook_new((dir / "t.xlsx").c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        worksheet_write_string(sheet, static_cast<lxw_row_t>(i), 0, XmlCellText(texts[i], &replaced).c_str(), nullptr);
    }
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    EXPECT_EQ(replaced, 2U);  // U+FFFE and U+FFFF
    const std::string script =
        "import openpyxl, sys\n"
        "sheet = openpyxl.load_workbook(sys.argv[1]).active\n"
        "with open(sys.argv[2], 'w', encoding='utf-8', newline='') as out:\n"
        "    for row in sheet.iter_rows(values_only=True):\n"
        "        out.write(repr(row[0]) + '\\n')\n";
    test::WriteBytes(dir / "read.py", script);
    const std::string command = "/usr/bin/python3 " + dir / "read.py" + " " + dir / "t.xlsx" + " " + dir / "cells.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << "openpyxl could not read the workbook";
    std::string expected;
    for (int c = 1; c < 0x20; ++c) {
        char escape[16];
        std::snprintf(escape, sizeof escape, "'a_x%04X_b'\n", c);
        expected += c == '\t' ? "'a\\tb'\n" : c == '\n' ? "'a\\nb'\n" : escape;
    }
    expected += "'x\xef\xbf\xbdy\xef\xbf\xbdz'\n'_x0042_ and _x00e9_'\n";
    EXPECT_EQ(test::ReadBytes(dir / "cells.txt"), expected);
}

}  // namespace
}  // namespace kelvo
