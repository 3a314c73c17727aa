/*
 * Drives the main window as a user or desktop would, with mouse, keys, menus and drops, and checks
 * what it shows, what it writes beside a report and what it keeps in Kelvo.INF. The fixture gives
 * a test a temporary folder, points the executable name into it and shows a new form. A dialog or
 * box blocks the code that opens it, so a ModalScript holding the answers has to exist before the
 * click, key or ConvertFiles call that leads to it. Its block ends after that call, and the test
 * then looks at the window, the folder and the settings. Tests outside the fixture build their own
 * form, or call the box functions directly.
 */
#include "KelvoMain.h"
#include "boxes.h"
#include "codepagedialog.h"
#include "application.h"
#include "forms.h"
#include "guitest.h"
#include "testfiles.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScreen>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace kelvo {
namespace {

using test::MessageBox;
using test::ModalScript;

// Item 1 has quantity 2 and two references, item 2 has one of each. The list of parts thus gets
// three rows (R1, R2, C1) and the count list two (R with 2, C with 1). The column line begins with
// no number, so it is passed over as no item.
const char* const goodReport = "AMP\r\nItem\tQuantity\tReference\tPart\r\n1\t2\tR1,R2\t10k\r\n2\t1\tC1\t1u\r\n";

/// Answers the open dialog with a path typed into its file name box.
ModalScript::Step ChooseFile(const std::string& path, std::function<void(QFileDialog*)> check = nullptr)
{
    // The lambda captures by copy because it runs later, when the dialog is open and this function
    // has long returned. An empty check is skipped.
    return test::TypeFile("Select BOM File...", path, [=](QFileDialog* dialog) {
        EXPECT_EQ(dialog->nameFilters(), QStringList{"BOM file(*.BOM)"});
        if (check) check(dialog);
    });
}

ModalScript::Step CancelDialog(std::function<void(QFileDialog*)> check = nullptr)
{
    // Captured by copy for the same reason as in ChooseFile: the step outlives this call.
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // On a wrong widget the assertion leaves the step here, so nothing is pressed in a dialog
        // that was not expected. The message names the class that came instead.
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        if (check) check(dialog);
        // The button box can be found as a child because the dialog is built from Qt's widgets; a
        // native dialog would have no such child. The check has run by now, while the dialog was
        // still open.
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    };
}

// googletest builds a new fixture object for each test, so neither window state nor files carry
// over. What is process-wide, such as the environment or the current directory, does carry over,
// and a test that changes it has to put it back.
class MainWindowTest : public testing::Test {
protected:
    MainWindowTest()
    {
        // Set before the form is made, so that the form cannot look for settings in the folder of
        // the test program itself.
        Application->ExeName = dir / "kelvo";  // Kelvo.INF goes into this test's folder
        form = new TFormMain;
        form->show();
        // EXPECT and not ASSERT: the fatal form returns from the function, which googletest does
        // not allow in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // Runs before the members are destroyed, so the form goes while its folder still exists.
    ~MainWindowTest() override { delete form; }

    // Returns after the slot has ended, with its dialog, its boxes and the conversion. That is why
    // checks can follow the call without a wait.
    void ClickBomFile() { QTest::mouseClick(form->BomFileBtn, Qt::LeftButton); }
    bool Exists(const std::string& name) const { return test::Exists(dir / name); }
    // The raw bytes, so comparisons include the line end: a remembered path is the path followed
    // by "\r\n".
    std::string Settings() const { return test::ReadBytes(dir / "Kelvo.INF"); }
    // bomPath is the last report of the run, whether it was converted or not. The end state is the
    // same after a failure: the buttons are enabled and "Done !" shows.
    void ExpectIdleAfterRun(const std::string& bomPath)
    {
        EXPECT_TRUE(form->BomFileBtn->isEnabled());
        EXPECT_TRUE(form->QuitBtn->isEnabled());
        EXPECT_EQ(form->Edit1->text(), "Done !");
        EXPECT_EQ(form->Edit2->text(), ToQt(bomPath));
    }
    /// A check, for a step, that the window is busy in a run.
    std::function<void()> ExpectBusy()
    {
        // Handed to a box step, which calls it while the box is open. Capturing this is enough, as
        // the fixture outlives the scripts of its test.
        return [this] {
            EXPECT_FALSE(form->BomFileBtn->isEnabled());
            EXPECT_FALSE(form->QuitBtn->isEnabled());
            EXPECT_EQ(form->Edit1->text(), "Now Processing...");
        };
    }

    test::TempDir dir;
    TFormMain* form = nullptr;
};

// The folder holds no Kelvo.INF yet, so these are the built-in defaults and not remembered
// choices.
TEST_F(MainWindowTest, StartState)
{
    EXPECT_EQ(form->windowTitle(), "Kelvo/B");
    EXPECT_TRUE(form->CheckAllParts->isChecked());
    EXPECT_TRUE(form->CheckPartsCount->isChecked());
    EXPECT_TRUE(form->DelimiterComma->isChecked());
    EXPECT_FALSE(form->DelimiterTab->isChecked());
    // The string that separates the columns has to agree with the checked button from the start,
    // before any click could set it.
    EXPECT_EQ(form->DelimStr, ",");
    EXPECT_EQ(form->Edit1->text(), "Select BOM file...");
    EXPECT_EQ(form->Edit2->text(), "");
    EXPECT_TRUE(form->CheckToExcel->isEnabled());
    EXPECT_FALSE(form->CheckToExcel->isChecked());
    EXPECT_TRUE(form->BomFileBtn->isEnabled());
    EXPECT_TRUE(form->QuitBtn->isEnabled());
    EXPECT_NE(form->BomFile, nullptr);

    // Fixed size, system menu and close box only.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    // frameGeometry includes the window frame, so 280 by 260 is the outer size. Where there is no
    // frame, it is the client's size too.
    EXPECT_EQ(form->frameGeometry().size(), QSize(280, 260));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);

    // Every control inside the client area, none clipped.
    const QRect client = form->centralWidget()->rect();
    // geometry() is given in the parent's coordinates, so the comparison with the client area
    // makes sense just for direct children of the central widget. The list spells out its element
    // type because the pointers have different types.
    for (QWidget* control : std::initializer_list<QWidget*>{form->QuitBtn, form->GroupBox1, form->Delimiter,
                                                            form->BomFileBtn, form->Edit1, form->Edit2,
                                                            form->CheckToExcel}) {
        EXPECT_TRUE(client.contains(control->geometry())) << control->objectName().toStdString();
    }
    EXPECT_EQ(form->BomFileBtn->geometry(), QRect(28, 176, 75, 25));

    // Each menu becomes one string, its title followed by its items, with "-" for a separator,
    // which has no text. One comparison then covers texts, order and mnemonics.
    QStringList menus;
    for (QAction* menu : form->MainMenu1->actions()) {
        QStringList items;
        for (QAction* item : menu->menu()->actions()) items << (item->isSeparator() ? "-" : item->text());
        menus << menu->text() + ": " + items.join(", ");
    }
    EXPECT_EQ(menus, (QStringList{"&File: &Open, &Purchase List..., Co&mpare Reports..., &Code Page..., -, &Quit",
                              "&Help: &About Kelvo"}));
}

TEST_F(MainWindowTest, TabOrder)
{
    QStringList order;
    // The focus chain is a ring through the window's widgets, including those that take no focus.
    // The loop notes nine stops, starting with QuitBtn, and steps over widgets with no focus
    // policy or disabled. Since QuitBtn itself takes the focus, the inner search has an end.
    QWidget* widget = form->QuitBtn;
    for (int i = 0; i < 9; ++i) {
        order << widget->objectName();
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isEnabled()) widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order.mid(0, 4), (QStringList{"QuitBtn", "CheckAllParts", "CheckPartsCount", "DelimiterTab"}));
    // indexOf gives -1 for a name that was not collected. Neither this check nor the next can pass
    // by that: the other name would have to sit at index 0, which is QuitBtn.
    EXPECT_EQ(order.indexOf("BomFileBtn"), order.indexOf("DelimiterComma") + 1);
    EXPECT_EQ(order.indexOf("Edit1") + 1, order.indexOf("Edit2"));
}

