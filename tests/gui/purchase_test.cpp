// File / Purchase List...: the dialog driven through its real widgets, writing the same
// bytes as kelvo-convert.

#include "KelvoMain.h"
#include "application.h"
#include "guitest.h"
#include "purchasedialog.h"
#include "testfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScreen>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace kelvo {
namespace {

using test::MessageBox;
using test::ModalScript;

const char* const ampReport = "AMP\r\nItem\tQuantity\tReference\tPart\r\n1\t3\tR1,R2\t10k\r\n2\t1\tC1\t1u DNP\r\n";
const char* const psuReport = "PSU\r\nItem\tQuantity\tReference\tPart\r\n1\t1\tR1\t10k\r\n2\t2\t\tscrew\r\n";

using test::TypeFile;

/// The lines of a box's text: the first ones, then one that counts the rest.
QString FirstLines(const QStringList& lines, int shown)
{
    return QStringList(lines.mid(0, shown)).join('\n') + "\n... and " + QString::number(lines.size() - shown) +
           " more lines, all under Show Details...";
}

/// A check that the box in front, OK button included, fits on the screen.
void ExpectOnTheScreen()
{
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(box->frameGeometry().height(), screen.height());
    EXPECT_LE(box->frameGeometry().width(), screen.width());
}

/// The list's bytes with the date-time line (the last line of the header block) masked.
std::string MaskedDate(const std::string& list)
{
    const std::size_t end = list.find("\r\n\r\n");
    const std::size_t start = list.rfind("\r\n", end - 1) + 2;
    return list.substr(0, start) + "<now>" + list.substr(end);
}

class PurchaseDialogTest : public testing::Test {
protected:
    PurchaseDialogTest()
    {
        Application->ExeName = dir / "kelvo";
        form = new TFormMain;
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    ~PurchaseDialogTest() override { delete form; }

    TFormPurchase* Open()
    {
        form->PurchaseList1->trigger();
        auto* dialog = form->findChild<TFormPurchase*>();
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog != nullptr && QTest::qWaitForWindowExposed(dialog));
        return dialog;
    }
    static void SetBoards(TFormPurchase* dialog, int row, int boards)
    {
        auto* spin = static_cast<QSpinBox*>(dialog->Reports->cellWidget(row, 1));
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(boards));
        EXPECT_EQ(spin->value(), boards);
    }

    test::TempDir dir;
    TFormMain* form = nullptr;
};

TEST_F(PurchaseDialogTest, TheFileMenuOpensItAboveTheSeparator)
{
    const QList<QAction*> actions = form->File1->actions();
    ASSERT_GE(actions.size(), 5);
    EXPECT_EQ(actions[0], form->Open1);
    EXPECT_EQ(actions[1]->text(), "&Purchase List...");
    EXPECT_TRUE(actions[4]->isSeparator());  // after Compare Reports... and Code Page...
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), form);  // transient for the main window
    EXPECT_TRUE(dialog->windowFlags() & Qt::CustomizeWindowHint);  // the buttons as given, no minimise
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog->windowTitle(), "Purchase List");
    EXPECT_FALSE(dialog->WriteBtn->isEnabled());
}

