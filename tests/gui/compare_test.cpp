// File / Compare Reports, driven through the real menu, open dialogs and message boxes.

#include "KelvoMain.h"
#include "application.h"
#include "guitest.h"
#include "testfiles.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QUrl>

namespace kelvo {
namespace {

using test::MessageBox;
using test::ModalScript;

// Between the two reports R2 moves from 10k to 22k, R3 is new, and R1 and C1 stay as they were.
const char* const oldReport = "AMP REV1\r\nItem\tQuantity\tReference\tPart\r\n1\t2\tR1,R2\t10k\r\n2\t1\tC1\t1u\r\n";
const char* const newReport = "AMP REV2\r\nItem\tQuantity\tReference\tPart\r\n1\t1\tR1\t10k\r\n2\t1\tC1\t1u\r\n"
                              "3\t2\tR2,R3\t22k\r\n";
// R3 is the one added and R2 the one changed. The two quantities are 10k, from 2 to 1, and 22k,
// from 0 to 2; 1u stays at 1 and is not counted.
const char* const summary = "1 added, 0 removed, 1 changed; 2 parts with another quantity";

/// Answers the open dialog of this title with a path typed into its file name box.
ModalScript::Step ChooseFile(const QString& title, const std::string& path,
                             std::function<void(QFileDialog*)> check = nullptr)
{
    // Wraps the shared step so that each open dialog is also checked for its name filter, before
    // the caller's own check runs.
    return test::TypeFile(title, path, [=](QFileDialog* dialog) {
        EXPECT_EQ(dialog->nameFilters(), QStringList{"BOM file(*.BOM)"});
        if (check) check(dialog);
    });
}

// Stands in for the desktop: while an object of this class lives, file URLs that the program opens
// are collected here instead of starting another program. Qt calls the slot by its name, so the
// class needs Q_OBJECT and the moc include further down.
class OpenedWorkbooks : public QObject {
    Q_OBJECT
public:
    OpenedWorkbooks() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    // The handler is registered for the whole application, so it is taken back before this object
    // goes away.
    ~OpenedWorkbooks() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls << url; }
};

// Gives each test its own folder with an old and a new report, and a main window that is already
// on screen. The lists and Kelvo.INF end up in that folder, so one test's files cannot be mistaken
// for another's.
class CompareWindowTest : public testing::Test {
protected:
    CompareWindowTest()
    {
        // Set before the main window is made, so the window never works with another folder.
        Application->ExeName = dir / "kelvo";  // Kelvo.INF goes into this test's folder
        test::WriteBytes(dir / "old.BOM", oldReport);
        test::WriteBytes(dir / "new.BOM", newReport);
        form = new TFormMain;
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    ~CompareWindowTest() override { delete form; }

    /// The summary box, naming both reports and what was written.
    ModalScript::Step Summary(const QString& text = summary, const QString& detail = {}, const QString& more = {},
                              const QString& written = "newDiff.csv, newDiffCnt.csv")
    {
        // The box's text carries the counts, its details the warnings, and its informative text
        // the paths and written files. The paths are fixed to old.BOM and new.BOM, so a test that
        // chooses other reports has to build its own box.
        return MessageBox(text, QMessageBox::NoIcon, nullptr, detail,
                          "Old: " + ToQt(dir / "old.BOM") + "\nNew: " + ToQt(dir / "new.BOM") + more +
                              "\nWritten: " + written);
    }
    /// The file's bytes with the date-time line of a comparison (its fourth) masked.
    std::string Undated(const std::string& name) const
    {
        std::string text = test::ReadBytes(dir / name);
        std::size_t start = 0;
        // Each round moves start past one line feed, so after three it stands on the fourth line.
        // The file must have at least four lines: a failed find gives npos, and npos + 1 wraps to
        // 0.
        for (int line = 0; line < 3; ++line) start = text.find('\n', start) + 1;
        // Replaces up to the carriage return only, so the line ending stays part of the
        // comparison.
        return text.replace(start, text.find('\r', start) - start, "<now>");
    }
    bool Exists(const std::string& name) const { return test::Exists(dir / name); }

    test::TempDir dir;
    TFormMain* form = nullptr;
};

TEST_F(CompareWindowTest, TheFileMenuOffersItAboveTheSeparator)
{
    const QList<QAction*> actions = form->File1->actions();
    // Stops the test here on another count, as the lines below index the list.
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0], form->Open1);
    EXPECT_EQ(actions[1], form->PurchaseList1);
    EXPECT_EQ(actions[2], form->Compare1);
    EXPECT_EQ(form->Compare1->text(), "Co&mpare Reports...");
    EXPECT_EQ(actions[3], form->CodePage1);
    EXPECT_TRUE(actions[4]->isSeparator());
    EXPECT_EQ(actions[5], form->Exit1);
    // Each item's mnemonic letter is its own.
    QSet<QChar> letters;
    for (QAction* action : actions) {
        const QString text = action->text();
        const int amp = text.indexOf('&');
        // The separator has no mnemonic and is skipped. For "Co&mpare Reports..." the letter noted
        // is m, in lower case so that M and m clash.
        if (amp < 0) continue;
        EXPECT_FALSE(letters.contains(text[amp + 1].toLower())) << text.toStdString();
        letters.insert(text[amp + 1].toLower());
    }
}