TEST_F(MainWindowTest, KeyboardReachesEverything)
{
    form->activateWindow();
    // Shortcuts and focusWidget() depend on an active window; without one, focusWidget() is null
    // and the checks below would say nothing about the form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // The focus is visible from the start.
    EXPECT_TRUE(form->testAttribute(Qt::WA_KeyboardFocusChange));
    EXPECT_NE(QApplication::focusWidget(), nullptr);

    // Tabbing into the delimiters lands on the checked one.
    form->CheckPartsCount->setFocus(Qt::TabFocusReason);
    // The chain in TabOrder has DelimiterTab next, but for an exclusive group Qt moves the focus
    // to the checked button. With the default comma that is DelimiterComma.
    QTest::keyClick(form->CheckPartsCount, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->DelimiterComma);
    QTest::keyClick(form->DelimiterComma, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->BomFileBtn);
    // Checking the other button moves the entry point of the group, here seen from the far side
    // with Shift+Tab.
    form->DelimiterTab->click();
    QTest::keyClick(form->BomFileBtn, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form->DelimiterTab);

    // Ctrl+O opens the dialog, and so does Enter on the focused "Bom File".
    {
        // The dialog runs its own event loop inside keyClick, so the script that cancels it has to
        // be set up first. The block ends its life before the next one starts.
        ModalScript script{CancelDialog()};
        QTest::keyClick(form, Qt::Key_O, Qt::ControlModifier);
    }
    form->BomFileBtn->setFocus(Qt::TabFocusReason);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        ModalScript script{CancelDialog()};
        QTest::keyClick(form->BomFileBtn, key);
        // The next key must reach the button, and an open modal dialog would keep it away.
        EXPECT_TRUE(test::WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    }

    // Ctrl+Q ends the program.
    form->activateWindow();
    // The dialogs above may have taken the activation, and Ctrl+Q is a shortcut of the active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form, Qt::Key_Q, Qt::ControlModifier);
    // Hidden and not deleted: the fixture still owns the form and deletes it afterwards.
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowTest, EveryControlsTextFits)
{
    // sizeHint covers the indicator, the gap and the text, so a hint wider than the control means
    // that the text is cut.
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{
             form->CheckAllParts, form->CheckPartsCount, form->DelimiterTab, form->DelimiterComma, form->CheckToExcel}) {
        EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
    }
    for (QPushButton* button : {form->BomFileBtn, form->QuitBtn}) {
        // Measured by the text alone plus 8 pixels. BomFileBtn is 75 wide, for example, so its
        // text may take up to 67.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width());
    }
    for (QGroupBox* group : {form->GroupBox1, form->Delimiter}) {
        EXPECT_LE(group->fontMetrics().horizontalAdvance(group->title()) + 16, group->width());
    }
}

/// The largest difference, summed over red, green and blue, between the colour and any pixel.
int MostContrast(const QImage& image, const QColor& colour)
{
    // Starting at 0 makes an empty image count as no contrast, which fails the callers' lower
    // bounds. The range ends at 3 * 255 = 765. A pixel of (235, 235, 235) against (30, 30, 30)
    // gives 3 * 205 = 615.
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            most = std::max(most, std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                                      std::abs(pixel.blue() - colour.blue()));
        }
    }
    return most;
}

// Not a fixture test, because the palette has to be set before the form is built and the fixture
// builds its form first.
TEST(MainWindowTheme, TheMenusSeparatorAndTheChosenDelimiterShowUnderADarkPalette)
{
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::Button, QColor(55, 55, 55));
    // Mid lies close to Window on purpose: a separator drawn in Mid would differ by 5 in each
    // channel, 15 in sum, and fail the bound of 150 below.
    dark.setColor(QPalette::Mid, QColor(40, 40, 40));
    QApplication::setPalette(dark);
    // The palette belongs to the whole application, so it is put back on every way out, including
    // a failed ASSERT. The form is declared later and is therefore destroyed before the old
    // palette returns.
    struct Restore {
        QPalette light;
        ~Restore() { QApplication::setPalette(light); }
    } restore{light};

    TFormMain form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QColor window = dark.color(QPalette::Window);
    // The dot of the chosen delimiter stands out from the well around it.
    const QImage comma = form.DelimiterComma->grab(QRect(0, 0, 16, form.DelimiterComma->height())).toImage();
    // Just the left 16 pixels were grabbed, so that the dot is judged and not the light text of
    // the label. Light text colour on Base reaches 615, while the Button colour would reach 75.
    EXPECT_GE(MostContrast(comma, dark.color(QPalette::Base)), 300);

    // The separator between Code Page... and Quit is a line that shows.
    QMenu* file = form.File1;
    // popup returns at once, unlike exec, so the test goes on with the menu open. The actions'
    // geometry is read after it shows, when the menu is laid out.
    file->popup(form.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    const QRect code = file->actionGeometry(form.CodePage1);
    const QRect quit = file->actionGeometry(form.Exit1);
    // The strip runs from the row below Code Page... to the row above Quit, 10 pixels in from
    // either side, so no item text is in it. QRect::bottom() is the last row inside the rectangle,
    // hence the -1: with a bottom of 99 and a top of 107, rows 100 to 106 make a height of 7.
    const QImage between = file->grab(QRect(code.left() + 10, code.bottom() + 1, code.width() - 20,
                                            quit.top() - code.bottom() - 1)).toImage();
    EXPECT_GE(MostContrast(between, window), 150) << "the separator shows";
    file->hide();
}

TEST_F(MainWindowTest, ReportsNamedOnTheCommandLineConvertInTurn)
{
    test::WriteBytes(dir / "a.BOM", goodReport);
    test::WriteBytes(dir / "b.BOM", goodReport);
    {
        // The box names the report that failed, among several.
        const QString missing = ToQt(dir / "missing.BOM");
        // The arguments of MessageBox are the text, the icon, a check to run while the box is
        // open, the detail and the informative text. One box is scripted for three reports: the
        // failure in the middle neither ends the run nor touches its neighbours.
        ModalScript script{MessageBox("File Error...", QMessageBox::Critical, ExpectBusy(),
                                      missing + "\n" + missing + ": No such file or directory",
                                      "missing.BOM could not be read: No such file or directory")};
        form->ConvertFiles({dir / "a.BOM", dir / "missing.BOM", dir / "b.BOM"});
    }
    EXPECT_TRUE(Exists("aAll.csv") && Exists("aCnt.csv"));
    EXPECT_TRUE(Exists("bAll.csv") && Exists("bCnt.csv"));
    ExpectIdleAfterRun(dir / "b.BOM");
    // Kelvo.INF holds one path, that of the last report converted.
    EXPECT_EQ(Settings(), (dir / "b.BOM") + "\r\n");
}