TEST_F(PurchaseDialogTest, AddSetBoardsAndWriteGiveTheBytesOfKelvoConvert)
{
    test::WriteBytes(dir / "amp.BOM", ampReport);
    test::WriteBytes(dir / "psu.BOM", psuReport);
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    {
        ModalScript script{TypeFile("Add BOM Files...", dir / "amp.BOM")};
        QTest::mouseClick(dialog->AddBtn, Qt::LeftButton);
    }
    // The second report comes by a drop on the table.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(ToQt(dir / "psu.BOM")), QUrl::fromLocalFile(ToQt(dir.Path()))});
    const QPoint at = dialog->Reports->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog->Reports->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    {
        ModalScript script{MessageBox(ToQt("A folder is no report: drop the BOM files themselves. Not added:\n" + dir.Path()))};
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog->Reports->viewport(), &drop);
    }
    ASSERT_EQ(dialog->Reports->rowCount(), 2);  // the folder is no report
    EXPECT_EQ(dialog->Reports->item(1, 0)->text(), ToQt(dir / "psu.BOM"));

    SetBoards(dialog, 0, 3);
    SetBoards(dialog, 1, 2);
    dialog->SparesPercent->setValue(5);
    dialog->SparesExtra->setValue(1);
    {
        ModalScript script{TypeFile("Write Purchase List...", dir / "build.csv"),
                           MessageBox("warning: item 1 states quantity 3 but lists 2 references; 3 counted", QMessageBox::NoIcon,
                                      nullptr, {}, "amp.BOM")};
        QTest::mouseClick(dialog->WriteBtn, Qt::LeftButton);
        EXPECT_TRUE(test::WaitFor([dialog] { return QApplication::activeModalWidget() == dialog; }));
    }
    EXPECT_EQ(dialog->Status->text(), ToQt("Written: build.csv in " + dir.Path()));

    const test::ProcessResult cli =
        test::RunProcess(KELVO_CONVERT,
                         {"--purchase-list", dir / "cli.csv", "--spares", "5", "--spares-extra", "1", "--boards", "3",
                          dir / "amp.BOM", "--boards", "2", dir / "psu.BOM"},
                         dir.Path());
    EXPECT_EQ(cli.exitCode, 0) << cli.err;
    const std::string written = test::ReadBytes(dir / "build.csv");
    EXPECT_EQ(MaskedDate(written), MaskedDate(test::ReadBytes(dir / "cli.csv")));
    EXPECT_EQ(test::ListBody(written), "Part,amp.BOM x3,psu.BOM x2,Needed,Spares,Order,References\r\n"
                                       "10k,3,1,11,2,13,\"amp:R1,amp:R2,psu:R1\"\r\n"
                                       "screw,,2,4,2,6,\r\n"
                                       "Not fitted\r\n"
                                       "1u DNP,1,,0,0,0,amp:C1\r\n");

    // Fit all, and a report gone meanwhile: a box names it, nothing is written.
    dialog->FitAll->setChecked(true);
    test::WriteBytes(dir / "build.csv", "old");
    std::remove((dir / "psu.BOM").c_str());
    {
        ModalScript script{MessageBox("File Error...", QMessageBox::Critical, nullptr,
                                      ToQt(dir / "psu.BOM" + "\n" + dir / "psu.BOM" + ": No such file or directory"),
                                      "psu.BOM could not be read: No such file or directory")};
        dialog->WriteTo(dir / "build.csv", false);
    }
    EXPECT_EQ(test::ReadBytes(dir / "build.csv"), "old");
    EXPECT_EQ(dialog->Status->text(), "Not written");

    dialog->Reports->selectRow(1);
    QTest::mouseClick(dialog->RemoveBtn, Qt::LeftButton);
    ASSERT_EQ(dialog->Reports->rowCount(), 1);
    {
        ModalScript script{MessageBox("warning: item 1 states quantity 3 but lists 2 references; 3 counted", QMessageBox::NoIcon,
                                      nullptr, {}, "amp.BOM")};
        dialog->WriteTo(dir / "build.txt", false);
    }
    EXPECT_EQ(test::ListBody(test::ReadBytes(dir / "build.txt")),
              "Part\tamp.BOM x3\tNeeded\tSpares\tOrder\tReferences\r\n"
              "10k\t3\t9\t2\t11\tR1,R2\r\n"
              "1u DNP\t1\t3\t2\t5\tC1\r\n");
}

TEST_F(PurchaseDialogTest, ABoxOfThousandsOfWarningsFitsOnTheScreenWithAllInTheDetails)
{
    // Each item states 3 but lists 2 references: a warning for each.
    std::string report = "BIG\r\nItem\tQuantity\tReference\tPart\r\n";
    QStringList warnings;
    for (int item = 1; item <= 3000; ++item) {
        report += std::to_string(item) + "\t3\tR" + std::to_string(2 * item - 1) + ",R" + std::to_string(2 * item) +
                  "\t10k\r\n";
        warnings << "warning: item " + QString::number(item) + " states quantity 3 but lists 2 references; 3 counted";
    }
    test::WriteBytes(dir / "big.BOM", report);
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->AddReports({dir / "big.BOM"});
    {
        ModalScript script{MessageBox(FirstLines(warnings, 11), QMessageBox::NoIcon, ExpectOnTheScreen,
                                      warnings.join('\n'), "big.BOM")};
        dialog->WriteTo(dir / "build.csv", false);
    }
    EXPECT_EQ(dialog->Status->text(), ToQt("Written: build.csv in " + dir.Path()));
}