TEST_F(CompareWindowTest, BothDialogsThenTheSummaryAndTheBytesOfKelvoConvert)
{
    {
        // The inner block ends the script before the results are checked; its destructor reports
        // any of the three windows that never appeared.
        ModalScript script{ChooseFile("Select Old BOM File...", dir / "old.BOM"),
                           ChooseFile("Select New BOM File...", dir / "new.BOM",
                                      [this](QFileDialog* dialog) {
                                          // The new revision is looked for beside the old one.
                                          EXPECT_EQ(dialog->directory().absolutePath(), ToQt(dir.Path()));
                                      }),
                           Summary()};
        form->Compare1->trigger();
    }
    // The status says what was found, not only that the run ended.
    EXPECT_EQ(form->Edit1->text(), "Compared: 1 added, 0 removed, 1 changed; 2 parts with another quantity");
    // The narrow line shows how the status begins, not its last words; the tip holds it all.
    EXPECT_EQ(form->Edit1->cursorPosition(), 0);
    EXPECT_EQ(form->Edit1->toolTip(), form->Edit1->text());
    // Of the two reports, the new one becomes the window's current file, and it is the one stored
    // in Kelvo.INF.
    EXPECT_EQ(form->Edit2->text(), ToQt(dir / "new.BOM"));
    EXPECT_TRUE(form->BomFileBtn->isEnabled());
    EXPECT_EQ(test::ReadBytes(dir / "Kelvo.INF"), (dir / "new.BOM") + "\r\n");
    // Both lists are read into memory now, because the command run below writes files of the same
    // names.
    const std::string changes = Undated("newDiff.csv");
    const std::string quantities = Undated("newDiffCnt.csv");
    // R1 and C1 keep their parts and get no row. R3 has no old part, so that field is empty.
    EXPECT_EQ(changes, "Comparison\r\nOld," + (dir / "old.BOM") + ",AMP REV1\r\nNew," + (dir / "new.BOM") +
                           ",AMP REV2\r\n<now>\r\n\r\n"
                           "Reference,Change,Old part,New part\r\n"
                                       "R2,changed,10k,22k\r\n"
                                       "R3,added,,22k\r\n");
    // 10k goes from 2 to 1, a difference of -1, with R2 removed. 22k goes from 0 to 2 with R2 and
    // R3 added, quoted because the field contains the delimiter.
    EXPECT_EQ(quantities, "Comparison\r\nOld," + (dir / "old.BOM") + ",AMP REV1\r\nNew," + (dir / "new.BOM") +
                              ",AMP REV2\r\n<now>\r\n\r\n"
                              "Part,Old qty,New qty,Difference,Added,Removed\r\n"
                              "10k,2,1,-1,,R2\r\n"
                              "22k,0,2,2,\"R2,R3\",\r\n");

    const test::ProcessResult convert =
        test::RunProcess(KELVO_CONVERT, {"--compare", dir / "old.BOM", dir / "new.BOM"}, dir.Path());
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    // The command prints the same counts as the box, on its error stream.
    EXPECT_EQ(convert.err, std::string(summary) + "\n");
    EXPECT_EQ(Undated("newDiff.csv"), changes);
    EXPECT_EQ(Undated("newDiffCnt.csv"), quantities);
}

TEST_F(CompareWindowTest, TheWindowsDelimiterAndTheWorkbookWhenSendToExcelIsTicked)
{
    // Must be in place before the comparison runs, or the workbook would go to the desktop's own
    // program.
    OpenedWorkbooks desktop;
    form->DelimiterTab->click();
    form->CheckToExcel->click();
    {
        ModalScript script{ChooseFile("Select Old BOM File...", dir / "old.BOM"),
                           ChooseFile("Select New BOM File...", dir / "new.BOM"),
                           Summary(summary, {}, {}, "newDiff.txt, newDiffCnt.txt, newDiff.xlsx")};
        form->Compare1->trigger();
    }
    EXPECT_TRUE(Exists("newDiff.txt"));
    EXPECT_TRUE(Exists("newDiffCnt.txt"));
    EXPECT_FALSE(Exists("newDiff.csv"));
    // An .xlsx file is a zip archive, and those begin with the letters PK.
    EXPECT_EQ(test::ReadBytes(dir / "newDiff.xlsx").substr(0, 2), "PK");
    // The list holds exactly one URL, so the two text lists were not opened along with the
    // workbook.
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(ToQt(dir / "newDiff.xlsx"))});
}