/// Sends the window what a desktop sends when files are dragged onto it and dropped;
/// whether the drag was accepted.
bool DropOnto(QWidget* window, const QList<QUrl>& urls)
{
    // The data lives on this stack. Both events are delivered before sendEvent returns, but the
    // conversion may come later, as the callers wait for its files, so the window has to take the
    // paths out of the data during the drop.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    // A refused drag gets no drop, as on a desktop, and counts as not accepted.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

TEST_F(MainWindowTest, DroppedReportsConvertInTurn)
{
    test::WriteBytes(dir / "a.BOM", goodReport);
    test::WriteBytes(dir / "b.BOM", goodReport);
    // With the tab chosen, the lists end in .txt and not .csv, which also tells them from the
    // lists of a default run.
    form->DelimiterTab->click();
    EXPECT_TRUE(DropOnto(form, {QUrl::fromLocalFile(ToQt(dir / "a.BOM"))}));
    EXPECT_TRUE(test::WaitFor([this] { return Exists("aCnt.txt"); }));
    EXPECT_TRUE(DropOnto(form, {QUrl::fromLocalFile(ToQt(dir / "b.BOM")), QUrl::fromLocalFile(ToQt(dir / "a.BOM"))}));
    // Kelvo.INF names a.BOM after the first drop already, so its content alone would not show that
    // the second drop was handled. bCnt.txt shows that its first report was.
    EXPECT_TRUE(test::WaitFor([this] { return Exists("bCnt.txt") && Settings() == (dir / "a.BOM") + "\r\n"; }));
    ExpectIdleAfterRun(dir / "a.BOM");
}

/// A folder holding one of each thing that can be dropped but is no report.
class DropTest : public MainWindowTest {
protected:
    // The names end in .BOM, so a look at the name cannot tell these apart. The link resolves to a
    // regular file; the broken one points to a name that is not there. Opening a FIFO for reading
    // blocks until a writer comes, so the kind has to be known before anything is opened.
    DropTest()
    {
        test::WriteBytes(dir / "a.BOM", goodReport);
        mkdir((dir / "folder.BOM").c_str(), 0700);
        mkfifo((dir / "fifo.BOM").c_str(), 0600);
        symlink("a.BOM", (dir / "link.BOM").c_str());
        symlink("missing.BOM", (dir / "broken.BOM").c_str());
    }
    // A name with a leading slash, such as /dev/null, stays as it is; others are taken inside the
    // test's folder.
    QUrl Local(const std::string& name) const { return QUrl::fromLocalFile(ToQt(name[0] == '/' ? name : dir / name)); }
};

TEST_F(DropTest, NothingButOtherThingsIsRefusedWhileDragging)
{
    for (const QUrl& url : {Local("folder.BOM"), Local("fifo.BOM"), Local("/dev/null"), Local("broken.BOM"),
                            Local("missing.BOM"), QUrl("https://example.org/c.BOM")}) {
        EXPECT_FALSE(DropOnto(form, {url})) << url.toString().toStdString();
    }
    // Several unfit things together are refused like one, and so is a drop that carries no URL.
    EXPECT_FALSE(DropOnto(form, {Local("folder.BOM"), Local("fifo.BOM"), QUrl("https://example.org/c.BOM")}));
    EXPECT_FALSE(DropOnto(form, {}));
    // An accepted drop would be converted from the event loop, so the loop gets time to run before
    // the checks that nothing happened.
    QTest::qWait(50);
    EXPECT_EQ(form->Edit1->text(), "Select BOM file...");
    EXPECT_FALSE(Exists("Kelvo.INF"));
}

TEST_F(DropTest, ReportsAmongOtherThingsConvertThenOneBoxNamesTheRest)
{
    bool named = false;
    {
        // The box names the refused things in the order they were dropped, leaving out a.BOM and
        // link.BOM, which stood among them. Local files show as paths, the web address as it is.
        ModalScript script{MessageBox("Not converted, not a file:\n" + ToQt(dir / "folder.BOM") + "\n" +
                                          ToQt(dir / "fifo.BOM") + "\nhttps://example.org/c.BOM\n" +
                                          ToQt(dir / "broken.BOM") + "\n/dev/null",
                                      QMessageBox::Critical, [&] {
                                          // Run while the box is open: both reports are converted
                                          // by then and the window is idle again, unlike the boxes
                                          // that come in the middle of a run.
                                          EXPECT_TRUE(Exists("aAll.csv") && Exists("linkCnt.csv"));
                                          ExpectIdleAfterRun(dir / "link.BOM");
                                          named = true;
                                      })};
        EXPECT_TRUE(DropOnto(form, {Local("folder.BOM"), Local("a.BOM"), Local("fifo.BOM"),
                                    QUrl("https://example.org/c.BOM"), Local("broken.BOM"), Local("link.BOM"),
                                    Local("/dev/null")}));
        // The drop returns before the box has come and gone. Waiting for both conditions keeps the
        // script alive until its step has run and the box is closed.
        EXPECT_TRUE(test::WaitFor([&] { return named && QApplication::activeModalWidget() == nullptr; }));
    }
    EXPECT_EQ(Settings(), (dir / "link.BOM") + "\r\n");
    struct stat info {};
    // lstat looks at the link and not at its target, so this proves that link.BOM is still a link.
    // The settings, too, hold the link's own path.
    EXPECT_TRUE(lstat((dir / "link.BOM").c_str(), &info) == 0 && S_ISLNK(info.st_mode));
}

TEST_F(MainWindowTest, AReportNamedRelativeIsRememberedByItsWholePath)
{
    test::WriteBytes(dir / "y.bom", goodReport);
    const std::string started = std::filesystem::current_path();
    // The current directory belongs to the process. It is put back right after the conversion, so
    // the path remembered from "y.bom" has to hold from another directory as well.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    form->ConvertFiles({"y.bom"});
    ASSERT_EQ(chdir(started.c_str()), 0);
    EXPECT_EQ(Settings(), (dir / "y.bom") + "\r\n");
    // The lists name it by the same path as when it comes through the dialog.
    EXPECT_NE(test::ReadBytes(dir / "yAll.csv").find("\r\n" + (dir / "y.bom") + "\r\n"), std::string::npos);
    {
        ModalScript script{CancelDialog([this](QFileDialog* dialog) {
            EXPECT_EQ(dialog->directory().absolutePath(), ToQt(dir.Path()));
            EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "y.bom");
        })};
        QTest::keyClick(form, Qt::Key_O, Qt::ControlModifier);
    }

    // A report whose name holds a line feed is converted, but one line cannot hold its
    // path: the remembered one stays.
    test::WriteBytes(dir / "x\ny.BOM", goodReport);
    form->ConvertFiles({dir / "x\ny.BOM"});
    EXPECT_TRUE(Exists("x\nyAll.csv"));
    EXPECT_EQ(Settings(), (dir / "y.bom") + "\r\n");
}

TEST_F(MainWindowTest, SettingsGoToTheUsersFolderWhenTheProgramsIsReadOnly)
{
    // A folder Kelvo cannot write in, even as root: a read-only file system there.
    const std::string programs = dir / "bin";
    mkdir(programs.c_str(), 0755);
    bool mounted = false;
    // Root is not stopped by permission bits, so chmod serves the other users and root gets a
    // read-only mount. Where mounting is not permitted either, as in many containers, the test is
    // skipped.
    if (geteuid() == 0) {
        mounted = mount("kelvo-test", programs.c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
        if (!mounted) GTEST_SKIP() << "as root, a read-only folder needs a read-only mount";
    } else {
        chmod(programs.c_str(), 0555);
    }
    struct Restore {
        std::string programs;
        bool mounted;
        // Read when the object is made, which is before the variable is changed below.
        QByteArray config = qgetenv("XDG_CONFIG_HOME");
        ~Restore()
        {
            // The mount goes first, since chmod would otherwise reach the read-only file system
            // and not the folder under it. MNT_DETACH works even if something still has a file
            // open there. It all happens before the fixture removes the temporary folder.
            if (mounted) umount2(programs.c_str(), MNT_DETACH);
            chmod(programs.c_str(), 0755);
            qputenv("XDG_CONFIG_HOME", config);
        }
    } restore{programs, mounted};
    // Changed after the form was built, so the place of the settings has to be worked out when
    // they are used.
    Application->ExeName = programs + "/kelvo";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir / "config"));

    test::WriteBytes(dir / "a.BOM", goodReport);
    form->ConvertFiles({dir / "a.BOM"});
    // The test makes neither config nor config/kelvo, so saving has to create both.
    EXPECT_EQ(test::ReadBytes(dir / "config/kelvo/Kelvo.INF"), (dir / "a.BOM") + "\r\n");
    {
        // Reading falls back to the same place as writing: the dialog offers the report saved
        // there.
        ModalScript script{CancelDialog([this](QFileDialog* dialog) {
            EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "a.BOM");
        })};
        ClickBomFile();
    }
}