TEST_F(PurchaseDialogTest, TheReportsNotAddedOverTheLimitFitOnTheScreen)
{
    std::vector<std::string> paths;
    QStringList lines{"A purchase list takes at most 100 reports; not added:"};
    for (int n = 1; n <= 200; ++n) {
        paths.push_back("r" + std::to_string(n) + ".BOM");
        if (n > 100) lines << ToQt(paths.back());
    }
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    {
        ModalScript script{
            MessageBox(FirstLines(lines, 11), QMessageBox::NoIcon, ExpectOnTheScreen, lines.join('\n'))};
        dialog->AddReports(paths);
    }
    EXPECT_EQ(dialog->Reports->rowCount(), 100);
    // A few more than the limit stay in the box as they are.
    {
        ModalScript script{MessageBox("A purchase list takes at most 100 reports; not added:\nr1.BOM\nr2.BOM")};
        dialog->AddReports({"r1.BOM", "r2.BOM"});
    }
}

// The percent is taken in hundredths as typed: 2.55 % of 10,000 parts is 255 spares, where
// a double's 254.99999... cut short would give 254.
TEST_F(PurchaseDialogTest, TheSparesPercentIsTakenAsTyped)
{
    test::WriteBytes(dir / "screws.BOM", "SCREWS\r\n1\t10000\t\tscrew\r\n");
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->AddReports({dir / "screws.BOM"});
    const struct {
        const char* typed;
        const char* line;
    } cases[] = {
        {"2.55", "screw,10000,10000,255,10255,\r\n"},
        {"0.07", "screw,10000,10000,7,10007,\r\n"},
        {"4.1", "screw,10000,10000,410,10410,\r\n"},
        {"1000", "screw,10000,10000,100000,110000,\r\n"},
    };
    for (const auto& c : cases) {
        dialog->SparesPercent->selectAll();
        QTest::keyClicks(dialog->SparesPercent, c.typed);
        dialog->SparesPercent->interpretText();
        {
            const ModalScript noBox(std::vector<ModalScript::Step>{});
            dialog->WriteTo(dir / "build.csv", false);
        }
        EXPECT_EQ(dialog->Status->text(), ToQt("Written: build.csv in " + dir.Path())) << c.typed;
        const std::string body = test::ListBody(test::ReadBytes(dir / "build.csv"));
        EXPECT_EQ(body.substr(body.find("\r\n") + 2), c.line) << c.typed;
    }
}

// As many reports as the dialog takes are as many as the list is written of.
TEST_F(PurchaseDialogTest, AHundredReportsAreWritten)
{
    std::vector<std::string> paths;
    for (int n = 1; n <= 100; ++n) {
        paths.push_back(dir / ("r" + std::to_string(n) + ".BOM"));
        test::WriteBytes(paths.back(), "R\r\n1\t1\tR1\t10k\r\n");
    }
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->AddReports(paths);
    ASSERT_EQ(dialog->Reports->rowCount(), 100);
    {
        const ModalScript noBox(std::vector<ModalScript::Step>{});
        dialog->WriteTo(dir / "build.csv", false);
    }
    EXPECT_EQ(dialog->Status->text(), ToQt("Written: build.csv in " + dir.Path()));
    const std::string body = test::ListBody(test::ReadBytes(dir / "build.csv"));
    const std::string row = body.substr(body.find("\r\n") + 2);
    std::string counts = "10k,";
    for (int n = 1; n <= 100; ++n) counts += "1,";
    EXPECT_EQ(row.substr(0, row.find(",\"")), counts + "100,0,100");
}