TEST_F(CompareWindowTest, CancelEitherDialogAndNothingIsWritten)
{
    // The first round cancels the old report's dialog. The second chooses an old report and
    // cancels the next one.
    for (const bool second : {false, true}) {
        std::vector<ModalScript::Step> steps;
        if (second) steps.push_back(ChooseFile("Select Old BOM File...", dir / "old.BOM"));
        steps.push_back([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        {
            ModalScript script(steps);
            form->Compare1->trigger();
        }
        EXPECT_FALSE(Exists("newDiff.csv"));
        EXPECT_FALSE(Exists("oldDiff.csv"));
        // An old report chosen on its own is not remembered: the file appears only after a
        // comparison goes ahead.
        EXPECT_FALSE(Exists("Kelvo.INF"));
        // The status is still the starting text, also in the second round, which uses the same
        // window.
        EXPECT_EQ(form->Edit1->text(), "Select BOM file...");
    }
}

TEST_F(CompareWindowTest, FailuresAndWarningsInBoxesThatNameTheFile)
{
    // A new report that is not there: its box, and no summary.
    {
        // The open dialog accepts a name that does not exist, so the failure shows up only when
        // the report is read. The error box is then the last window; a summary after it would fail
        // the script as unexpected.
        ModalScript script{ChooseFile("Select Old BOM File...", dir / "old.BOM"),
                           ChooseFile("Select New BOM File...", dir / "gone.BOM"),
                           MessageBox("File Error...", QMessageBox::Critical, nullptr,
                                      ToQt(dir / "gone.BOM") + "\n" + ToQt(dir / "gone.BOM") +
                                          ": No such file or directory",
                                      "gone.BOM could not be read: No such file or directory")};
        form->Compare1->trigger();
    }
    // The lists are named after the new report, so gone.BOM would have given goneDiff.csv.
    EXPECT_FALSE(Exists("goneDiff.csv"));
    // Nothing was compared: the status never says it is done.
    EXPECT_EQ(form->Edit1->text(), "Not compared: File Error...");

    // A reference stated twice: the summary box says so, the warning in its details.
    test::WriteBytes(dir / "new.BOM", std::string(newReport) + "4\t1\tR3\t1k\r\n");
    {
        // The added item 4 puts R3 on 1k as well. R3 still counts as one added reference, but 1k
        // goes from 0 to 1, which makes three parts with another quantity: 10k, 22k and 1k.
        ModalScript script{ChooseFile("Select Old BOM File...", dir / "old.BOM"),
                           ChooseFile("Select New BOM File...", dir / "new.BOM"),
                           Summary("1 added, 0 removed, 1 changed; 3 parts with another quantity",
                                   "new.BOM: warning: reference R3 of item 4 is listed in item 3 too",
                                   "\n1 warning in the details")};
        form->Compare1->trigger();
    }
    // A warning does not stop the run, and the lists are written all the same.
    EXPECT_TRUE(Exists("newDiffCnt.csv"));
}

}  // namespace
}  // namespace kelvo

#include "compare_test.moc"

namespace kelvo {
namespace {

// A report chosen as both revisions: the box says so first, not only in its details.
TEST_F(CompareWindowTest, AReportComparedWithItselfIsSaidFirst)
{
    {
        // The fixture's summary step names old.BOM, so this box is spelled out with the one path
        // in both places.
        const QString same = ToQt(dir / "new.BOM");
        ModalScript script{ChooseFile("Select Old BOM File...", dir / "new.BOM"),
                           ChooseFile("Select New BOM File...", dir / "new.BOM"),
                           MessageBox("new.BOM and new.BOM are the same report.\n0 added, 0 removed, 0 changed; 0 "
                                      "parts with another quantity: no differences",
                                      QMessageBox::NoIcon, nullptr,
                                      "warning: " + same + " and " + same + " are the same report",
                                      "Old: " + same + "\nNew: " + same +
                                          "\n1 warning in the details\nWritten: newDiff.csv, newDiffCnt.csv")};
        // The comparison still runs to its end: the counts are all 0 and both lists are written.
        form->Compare1->trigger();
    }
}

}  // namespace
}  // namespace kelvo