TEST_F(MainWindowTest, TheFrameAWindowManagerAddsLateKeepsTheOuterSize)
{
    // Offscreen there is no frame: stand in for a window manager that adds one after the
    // window was mapped, as the form sees it: a move of the client into the frame.
    QSize margins(0, 0);
    // The lambda holds margins by reference, so assigning to it below changes the frame the form
    // sees. The source is process-wide; the old one is kept to be put back.
    const FrameMarginsSource previous = SetFrameMarginsSource([&margins](const QWidget*) { return margins; });
    auto* fresh = new TFormMain;
    fresh->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(fresh));
    EXPECT_EQ(fresh->size(), QSize(280, 260)) << "no frame: the outer size is the client's";

    margins = QSize(2, 24);
    // The event says that the client now lies 1 to the right and 23 down, inside a frame 2 wide
    // and 24 high in sum. The form answers by shrinking the client to 280 - 2 = 278 by 260 - 24 =
    // 236.
    QMoveEvent framed(fresh->pos() + QPoint(1, 23), fresh->pos());
    QApplication::sendEvent(fresh, &framed);
    EXPECT_EQ(fresh->size(), QSize(278, 236));
    EXPECT_EQ(fresh->minimumSize(), fresh->maximumSize());
    const QRect screen = fresh->screen()->geometry();
    // Centred by the outer size and not the client's. On a screen of 800 by 800 the position would
    // be (260, 270).
    EXPECT_EQ(fresh->pos(), screen.topLeft() + QPoint((screen.width() - 280) / 2, (screen.height() - 260) / 2));

    // A later change of frame (another theme) refits, but leaves the window where it is.
    fresh->move(fresh->pos() + QPoint(30, 10));
    // Read back after the move, so that the later comparison uses where the window really went.
    const QPoint movedTo = fresh->pos();
    margins = QSize(4, 30);
    // The size in the event is unchanged; it just gives the form an occasion to look at the
    // margins again. The client becomes 280 - 4 = 276 by 260 - 30 = 230, and the centring is not
    // repeated.
    QResizeEvent themed(fresh->size(), fresh->size());
    QApplication::sendEvent(fresh, &themed);
    EXPECT_EQ(fresh->size(), QSize(276, 230));
    EXPECT_EQ(fresh->pos(), movedTo);

    // Put back before margins goes out of scope, as the lambda refers to it.
    SetFrameMarginsSource(previous);
    delete fresh;
}

TEST_F(MainWindowTest, NeitherListChosen)
{
    form->CheckAllParts->click();
    form->CheckPartsCount->click();
    {
        // The one step is a message box, so the refusal has to come before any file dialog. The
        // menu item below takes the same way as the button.
        ModalScript script{MessageBox("Select Output Option(s)!")};
        ClickBomFile();
    }
    {
        ModalScript script{MessageBox("Select Output Option(s)!")};
        form->Open1->trigger();
    }
    EXPECT_EQ(form->Edit1->text(), "Select BOM file...");
    EXPECT_FALSE(Exists("Kelvo.INF"));
}

TEST_F(MainWindowTest, CancelChangesNothing)
{
    {
        ModalScript script{CancelDialog([](QFileDialog* dialog) {
            // With no settings file there is no report to offer, so the name box starts empty.
            EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "");
        })};
        ClickBomFile();
    }
    EXPECT_EQ(form->Edit1->text(), "Select BOM file...");
    EXPECT_EQ(form->Edit2->text(), "");
    EXPECT_TRUE(form->BomFileBtn->isEnabled());
    EXPECT_TRUE(form->QuitBtn->isEnabled());
    EXPECT_FALSE(Exists("Kelvo.INF"));
}

TEST_F(MainWindowTest, WholeRunThenTheNextDialogOffersTheSameBom)
{
    test::WriteBytes(dir / "amp.BOM", goodReport);
    {
        ModalScript script{ChooseFile(dir / "amp.BOM")};
        ClickBomFile();
    }
    ExpectIdleAfterRun(dir / "amp.BOM");
    // Each reference becomes a row of its own with quantity 1, so item 1 gives R1 and R2.
    // MaskDateLine puts <now> in place of the time, which differs from run to run.
    EXPECT_EQ(test::MaskDateLine(test::ReadBytes(dir / "ampAll.csv")),
              "AMP\r\n" + (dir / "amp.BOM") + "\r\n<now>\r\n\r\nref,part,Q'ty\r\nR1,10k,1\r\nR2,10k,1\r\nC1,1u,1\r\n");
    // Here the references shrink to their letters and the quantities are summed: R1 and R2 of 10k
    // become one row, R with 2.
    EXPECT_EQ(test::MaskDateLine(test::ReadBytes(dir / "ampCnt.csv")),
              "AMP\r\n" + (dir / "amp.BOM") + "\r\n<now>\r\n\r\nNo.,ref,part,Q'ty\r\n1,R,10k,2\r\n2,C,1u,1\r\n");
    EXPECT_EQ(Settings(), (dir / "amp.BOM") + "\r\n");

    {
        ModalScript script{CancelDialog([this](QFileDialog* dialog) {
            EXPECT_EQ(dialog->directory().absolutePath(), ToQt(dir.Path()));
            EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "amp.BOM");
        })};
        form->Open1->trigger();
    }
    // Cancelling leaves the window as the last run left it, with "Done !" and the path, and not as
    // at the start.
    ExpectIdleAfterRun(dir / "amp.BOM");
}

TEST_F(MainWindowTest, TheDialogShowsItsColumnsWholeThenKeepsTheSizeGivenIt)
{
    // The content is no report, which does not matter here as the dialog just lists the file. The
    // settings written next make the dialog open in this folder.
    test::WriteBytes(dir / "amp.BOM", std::string(374, 'x'));
    test::WriteBytes(dir / "Kelvo.INF", (dir / "amp.BOM") + "\r\n");
    {
        ModalScript script{CancelDialog([](QFileDialog* dialog) {
            auto* view = dialog->findChild<QTreeView*>("treeView");
            ASSERT_NE(view, nullptr);
            // Qt's file model reads the folder in the background, so the view is empty at first.
            EXPECT_TRUE(test::WaitFor([view] { return view->model()->rowCount(view->rootIndex()) > 0; }));
            QTest::qWait(50);  // the columns follow what was read
            const QHeaderView* header = view->header();
            // Columns 1 to 3 have to fit both their cells and their headings. Column 0, the name,
            // has its own lower bound below.
            for (int column = 1; column < 4; ++column) {
                // QTreeView makes sizeHintForColumn protected, while it is public in
                // QAbstractItemView; the cast reaches it through the base.
                EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column)) << column;
                EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
            }
            EXPECT_GE(header->sectionSize(0), 200) << "room for a report's name";
            // The columns together fit the view, so there is no need to scroll sideways.
            EXPECT_LE(header->length(), view->viewport()->width());
            // Resized as a user would do it. From the next opening on, the dialog keeps a given
            // size and does not fit itself to its columns again.
            dialog->resize(dialog->width() + 57, dialog->height() + 31);
        })};
        ClickBomFile();
    }
    QSize given;
    {
        // The size at the second opening is the reference for the third.
        ModalScript script{CancelDialog([&given](QFileDialog* dialog) { given = dialog->size(); })};
        ClickBomFile();
    }
    {
        ModalScript script{CancelDialog([&given](QFileDialog* dialog) {
            EXPECT_EQ(dialog->size(), given);
            // Made smaller this time: the fourth opening has to keep that too and not grow back to
            // fit the columns.
            given = QSize(given.width() - 100, given.height() - 50);
            dialog->resize(given);
        })};
        ClickBomFile();
    }
    {
        ModalScript script{CancelDialog([&given](QFileDialog* dialog) { EXPECT_EQ(dialog->size(), given); })};
        ClickBomFile();
    }
}