TEST_F(PurchaseDialogTest, ANameOfAnotherEndingIsRefusedAndNothingReplaced)
{
    test::WriteBytes(dir / "amp.BOM", ampReport);
    test::WriteBytes(dir / "psu.BOM", psuReport);
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->AddReports({dir / "amp.BOM"});
    EXPECT_EQ(static_cast<QSpinBox*>(dialog->Reports->cellWidget(0, 1))->minimum(), 1);  // no build of no boards
    EXPECT_EQ(static_cast<QSpinBox*>(dialog->Reports->cellWidget(0, 1))->maximum(), 1000000);  // as kelvo-convert's --boards
    {
        ModalScript script{TypeFile("Write Purchase List...", dir / "x.pdf"),
                           MessageBox("x.pdf was not written: a purchase list is a workbook (.xlsx), a comma-separated "
                                      "list (.csv) or a tab-separated list (.txt).",
                                      QMessageBox::Critical, nullptr, ToQt(dir / "x.pdf"))};
        QTest::mouseClick(dialog->WriteBtn, Qt::LeftButton);
        EXPECT_TRUE(test::WaitFor([dialog] { return QApplication::activeModalWidget() == dialog; }));
    }
    EXPECT_FALSE(test::Exists(dir / "x.pdf"));
    EXPECT_EQ(dialog->Status->text(), "Not written");
    // Another report, not in the list, chosen by a slip: left as it is.
    {
        ModalScript script{MessageBox("psu.BOM was not written: a purchase list is a workbook (.xlsx), a "
                                      "comma-separated list (.csv) or a tab-separated list (.txt).",
                                      QMessageBox::Critical, nullptr, ToQt(dir / "psu.BOM"))};
        dialog->WriteTo(dir / "psu.BOM", false);
    }
    EXPECT_EQ(test::ReadBytes(dir / "psu.BOM"), psuReport);
    // Any letter case of a list's ending is one.
    {
        ModalScript script{MessageBox("warning: item 1 states quantity 3 but lists 2 references; 3 counted", QMessageBox::NoIcon,
                                      nullptr, {}, "amp.BOM")};
        dialog->WriteTo(dir / "build.CSV", false);
    }
    EXPECT_EQ(dialog->Status->text(), ToQt("Written: build.CSV in " + dir.Path()));
}

TEST_F(PurchaseDialogTest, ANegativeQuantityIsABoxNamingTheReportTheLineAndTheQuantity)
{
    test::WriteBytes(dir / "amp.BOM", ampReport);
    test::WriteBytes(dir / "psu.BOM", "PSU\r\nItem\tQuantity\tReference\tPart\r\n\r\n\r\n1\t-14\t\t10k\r\n");
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->AddReports({dir / "amp.BOM", dir / "psu.BOM"});
    {
        ModalScript script{MessageBox("negative quantity -14", QMessageBox::Critical, nullptr,
                                      ToQt(dir / "psu.BOM" + "\nline 5: negative quantity -14"),
                                      "psu.BOM, line 5: an item states a quantity below 0, which would cancel the parts "
                                      "of other items. Nothing was written.")};
        dialog->WriteTo(dir / "build.csv", false);
    }
    EXPECT_FALSE(test::Exists(dir / "build.csv"));
    EXPECT_EQ(dialog->Status->text(), "Not written");
}

// A total past 64 bits is the list's own failure: the box names the list, not a report.
TEST_F(PurchaseDialogTest, AnOverflowingTotalIsABoxNamingTheList)
{
    std::string screws = "BIG\r\n";
    for (int i = 1; i <= 9000; ++i) screws += std::to_string(i) + "\t2147483647\t\tscrew\r\n";
    test::WriteBytes(dir / "psu.BOM", screws);
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->AddReports({dir / "psu.BOM"});
    static_cast<QSpinBox*>(dialog->Reports->cellWidget(0, 1))->setValue(1000000);
    {
        ModalScript script{MessageBox("parts count overflow", QMessageBox::Critical, nullptr,
                                      ToQt(dir / "build.csv" + "\nthe quantities of part \"screw\" pass 9223372036854775807"),
                                      "build.csv was not written: the quantities of part \"screw\" pass "
                                      "9223372036854775807.")};
        dialog->WriteTo(dir / "build.csv", false);
    }
    EXPECT_FALSE(test::Exists(dir / "build.csv"));
    EXPECT_EQ(dialog->Status->text(), "Not written");
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// As a user without a mouse works the dialog: a board count entered from the keyboard is
// replaced by what is typed, Delete removes the selected reports, and Tab leaves the table.
TEST_F(PurchaseDialogTest, TheKeyboardEntersCountsRemovesReportsAndLeavesTheTable)
{
    test::WriteBytes(dir / "amp.BOM", ampReport);
    test::WriteBytes(dir / "psu.BOM", psuReport);
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->AddReports({dir / "amp.BOM", dir / "psu.BOM"});
    auto* boards = static_cast<QSpinBox*>(dialog->Reports->cellWidget(1, 1));
    boards->setFocus(Qt::OtherFocusReason);  // as the table moves into its cell
    QTest::qWait(20);
    QTest::keyClicks(boards, "5");
    EXPECT_EQ(boards->value(), 5) << "typed over the old count, not before it";

    std::vector<QWidget*> reached;
    dialog->Reports->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    EXPECT_NE(std::find(reached.begin(), reached.end(), dialog->WriteBtn), reached.end()) << "Tab reaches Write...";

    // A number typed on a selected row is its new board count.
    dialog->Reports->selectRow(0);
    dialog->Reports->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog->Reports, Qt::Key_7);
    QTest::qWait(20);
    auto* first = static_cast<QSpinBox*>(dialog->Reports->cellWidget(0, 1));
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
    EXPECT_EQ(first->value(), 72);

    dialog->Reports->selectRow(0);
    dialog->Reports->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog->Reports, Qt::Key_Delete);
    ASSERT_EQ(dialog->Reports->rowCount(), 1);
    EXPECT_EQ(dialog->Reports->item(0, 0)->text(), ToQt(dir / "psu.BOM"));
}