TEST_F(MainWindowTest, TheDialogShowsTheLongestNameWhole)
{
    const std::string name = "maker_Audio-Preamplifier-Tone-Control_MAIN.BOM";
    test::WriteBytes(dir / name, goodReport);
    test::WriteBytes(dir / "Kelvo.INF", (dir / name) + "\r\n");
    ModalScript script{CancelDialog([&name](QFileDialog* dialog) {
        auto* view = dialog->findChild<QTreeView*>("treeView");
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(test::WaitFor([view] { return view->model()->rowCount(view->rootIndex()) > 0; }));
        QModelIndex longest;
        // The row is looked up again at each try, as indexes can go stale while the model loads
        // and sorts. The name column is measured against this one item, the longest. The text
        // after << is for a failure and lists the widths that matter then.
        EXPECT_TRUE(test::WaitFor([&] {
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                if (index.data().toString() == QString::fromStdString(name)) longest = index;
            }
            return longest.isValid() && view->header()->sectionSize(0) >= view->sizeHintForIndex(longest).width();
        })) << "the name column is " << view->header()->sectionSize(0) << " wide, needs "
            << view->sizeHintForIndex(longest).width() << "; dialog " << dialog->width() << " of "
            << dialog->screen()->availableGeometry().width() << "; columns " << view->header()->sectionSize(1) << " "
            << view->header()->sectionSize(2) << " " << view->header()->sectionSize(3) << " viewport "
            << view->viewport()->width();
        // The dialog may widen for the name, but not beyond the screen.
        EXPECT_LE(dialog->width(), dialog->screen()->availableGeometry().width());
    })};
    ClickBomFile();
}

TEST_F(MainWindowTest, TabThenCommaBetweenTwoRuns)
{
    test::WriteBytes(dir / "amp.BOM", goodReport);
    // Clicked near the left end, at the indicator. A radio button reacts inside its indicator and
    // text, and the middle of a wide one can lie outside both.
    QTest::mouseClick(form->DelimiterTab, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(form->DelimStr, "\t");
    // Leaves the list of parts as the one output, so the run writes ampAll.txt and no ampCnt.txt.
    form->CheckPartsCount->click();
    {
        ModalScript script{ChooseFile(dir / "amp.BOM")};
        ClickBomFile();
    }
    EXPECT_TRUE(Exists("ampAll.txt"));
    EXPECT_FALSE(Exists("ampCnt.txt"));
    EXPECT_NE(test::ReadBytes(dir / "ampAll.txt").find("ref\tpart\tQ'ty\r\nR1\t10k\t1\r\n"), std::string::npos);

    QTest::mouseClick(form->DelimiterComma, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(form->DelimStr, ",");
    // The choice is now turned round, with the comma and the count list. The missing ampAll.csv
    // shows that the second run took up both changes.
    form->CheckAllParts->click();
    form->CheckPartsCount->click();
    {
        ModalScript script{ChooseFile(dir / "amp.BOM")};
        ClickBomFile();
    }
    EXPECT_FALSE(Exists("ampAll.csv"));
    EXPECT_TRUE(Exists("ampCnt.csv"));
    EXPECT_EQ(Settings(), (dir / "amp.BOM") + "\r\n");
}

TEST_F(MainWindowTest, AReportDoesNotReplaceTheOutputsOfAnotherOne)
{
    // The same rules as kelvo-convert's: x.bom's lists would land on x.BOM's.
    test::WriteBytes(dir / "x.BOM", goodReport);
    // The two names differ in letter case alone and lead to the same output names, xAll.csv and
    // xCnt.csv.
    test::WriteBytes(dir / "x.bom", "Other\r\n1\t1\tU1\tIC\r\n");
    {
        ModalScript script{MessageBox(ToQt("would replace " + (dir / "xAll.csv") + " written for " + (dir / "x.BOM")),
                                      QMessageBox::Critical, ExpectBusy(), ToQt(dir / "x.bom"),
                                      "x.bom was not converted: its outputs would replace xAll.csv, which this run "
                                      "wrote for x.BOM.")};
        // x.BOM comes again at the end and raises no box: a report may replace its own lists in a
        // run, but not those of another.
        form->ConvertFiles({dir / "x.BOM", dir / "x.bom", dir / "x.BOM"});
    }
    ExpectIdleAfterRun(dir / "x.BOM");
    EXPECT_NE(test::ReadBytes(dir / "xAll.csv").find("\r\nR1,10k,1\r\n"), std::string::npos);
    EXPECT_EQ(test::ReadBytes(dir / "xCnt.csv").find("U1"), std::string::npos);
}

TEST_F(MainWindowTest, ReaderFailuresShowTheirTextAndWriteNothing)
{
    // One item with the references R1 to R10000, one more than the limit of 9999 allows.
    std::string big = "T\r\n1\t10000\t";
    for (int i = 1; i <= 10000; ++i) big += "R" + std::to_string(i) + ",";
    test::WriteBytes(dir / "empty.BOM", "");
    test::WriteBytes(dir / "title.BOM", "Only a title\r\n");
    test::WriteBytes(dir / "big.BOM", big + "\tP\r\n");
    // An earlier path, to show that a report that could not be read does not take its place.
    test::WriteBytes(dir / "Kelvo.INF", "/earlier/amp.BOM\r\n");
    // What one box has to show: its text, the reason in the details and the informative words. A
    // report can lead to more than one, as big.BOM does with a warning and then an error.
    struct Box {
        QString text;
        QString reason;  // in the details
        QString words;
        QMessageBox::Icon icon = QMessageBox::Critical;
    };
    struct Case {
        std::string file;
        std::vector<Box> boxes;
    };
    const Case cases[] = {
        {"missing.BOM",
         {{"File Error...", ToQt(dir / "missing.BOM") + ": No such file or directory",
           "missing.BOM could not be read: No such file or directory"}}},
        {"empty.BOM", {{"File Format Error...", "the report holds no line", "empty.BOM could not be read: it holds no line."}}},
        {"title.BOM",
         {{"file error", "no line after the title begins with an item number and a tab",
           "title.BOM holds no item: no line after the title begins with an item number and a tab."}}},
        {"big.BOM",
         {{"sorry, parts count overflow...", "", "big.BOM", QMessageBox::Warning},
          {"parts count overflow", "more than 9999 references (an item without any counts as one)",
           "big.BOM holds more than 9999 references (an item without any counts as one); nothing was written."}}},
    };
    for (const Case& c : cases) {
        {
            std::vector<ModalScript::Step> steps{ChooseFile(dir / c.file)};
            for (const Box& box : c.boxes) {
                // The details are the report's path, a line feed and the reason. A box without a
                // reason, the first for big.BOM, has no details.
                const QString detail = box.reason.isEmpty() ? QString() : ToQt(dir / c.file) + "\n" + box.reason;
                steps.push_back(MessageBox(box.text, box.icon, ExpectBusy(), detail, box.words));
            }
            // The steps are answered in order: the file dialog first, then the boxes of this case.
            ModalScript script(steps);
            ClickBomFile();
        }
        ExpectIdleAfterRun(dir / c.file);
        EXPECT_EQ(Settings(), "/earlier/amp.BOM\r\n") << c.file;
    }
    for (const char* list : {"emptyAll.csv", "titleAll.csv", "bigAll.csv", "bigCnt.csv"}) EXPECT_FALSE(Exists(list));
}

TEST_F(MainWindowTest, AFailingWriterLetsTheOtherWriteAndThePathIsSaved)
{
    test::WriteBytes(dir / "amp.BOM", goodReport);
    test::WriteBytes(dir / "ampAll.csv", "old list");
    // The file's own mode refuses the write while the folder stays writable, so ampCnt.csv can
    // still be made beside it.
    ASSERT_EQ(chmod((dir / "ampAll.csv").c_str(), 0444), 0);
    {
        ModalScript script{ChooseFile(dir / "amp.BOM"),
                           MessageBox("File Error...", QMessageBox::Critical, ExpectBusy(),
                                      ToQt(dir / "amp.BOM") + "\n" + ToQt(dir / "ampAll.csv") + ": Permission denied",
                                      "ampAll.csv could not be written: Permission denied (amp.BOM)")};
        ClickBomFile();
    }
    ExpectIdleAfterRun(dir / "amp.BOM");
    EXPECT_EQ(test::ReadBytes(dir / "ampAll.csv"), "old list");
    EXPECT_TRUE(Exists("ampCnt.csv"));
    // The path is saved although one list failed, since the report itself was read. A report that
    // cannot be read leaves the old path.
    EXPECT_EQ(Settings(), (dir / "amp.BOM") + "\r\n");
}

/// Takes the desktop's requests to open a file, so that no program starts in a test.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name through the meta-object, so Open has to be a slot and the
    // class needs Q_OBJECT, with the moc file included at the end. It takes requests for file
    // URLs, process-wide, while the object lives.
    OpenedUrls() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls << url; }
};

TEST_F(MainWindowTest, OutputsFailingForOneReasonShareOneBox)
{
    // A folder Kelvo cannot write in, even as root: a read-only file system there.
    const std::string folder = dir / "ro";
    mkdir(folder.c_str(), 0755);
    bool mounted = false;
    if (geteuid() == 0) {
        // Mounted writable at first, because the report has to be put into the folder before it is
        // made read-only.
        mounted = mount("kelvo-test", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted) GTEST_SKIP() << "as root, a read-only folder needs a read-only mount";
    }
    // As in the settings test, the mount is removed before chmod, and it happens on an early
    // return as well.
    struct Restore {
        std::string folder;
        bool mounted;
        ~Restore()
        {
            if (mounted) umount2(folder.c_str(), MNT_DETACH);
            chmod(folder.c_str(), 0755);
        }
    } restore{folder, mounted};
    test::WriteBytes(folder + "/amp.BOM", goodReport);
    if (mounted) {
        // The remount keeps the files, so amp.BOM stays readable and just the writing fails.
        ASSERT_EQ(mount("kelvo-test", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    } else {
        chmod(folder.c_str(), 0555);
    }
    // The system's words depend on the means: a read-only mount gives one error, missing
    // permission the other.
    const std::string reason = mounted ? "Read-only file system" : "Permission denied";
    OpenedUrls desktop;
    // Adds the workbook, so three outputs fail for one reason.
    form->CheckToExcel->click();
    {
        const QString report = ToQt(folder + "/amp.BOM");
        // The report's path comes first, then one line for each output with its path and the
        // reason, four lines in all. The files are named in the order All, Cnt, workbook.
        QString details = report;
        for (const char* name : {"ampAll.csv", "ampCnt.csv", "amp.xlsx"}) {
            details += "\n" + ToQt(folder + "/" + name + ": " + reason);
        }
        // One box, when the report is done, while the window still says it is busy.
        ModalScript script{MessageBox("File Error...", QMessageBox::Critical, ExpectBusy(), details,
                                      ToQt("ampAll.csv, ampCnt.csv and amp.xlsx could not be written: " + reason +
                                           " (amp.BOM)"))};
        form->ConvertFiles({folder + "/amp.BOM"});
    }
    ExpectIdleAfterRun(folder + "/amp.BOM");
    // A workbook that was not written is not handed to the desktop.
    EXPECT_TRUE(desktop.urls.isEmpty());
}

TEST(FailureBox, NamesTheFilesTheReasonAndTheReport)
{
    test::TempDir dir;
    const std::string report = dir / "amp.BOM";
    // The holder's name is the first field of this lock file and the computer the third; both
    // return in the expected words. The file name sits between ".~lock." and "#".
    test::WriteBytes(dir / ".~lock.ampAll.csv#", "Ann Smith,ann,pc7,14.12.2026 12:00,file:///x;");
    test::WriteBytes(dir / ".~lock.amp.xlsx#", "Ann Smith,ann,pc7,14.12.2026 12:00,file:///x;");
    // This other kind of lock file has a byte before the name and blanks after it, and neither may
    // appear in the words. The literal is split because B is a hex digit and would be read as part
    // of \x03.
    test::WriteBytes(dir / "~$ampCnt.csv", std::string("\x03" "Bob") + std::string(50, ' '));
    // The order is kind, report, output and reason. For WouldReplace, below, the last field is
    // instead the other report whose output stands in the way.
    const auto inUse = [&](const std::string& name) {
        return Failure{Failure::Kind::FileInUse, report, dir / name, name + " is open"};
    };
    struct Case {
        std::vector<Failure> failures;
        std::string words;
    };
    // The words follow the failures: two files take "are" and "them", one takes "is" and "it".
    // gone.csv has no lock file beside it, so neither a holder nor a certain program is named.
    const Case cases[] = {
        {{inUse("ampAll.csv"), inUse("amp.xlsx")},
         "ampAll.csv and amp.xlsx are open in LibreOffice (held by Ann Smith on pc7). Close them there and convert "
         "amp.BOM again."},
        {{inUse("ampCnt.csv")}, "ampCnt.csv is open in Excel (held by Bob). Close it there and convert amp.BOM again."},
        {{inUse("gone.csv")}, "gone.csv is open in a spreadsheet program. Close it there and convert amp.BOM again."},
        {{{Failure::Kind::WouldReplace, dir / "x.bom", dir / "xAll.csv", dir / "x.BOM"}},
         "x.bom was not converted: its outputs would replace xAll.csv, which this run wrote for x.BOM."},
        {{{Failure::Kind::OutOfMemory, report, "", ""}}, "Memory ran out while amp.BOM was converted."},
        {{{Failure::Kind::FileError, report, dir / "amp.xlsx", "the workbook would replace the BOM itself"}},
         "amp.xlsx could not be written: the workbook would replace the BOM itself (amp.BOM)"},
    };
    for (const Case& c : cases) {
        const TBox box = FailureBox(c.failures);
        // However many failures are joined, the box's main text is that of the first.
        EXPECT_EQ(box.text, c.failures.front().Text());
        EXPECT_EQ(box.informative, c.words);
        EXPECT_EQ(box.icon, TBox::Icon::Error);
        // A detail of one line has no line feed. find then gives npos, and substr takes the whole
        // of it.
        EXPECT_EQ(box.detail.substr(0, box.detail.find('\n')), c.failures.front().report) << "the report's full path first";
    }
}

TEST(Box, ALongTextShowsItsBeginningOnTheScreenAndAllOfItBehindShowDetails)
{
    const auto lines = [](const char* prefix, int count) {
        QStringList list;
        for (int n = 1; n <= count; ++n) list << prefix + QString::number(n);
        return list.join('\n');
    };
    const std::string plug = "\xF0\x9F\x94\x8C";  // two UTF-16 units
    std::string plugs;
    for (int n = 0; n < 300; ++n) plugs += plug;
    struct Case {
        TBox box;
        QString text, informative, detail;
    };
    // The counts add up: 11 + 29 = 40 lines in the text, 5 + 15 = 20 in the informative part. A
    // cut line ends at 1000 units, 997 and three dots. After 996 x's a plug would need units 997
    // and 998, so the cut moves back to 996 and leaves no half character. In the last case the
    // second line is too long to show, so the text stops after the first and counts two more.
    const Case cases[] = {
        // Short: as it is, byte for byte.
        {{"one\ntwo", "amp.BOM", "/home/ann/amp.BOM", TBox::Icon::Warning}, "one\ntwo", "amp.BOM", "/home/ann/amp.BOM"},
        // Many lines: the first ones, a count of the rest, the whole text before the detail.
        {{lines("line ", 40).toStdString(), "amp.BOM", "/home/ann/amp.BOM", TBox::Icon::Warning},
         lines("line ", 11) + "\n... and 29 more lines, all under Show Details...", "amp.BOM",
         lines("line ", 40) + "\n\n/home/ann/amp.BOM"},
        {{"File Error...", lines("file ", 20).toStdString(), "", TBox::Icon::Warning}, "File Error...",
         lines("file ", 5) + "\n... and 15 more lines, all under Show Details...", lines("file ", 20)},
        // One line too long to show: cut, whole characters only.
        {{std::string(2000, 'x'), "", "", TBox::Icon::Warning}, QString(997, 'x') + "...", "", QString(2000, 'x')},
        {{std::string(996, 'x') + plugs, "", "", TBox::Icon::Warning}, QString(996, 'x') + "...", "",
         ToQt(std::string(996, 'x') + plugs)},
        {{"first\n" + std::string(1200, 'y') + "\nlast", "", "", TBox::Icon::Warning},
         "first\n... and 2 more lines, all under Show Details...", "", ToQt("first\n" + std::string(1200, 'y') + "\nlast")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        ModalScript script{MessageBox(c.text, QMessageBox::Warning, [] {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            // The reason for the shortening: whatever the length of the text, the box stays within
            // the usable height of the screen.
            EXPECT_LE(QApplication::activeModalWidget()->frameGeometry().height(), screen.height());
        }, c.detail, c.informative)};
        ShowBox(c.box);
    }
}

TEST_F(MainWindowTest, SendToExcelWritesTheWorkbookAndOpensIt)
{
    test::WriteBytes(dir / "amp.BOM", goodReport);
    OpenedUrls desktop;
    form->CheckToExcel->click();
    form->CheckAllParts->click();  // the workbook holds the sheets of the ticked lists
    {
        ModalScript script{ChooseFile(dir / "amp.BOM")};
        ClickBomFile();
    }
    ExpectIdleAfterRun(dir / "amp.BOM");
    EXPECT_TRUE(Exists("ampCnt.csv"));
    EXPECT_FALSE(Exists("ampAll.csv"));
    // An .xlsx file is a ZIP archive, and those begin with "PK".
    EXPECT_EQ(test::ReadBytes(dir / "amp.xlsx").substr(0, 2), "PK");
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(ToQt(dir / "amp.xlsx"))});
    EXPECT_EQ(Settings(), (dir / "amp.BOM") + "\r\n");

    // A workbook that cannot be written is a File Error, and nothing is opened.
    std::filesystem::remove(dir / "amp.xlsx");
    // A folder under the workbook's name makes the writing fail for root as well, which a
    // permission bit would not.
    ASSERT_EQ(mkdir((dir / "amp.xlsx").c_str(), 0700), 0);
    {
        ModalScript script{ChooseFile(dir / "amp.BOM"),
                           MessageBox("File Error...", QMessageBox::Critical, ExpectBusy(),
                                      ToQt(dir / "amp.BOM") + "\n" + ToQt(dir / "amp.xlsx") + ": Is a directory",
                                      "amp.xlsx could not be written: Is a directory (amp.BOM)")};
        ClickBomFile();
    }
    // Still the one URL from the first run.
    EXPECT_EQ(desktop.urls.size(), 1);
}

TEST_F(MainWindowTest, AWorkbookOpenInASpreadsheetIsNeitherReplacedNorOpened)
{
    test::WriteBytes(dir / "amp.BOM", goodReport);
    // Any bytes do here, as the file is compared and not read as a workbook.
    test::WriteBytes(dir / "amp.xlsx", "the workbook open in Calc");
    // The lock file alone marks the workbook as open; no program has to run for it. Its name and
    // computer fields return in the box.
    test::WriteBytes(dir / ".~lock.amp.xlsx#", "Some User,someone,host,14.12.2026 12:00,file:///x\n");
    OpenedUrls desktop;
    form->CheckToExcel->click();
    {
        ModalScript script{MessageBox("File in Use...", QMessageBox::Critical, ExpectBusy(),
                                      ToQt(dir / "amp.BOM") + "\n" + ToQt(dir / "amp.xlsx") +
                                          ": amp.xlsx is open in a spreadsheet program (Some User): "
                                                              "close it and convert again, or delete .~lock.amp.xlsx# "
                                                              "if no program has it open",
                                      "amp.xlsx is open in LibreOffice (held by Some User on host). Close it there and "
                                      "convert amp.BOM again.")};
        form->ConvertFiles({dir / "amp.BOM"});
    }
    EXPECT_EQ(test::ReadBytes(dir / "amp.xlsx"), "the workbook open in Calc");
    EXPECT_TRUE(Exists("ampAll.csv") && Exists("ampCnt.csv")) << "the lists are still written";
    EXPECT_TRUE(desktop.urls.isEmpty());
}

TEST_F(MainWindowTest, BytesOutsideTheUsersCodePageAreNamedInABox)
{
    // The workbook decodes a report that is not UTF-8 with the code page of the user's
    // language, as kelvo-convert does.
    const QByteArray locale = qgetenv("LC_ALL");
    // The code page is derived from the language in the environment, so the test sets one with a
    // known result.
    qputenv("LC_ALL", "ru_RU");
    // The high bytes are not valid UTF-8, which makes the program turn to a code page. 0x98 stands
    // for no character in Windows-1251 nor in Windows-1253, so both runs below report one
    // unreadable character.
    test::WriteBytes(dir / "ru.BOM", "\xcf\xeb\xe0\xf2\xe0\r\n1\t1\tR1\t\xd0\xe5\xe7\xe8\xf1\xf2\xee\xf0 \x98\r\n");
    OpenedUrls desktop;
    form->CheckToExcel->click();
    const QString details = ToQt(dir / "ru.BOM") + "\n" + ToQt(dir / "ru.xlsx");
    const QString howTo = "To read it in another code page, choose one under File / Code Page... and convert it again.";
    {
        ModalScript script{MessageBox("ru.BOM is not UTF-8 text; read as Windows-1251 (the code page of your "
                                      "language). 1 character could not be read and shows as \"\uFFFD\" in ru.xlsx. "
                                      "The lists hold the report's bytes unchanged.",
                                      QMessageBox::Warning, ExpectBusy(), details, howTo)};
        form->ConvertFiles({dir / "ru.BOM"});
    }
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(ToQt(dir / "ru.xlsx"))});
    // Kept for comparison with the list written under the other code page.
    const std::string list = test::ReadBytes(dir / "ruAll.csv");

    // File / Code Page... chooses another for the session: the box says it was chosen,
    // and the lists stay as they were.
    {
        ModalScript script{[](QWidget* modal) {
            auto* dialog = dynamic_cast<TFormCodePage*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
            EXPECT_EQ(dialog->CodePageList->currentText(), "Windows-1251 (Cyrillic) - the code page of your language");
            EXPECT_EQ(dialog->CodePageList->count(), 14);
            EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
            EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            // Chosen by the item's data and not by its text, which carries a description and can
            // carry the note about the language.
            dialog->CodePageList->setCurrentIndex(dialog->CodePageList->findData("CP1253"));
            dialog->accept();
        }};
        form->CodePage1->trigger();
    }
    EXPECT_EQ(form->Encoding, "CP1253");
    {
        ModalScript script{MessageBox("ru.BOM is not UTF-8 text; read as Windows-1253 (chosen under File / Code Page). "
                                      "1 character could not be read and shows as \"\uFFFD\" in ru.xlsx. "
                                      "The lists hold the report's bytes unchanged.",
                                      QMessageBox::Warning, ExpectBusy(), details, howTo)};
        form->ConvertFiles({dir / "ru.BOM"});
    }
    const std::string again = test::ReadBytes(dir / "ruAll.csv");
    // Compared from the first blank line on, since the head above it holds the time of the run.
    EXPECT_EQ(again.substr(again.find("\r\n\r\n")), list.substr(list.find("\r\n\r\n")))
        << "the lists hold the report's bytes";
    // A null value means that the variable was not set. It is then removed, as putting the null
    // array back would leave it set but empty.
    locale.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", locale);

    // A UTF-8 report is UTF-8: what a cell may not hold is named as such.
    test::WriteBytes(dir / "u.BOM", "T\r\n1\t1\tR1\tA\xef\xbf\xbe\r\n");
    {
        // The three bytes are U+FFFE in proper UTF-8, so the code page, still CP1253 in this form,
        // plays no part. Hence there is no hint to choose another: the informative text is empty.
        ModalScript script{MessageBox("u.BOM holds 1 character that no cell may hold (U+FFFE or U+FFFF); it shows as "
                                      "\"\uFFFD\" in u.xlsx. The lists hold the report's bytes unchanged.",
                                      QMessageBox::Warning, ExpectBusy(), ToQt(dir / "u.BOM") + "\n" + ToQt(dir / "u.xlsx"),
                                      "")};
        form->ConvertFiles({dir / "u.BOM"});
    }
}