// Tab goes through the settings in the order they are shown, top to bottom, then to the
// buttons below them.
TEST_F(PurchaseDialogTest, TabTakesTheSettingsInTheOrderShown)
{
    test::WriteBytes(dir / "amp.BOM", ampReport);
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->AddReports({dir / "amp.BOM"});
    dialog->SparesPercent->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> reached;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    const std::vector<QWidget*> shown{dialog->SparesExtra, dialog->PartNumber, dialog->FitAll,
                                      dialog->Plain,       dialog->WriteBtn,   dialog->CloseBtn};
    EXPECT_EQ(reached, shown);
}

// The dialog is modal to the window: while it is open no conversion or comparison starts,
// and after one of its boxes the keyboard is its own again.
TEST_F(PurchaseDialogTest, ItIsModalToTheWindow)
{
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// Enter in a number box ends the edit: no file dialog opens over it, the number stays.
TEST_F(PurchaseDialogTest, EnterInACountEndsTheEditAndOpensNothing)
{
    test::WriteBytes(dir / "amp.BOM", ampReport);
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->AddReports({dir / "amp.BOM"});
    auto* boards = static_cast<QSpinBox*>(dialog->Reports->cellWidget(0, 1));
    {
        ModalScript nothing{};
        boards->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(boards, "4");
        QTest::keyClick(boards, Qt::Key_Return);
        dialog->SparesExtra->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(dialog->SparesExtra, "2");
        QTest::keyClick(dialog->SparesExtra, Qt::Key_Enter);
        QTest::qWait(100);
    }
    EXPECT_EQ(boards->value(), 4);
    EXPECT_EQ(dialog->SparesExtra->value(), 2);
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

const char* const mpnAmp = "AMP\r\nItem\tQuantity\tReference\tPart\tMPN\tNote\r\n"
                           "1\t2\tC1,C2\t100nF\tGRM188R71H104KA93D\t\r\n"
                           "2\t1\tC3\t100nF DNP\tGRM188R71H104KA93D\tX7R\r\n";
const char* const mpnPsu = "PSU\r\nItem\tQuantity\tReference\tPart\tmpn\r\n1\t1\tC9\t0.1uF\tGRM188R71H104KA93D\r\n";

// Each report is read as it is added: its parts, or why it cannot be read, and a report
// added twice is marked at once, by whatever name.
TEST_F(PurchaseDialogTest, EachReportIsReadWhenAdded)
{
    test::WriteBytes(dir / "amp.BOM", ampReport);
    test::WriteBytes(dir / "bad.BOM", "T\r\n1\tx\tR1\t10k\r\n");
    test::WriteBytes(dir / "minus.BOM", "M\r\nItem\tQuantity\tReference\tPart\r\n1\t-2\t\tscrew\r\n");
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->AddReports({dir / "amp.BOM", dir / "gone.BOM", dir / "bad.BOM", dir / "minus.BOM", dir.Path() + "/./amp.BOM"});
    ASSERT_EQ(dialog->Reports->rowCount(), 5);
    const auto parts = [&](int row) { return dialog->Reports->item(row, 2)->text(); };
    EXPECT_EQ(parts(0), "4 parts");
    EXPECT_EQ(parts(1), "not readable: No such file or directory");
    EXPECT_EQ(parts(2), "not readable: 'x' is not a valid integer value");
    EXPECT_EQ(parts(3), "not readable: negative quantity -2");
    EXPECT_EQ(parts(4), "the same report as row 1: counted again");
    EXPECT_FALSE(dialog->Reports->item(1, 2)->icon().isNull());
    EXPECT_TRUE(dialog->Reports->item(0, 2)->icon().isNull());

    // Once the first is removed, the other is the report alone.
    dialog->Reports->selectRow(0);
    QTest::mouseClick(dialog->RemoveBtn, Qt::LeftButton);
    ASSERT_EQ(dialog->Reports->rowCount(), 4);
    EXPECT_EQ(parts(3), "4 parts");
}

// The part number column is one of the reports' extra columns; with it and the plain order
// file the dialog writes what kelvo-convert writes. The status names the folder until the
// reports or the settings change, and Write... opens where the last list went.
TEST_F(PurchaseDialogTest, PartNumberAndPlainOrderFileAsKelvoConvertWritesThem)
{
    test::WriteBytes(dir / "amp.BOM", mpnAmp);
    test::WriteBytes(dir / "psu.BOM", mpnPsu);
    const test::TempDir out;
    TFormPurchase* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->AddReports({dir / "amp.BOM"});
    QStringList offered;
    for (int i = 0; i < dialog->PartNumber->count(); ++i) offered << dialog->PartNumber->itemText(i);
    EXPECT_EQ(offered, QStringList({"(none)", "MPN", "Note"}));
    dialog->PartNumber->setCurrentIndex(1);
    dialog->AddReports({dir / "psu.BOM"});  // "mpn" is the same column, letter case aside
    EXPECT_EQ(dialog->PartNumber->count(), 3);
    EXPECT_EQ(dialog->PartNumber->currentText(), "MPN");
    dialog->Plain->setChecked(true);
    {
        ModalScript script{TypeFile("Write Purchase List...", out / "order.csv"),
                           MessageBox("warning: MPN GRM188R71H104KA93D: 100nF, 0.1uF\n"
                                      "warning: 1 part not fitted is left out of the order file",
                                      QMessageBox::NoIcon, nullptr, {}, "order.csv")};
        QTest::mouseClick(dialog->WriteBtn, Qt::LeftButton);
        EXPECT_TRUE(test::WaitFor([dialog] { return QApplication::activeModalWidget() == dialog; }));
    }
    EXPECT_EQ(dialog->Status->text(), ToQt("Written: order.csv in " + out.Path()));
    const test::ProcessResult cli = test::RunProcess(
        KELVO_CONVERT, {"--purchase-list", out / "cli.csv", "--plain", "--part-number", "MPN", dir / "amp.BOM", dir / "psu.BOM"},
        dir.Path());
    EXPECT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_EQ(test::ReadBytes(out / "order.csv"), test::ReadBytes(out / "cli.csv"));
    EXPECT_EQ(test::ReadBytes(out / "order.csv"), "Part,MPN,Note,mpn,amp.BOM x1,psu.BOM x1,Needed,Spares,Order,References\r\n"
                                                  "100nF,GRM188R71H104KA93D,,,2,1,3,0,3,\"amp:C1,amp:C2,psu:C9\"\r\n");

    // A change of any setting clears the status; Write... opens in the folder written to.
    dialog->FitAll->setChecked(true);
    EXPECT_EQ(dialog->Status->text(), "");
    {
        ModalScript script{TypeFile("Write Purchase List...", out / "again.csv", [&](QFileDialog* files) {
                               EXPECT_EQ(files->directory().absolutePath(), ToQt(out.Path()));
                           }),
                           MessageBox("warning: MPN GRM188R71H104KA93D: 100nF, 100nF DNP, 0.1uF", QMessageBox::NoIcon, nullptr, {},
                                      "again.csv")};
        QTest::mouseClick(dialog->WriteBtn, Qt::LeftButton);
        EXPECT_TRUE(test::WaitFor([dialog] { return QApplication::activeModalWidget() == dialog; }));
    }
    EXPECT_EQ(dialog->Status->text(), ToQt("Written: again.csv in " + out.Path()));
    static_cast<QSpinBox*>(dialog->Reports->cellWidget(0, 1))->setValue(2);
    EXPECT_EQ(dialog->Status->text(), "");
}

}  // namespace
}  // namespace kelvo