TEST_F(MainWindowTest, ConversionErrorShowsTheErrorBoxAndEndsTheRun)
{
    test::WriteBytes(dir / "bad.BOM", "T\r\n1\t2\tR1,R2\t10k\r\n2\tx\tC1\t1u\r\n");
    test::WriteBytes(dir / "Kelvo.INF", "/earlier/amp.BOM\r\n");
    {
        // The closing steps have run by the time the error box shows.
        ModalScript script{ChooseFile(dir / "bad.BOM"),
                           MessageBox("'x' is not a valid integer value", QMessageBox::Critical,
                                      [this] { ExpectIdleAfterRun(dir / "bad.BOM"); },
                                      ToQt(dir / "bad.BOM") + "\nline 3: 'x' is not a valid integer value",
                                      "bad.BOM, line 3: an item number or quantity is not an integer. Nothing was "
                                      "written.")};
        ClickBomFile();
    }
    ExpectIdleAfterRun(dir / "bad.BOM");
    EXPECT_FALSE(Exists("badAll.csv"));
    EXPECT_FALSE(Exists("badCnt.csv"));
    // A report with a faulty number counts as not read: no list is written, not even for the good
    // item before it, and the earlier path stays.
    EXPECT_EQ(Settings(), "/earlier/amp.BOM\r\n");

    // The window stays usable.
    test::WriteBytes(dir / "amp.BOM", goodReport);
    {
        ModalScript script{ChooseFile(dir / "amp.BOM")};
        ClickBomFile();
    }
    EXPECT_TRUE(Exists("ampAll.csv"));

    // In a run of several reports the box shows once, after its own report.
    test::WriteBytes(dir / "b.BOM", goodReport);
    {
        // The faulty report comes first, and the two after it are still converted.
        ModalScript script{MessageBox("'x' is not a valid integer value", QMessageBox::Critical, nullptr,
                                      ToQt(dir / "bad.BOM") + "\nline 3: 'x' is not a valid integer value",
                                      "bad.BOM, line 3: an item number or quantity is not an integer. Nothing was "
                                      "written.")};
        form->ConvertFiles({dir / "bad.BOM", dir / "amp.BOM", dir / "b.BOM"});
    }
    EXPECT_TRUE(Exists("bAll.csv"));
}

TEST_F(MainWindowTest, DialogListsBomFilesInEveryLetterCase)
{
    // Three names that match in some letter case, and two that must not be listed, one of which
    // has .BOM in the middle of its name.
    for (const char* name : {"amp.bom", "Amp.Bom", "AMP.BOM", "notes.txt", "amp.BOM.bak"}) {
        test::WriteBytes(dir / name, goodReport);
    }
    test::WriteBytes(dir / "Kelvo.INF", (dir / "AMP.BOM") + "\r\n");
    QStringList listed;
    {
        ModalScript script{CancelDialog([&listed](QFileDialog* dialog) {
            // Qt's own dialog matches the filter in every letter case; a native one need not.
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            auto* view = dialog->findChild<QAbstractItemView*>("listView");
            ASSERT_NE(view, nullptr);
            // Waits for the three expected names; the pause after it gives wrong ones the time to
            // turn up too.
            test::WaitFor([view] { return view->model()->rowCount(view->rootIndex()) >= 3; }, 5000);
            QTest::qWait(200);  // let the folder finish loading
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
            }
        })};
        ClickBomFile();
    }
    // The view may sort by other rules. QStringList::sort compares character codes, so capitals
    // come before small letters and the expected order is fixed.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"AMP.BOM", "Amp.Bom", "amp.bom"}));
}

TEST_F(MainWindowTest, NonAsciiFolderNames)
{
    // The names go from bytes to Qt's strings in the dialog and back to bytes for the files. The
    // outputs, the field and the settings show whether they came through unchanged.
    const std::string folder = dir / "Platine für Jürgen";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string bom = folder + "/verstärker.BOM";
    test::WriteBytes(bom, goodReport);
    {
        ModalScript script{ChooseFile(bom)};
        ClickBomFile();
    }
    EXPECT_EQ(form->Edit2->text(), QString::fromUtf8(bom.c_str()));
    EXPECT_NE(test::ReadBytes(folder + "/verstärkerAll.csv"), "");
    EXPECT_EQ(Settings(), bom + "\r\n");
}

TEST(MainWindowEnd, QuitFileQuitAndTheCloseBoxEndTheProgram)
{
    // Each way gets a form of its own, as the one before has been deleted by its closing.
    const std::function<void(TFormMain*)> ways[] = {
        [](TFormMain* form) { QTest::mouseClick(form->QuitBtn, Qt::LeftButton); },
        [](TFormMain* form) { form->Exit1->trigger(); },
        [](TFormMain* form) { form->close(); },
    };
    for (const auto& way : ways) {
        // QPointer turns null when the form is deleted, which a plain pointer would not show.
        QPointer<TFormMain> form = new TFormMain;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        // Makes exec() return once the last window is closed. It is turned off again after the
        // loop has ended, so that closing a window does not end the application elsewhere.
        Application->setQuitOnLastWindowClosed(true);
        // The timer fires inside exec(), once the event loop runs; a quit before the loop starts
        // would have no effect on it.
        QTimer::singleShot(0, form, [&] { way(form); });
        EXPECT_EQ(Application->exec(), 0);
        Application->setQuitOnLastWindowClosed(false);
        // Closing with WA_DeleteOnClose just posts the deletion, and the loop that would carry it
        // out may have ended. Sending the event by hand deletes the form before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull()) << "the window and its table are gone";
        // The global pointer to the form is cleared along with it, so nothing is left pointing to
        // a deleted window.
        EXPECT_EQ(FormMain, nullptr);
    }
}

}  // namespace
}  // namespace kelvo

#include "mainwindow_test.moc"
