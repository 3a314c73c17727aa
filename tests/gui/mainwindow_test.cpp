#include "KelvoMain.h"
#include "application.h"
#include "forms.h"
#include "guitest.h"
#include "testfiles.h"

#include <QAbstractItemView>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScreen>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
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

const char* const goodReport = "AMP\r\nItem\tQuantity\tReference\tPart\r\n1\t2\tR1,R2\t10k\r\n2\t1\tC1\t1u\r\n";

/// Answers the open dialog with a path typed into its file name box.
ModalScript::Step ChooseFile(const std::string& path, std::function<void(QFileDialog*)> check = nullptr)
{
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        EXPECT_EQ(dialog->windowTitle(), "Select BOM File...");
        EXPECT_EQ(dialog->nameFilters(), QStringList{"BOM file(*.BOM)"});
        if (check) check(dialog);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(ToQt(path));
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not take " << path;
            dialog->reject();
        }
    };
}

ModalScript::Step CancelDialog(std::function<void(QFileDialog*)> check = nullptr)
{
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        if (check) check(dialog);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    };
}

class MainWindowTest : public testing::Test {
protected:
    MainWindowTest()
    {
        Application->ExeName = dir / "kelvo";  // Kelvo.INF goes into this test's folder
        form = new TFormMain;
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    ~MainWindowTest() override { delete form; }

    void ClickBomFile() { QTest::mouseClick(form->BomFileBtn, Qt::LeftButton); }
    bool Exists(const std::string& name) const { return test::Exists(dir / name); }
    std::string Settings() const { return test::ReadBytes(dir / "Kelvo.INF"); }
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
        return [this] {
            EXPECT_FALSE(form->BomFileBtn->isEnabled());
            EXPECT_FALSE(form->QuitBtn->isEnabled());
            EXPECT_EQ(form->Edit1->text(), "Now Processing...");
        };
    }

    test::TempDir dir;
    TFormMain* form = nullptr;
};

TEST_F(MainWindowTest, StartState)
{
    EXPECT_EQ(form->windowTitle(), "Kelvo/B");
    EXPECT_TRUE(form->CheckAllParts->isChecked());
    EXPECT_TRUE(form->CheckPartsCount->isChecked());
    EXPECT_TRUE(form->DelimiterComma->isChecked());
    EXPECT_FALSE(form->DelimiterTab->isChecked());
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
    EXPECT_EQ(form->frameGeometry().size(), QSize(280, 260));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);

    // Every control inside the client area, none clipped.
    const QRect client = form->centralWidget()->rect();
    for (QWidget* control : std::initializer_list<QWidget*>{form->QuitBtn, form->GroupBox1, form->Delimiter,
                                                            form->BomFileBtn, form->Edit1, form->Edit2,
                                                            form->CheckToExcel}) {
        EXPECT_TRUE(client.contains(control->geometry())) << control->objectName().toStdString();
    }
    EXPECT_EQ(form->BomFileBtn->geometry(), QRect(28, 176, 75, 25));

    QStringList menus;
    for (QAction* menu : form->MainMenu1->actions()) {
        QStringList items;
        for (QAction* item : menu->menu()->actions()) items << (item->isSeparator() ? "-" : item->text());
        menus << menu->text() + ": " + items.join(", ");
    }
    EXPECT_EQ(menus, (QStringList{"&File: &Open, Co&mpare Reports..., -, &Quit", "&Help: &About Kelvo"}));
}

TEST_F(MainWindowTest, TabOrder)
{
    QStringList order;
    QWidget* widget = form->QuitBtn;
    for (int i = 0; i < 9; ++i) {
        order << widget->objectName();
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isEnabled()) widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order.mid(0, 4), (QStringList{"QuitBtn", "CheckAllParts", "CheckPartsCount", "DelimiterTab"}));
    EXPECT_EQ(order.indexOf("BomFileBtn"), order.indexOf("DelimiterComma") + 1);
    EXPECT_EQ(order.indexOf("Edit1") + 1, order.indexOf("Edit2"));
}

TEST_F(MainWindowTest, KeyboardReachesEverything)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // The focus is visible from the start.
    EXPECT_TRUE(form->testAttribute(Qt::WA_KeyboardFocusChange));
    EXPECT_NE(QApplication::focusWidget(), nullptr);

    // Tabbing into the delimiters lands on the checked one.
    form->CheckPartsCount->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->CheckPartsCount, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->DelimiterComma);
    QTest::keyClick(form->DelimiterComma, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->BomFileBtn);
    form->DelimiterTab->click();
    QTest::keyClick(form->BomFileBtn, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form->DelimiterTab);

    // Ctrl+O opens the dialog, and so does Enter on the focused "Bom File".
    {
        ModalScript script{CancelDialog()};
        QTest::keyClick(form, Qt::Key_O, Qt::ControlModifier);
    }
    form->BomFileBtn->setFocus(Qt::TabFocusReason);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        ModalScript script{CancelDialog()};
        QTest::keyClick(form->BomFileBtn, key);
        EXPECT_TRUE(test::WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    }

    // Ctrl+Q ends the program.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowTest, EveryControlsTextFits)
{
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{
             form->CheckAllParts, form->CheckPartsCount, form->DelimiterTab, form->DelimiterComma, form->CheckToExcel}) {
        EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
    }
    for (QPushButton* button : {form->BomFileBtn, form->QuitBtn}) {
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width());
    }
    for (QGroupBox* group : {form->GroupBox1, form->Delimiter}) {
        EXPECT_LE(group->fontMetrics().horizontalAdvance(group->title()) + 16, group->width());
    }
}

TEST_F(MainWindowTest, ReportsNamedOnTheCommandLineConvertInTurn)
{
    test::WriteBytes(dir / "a.BOM", goodReport);
    test::WriteBytes(dir / "b.BOM", goodReport);
    {
        // The box names the report that failed, among several.
        const QString missing = ToQt(dir / "missing.BOM");
        ModalScript script{MessageBox("File Error...", QMessageBox::NoIcon, ExpectBusy(),
                                      missing + "\n" + missing + ": No such file or directory", "missing.BOM")};
        form->ConvertFiles({dir / "a.BOM", dir / "missing.BOM", dir / "b.BOM"});
    }
    EXPECT_TRUE(Exists("aAll.csv") && Exists("aCnt.csv"));
    EXPECT_TRUE(Exists("bAll.csv") && Exists("bCnt.csv"));
    ExpectIdleAfterRun(dir / "b.BOM");
    EXPECT_EQ(Settings(), (dir / "b.BOM") + "\r\n");
}

/// Sends the window what a desktop sends when files are dragged onto it and dropped;
/// whether the drag was accepted.
bool DropOnto(QWidget* window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

TEST_F(MainWindowTest, DroppedReportsConvertInTurn)
{
    test::WriteBytes(dir / "a.BOM", goodReport);
    test::WriteBytes(dir / "b.BOM", goodReport);
    form->DelimiterTab->click();
    EXPECT_TRUE(DropOnto(form, {QUrl::fromLocalFile(ToQt(dir / "a.BOM"))}));
    EXPECT_TRUE(test::WaitFor([this] { return Exists("aCnt.txt"); }));
    EXPECT_TRUE(DropOnto(form, {QUrl::fromLocalFile(ToQt(dir / "b.BOM")), QUrl::fromLocalFile(ToQt(dir / "a.BOM"))}));
    EXPECT_TRUE(test::WaitFor([this] { return Exists("bCnt.txt") && Settings() == (dir / "a.BOM") + "\r\n"; }));
    ExpectIdleAfterRun(dir / "a.BOM");
}

/// A folder holding one of each thing that can be dropped but is no report.
class DropTest : public MainWindowTest {
protected:
    DropTest()
    {
        test::WriteBytes(dir / "a.BOM", goodReport);
        mkdir((dir / "folder.BOM").c_str(), 0700);
        mkfifo((dir / "fifo.BOM").c_str(), 0600);
        symlink("a.BOM", (dir / "link.BOM").c_str());
        symlink("missing.BOM", (dir / "broken.BOM").c_str());
    }
    QUrl Local(const std::string& name) const { return QUrl::fromLocalFile(ToQt(name[0] == '/' ? name : dir / name)); }
};

TEST_F(DropTest, NothingButOtherThingsIsRefusedWhileDragging)
{
    for (const QUrl& url : {Local("folder.BOM"), Local("fifo.BOM"), Local("/dev/null"), Local("broken.BOM"),
                            Local("missing.BOM"), QUrl("https://example.org/c.BOM")}) {
        EXPECT_FALSE(DropOnto(form, {url})) << url.toString().toStdString();
    }
    EXPECT_FALSE(DropOnto(form, {Local("folder.BOM"), Local("fifo.BOM"), QUrl("https://example.org/c.BOM")}));
    EXPECT_FALSE(DropOnto(form, {}));
    QTest::qWait(50);
    EXPECT_EQ(form->Edit1->text(), "Select BOM file...");
    EXPECT_FALSE(Exists("Kelvo.INF"));
}

TEST_F(DropTest, ReportsAmongOtherThingsConvertThenOneBoxNamesTheRest)
{
    bool named = false;
    {
        ModalScript script{MessageBox("Not converted, not a file:\n" + ToQt(dir / "folder.BOM") + "\n" +
                                          ToQt(dir / "fifo.BOM") + "\nhttps://example.org/c.BOM\n" +
                                          ToQt(dir / "broken.BOM") + "\n/dev/null",
                                      QMessageBox::NoIcon, [&] {
                                          EXPECT_TRUE(Exists("aAll.csv") && Exists("linkCnt.csv"));
                                          ExpectIdleAfterRun(dir / "link.BOM");
                                          named = true;
                                      })};
        EXPECT_TRUE(DropOnto(form, {Local("folder.BOM"), Local("a.BOM"), Local("fifo.BOM"),
                                    QUrl("https://example.org/c.BOM"), Local("broken.BOM"), Local("link.BOM"),
                                    Local("/dev/null")}));
        EXPECT_TRUE(test::WaitFor([&] { return named && QApplication::activeModalWidget() == nullptr; }));
    }
    EXPECT_EQ(Settings(), (dir / "link.BOM") + "\r\n");
    struct stat info {};
    EXPECT_TRUE(lstat((dir / "link.BOM").c_str(), &info) == 0 && S_ISLNK(info.st_mode));
}

TEST_F(MainWindowTest, AReportNamedRelativeIsRememberedByItsWholePath)
{
    test::WriteBytes(dir / "y.bom", goodReport);
    const std::string started = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    form->ConvertFiles({"y.bom"});
    ASSERT_EQ(chdir(started.c_str()), 0);
    EXPECT_EQ(Settings(), (dir / "y.bom") + "\r\n");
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
    if (geteuid() == 0) {
        mounted = mount("kelvo-test", programs.c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
        if (!mounted) GTEST_SKIP() << "as root, a read-only folder needs a read-only mount";
    } else {
        chmod(programs.c_str(), 0555);
    }
    struct Restore {
        std::string programs;
        bool mounted;
        QByteArray config = qgetenv("XDG_CONFIG_HOME");
        ~Restore()
        {
            if (mounted) umount2(programs.c_str(), MNT_DETACH);
            chmod(programs.c_str(), 0755);
            qputenv("XDG_CONFIG_HOME", config);
        }
    } restore{programs, mounted};
    Application->ExeName = programs + "/kelvo";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir / "config"));

    test::WriteBytes(dir / "a.BOM", goodReport);
    form->ConvertFiles({dir / "a.BOM"});
    EXPECT_EQ(test::ReadBytes(dir / "config/kelvo/Kelvo.INF"), (dir / "a.BOM") + "\r\n");
    {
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
    const FrameMarginsSource previous = SetFrameMarginsSource([&margins](const QWidget*) { return margins; });
    auto* fresh = new TFormMain;
    fresh->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(fresh));
    EXPECT_EQ(fresh->size(), QSize(280, 260)) << "no frame: the outer size is the client's";

    margins = QSize(2, 24);
    QMoveEvent framed(fresh->pos() + QPoint(1, 23), fresh->pos());
    QApplication::sendEvent(fresh, &framed);
    EXPECT_EQ(fresh->size(), QSize(278, 236));
    EXPECT_EQ(fresh->minimumSize(), fresh->maximumSize());
    const QRect screen = fresh->screen()->geometry();
    EXPECT_EQ(fresh->pos(), screen.topLeft() + QPoint((screen.width() - 280) / 2, (screen.height() - 260) / 2));

    // A later change of frame (another theme) refits, but leaves the window where it is.
    fresh->move(fresh->pos() + QPoint(30, 10));
    const QPoint movedTo = fresh->pos();
    margins = QSize(4, 30);
    QResizeEvent themed(fresh->size(), fresh->size());
    QApplication::sendEvent(fresh, &themed);
    EXPECT_EQ(fresh->size(), QSize(276, 230));
    EXPECT_EQ(fresh->pos(), movedTo);

    SetFrameMarginsSource(previous);
    delete fresh;
}

TEST_F(MainWindowTest, NeitherListChosen)
{
    form->CheckAllParts->click();
    form->CheckPartsCount->click();
    {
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
    EXPECT_EQ(test::MaskDateLine(test::ReadBytes(dir / "ampAll.csv")),
              "AMP\r\n" + (dir / "amp.BOM") + "\r\n<now>\r\n\r\nref,part,Q'ty\r\nR1,10k,1\r\nR2,10k,1\r\nC1,1u,1\r\n");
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
    ExpectIdleAfterRun(dir / "amp.BOM");
}

TEST_F(MainWindowTest, TheDialogShowsItsColumnsWholeThenKeepsTheSizeGivenIt)
{
    test::WriteBytes(dir / "amp.BOM", std::string(374, 'x'));
    test::WriteBytes(dir / "Kelvo.INF", (dir / "amp.BOM") + "\r\n");
    {
        ModalScript script{CancelDialog([](QFileDialog* dialog) {
            auto* view = dialog->findChild<QTreeView*>("treeView");
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(test::WaitFor([view] { return view->model()->rowCount(view->rootIndex()) > 0; }));
            QTest::qWait(50);  // the columns follow what was read
            const QHeaderView* header = view->header();
            for (int column = 1; column < 4; ++column) {
                EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column)) << column;
                EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
            }
            EXPECT_GE(header->sectionSize(0), 200) << "room for a report's name";
            EXPECT_LE(header->length(), view->viewport()->width());
            dialog->resize(dialog->width() + 57, dialog->height() + 31);
        })};
        ClickBomFile();
    }
    QSize given;
    {
        ModalScript script{CancelDialog([&given](QFileDialog* dialog) { given = dialog->size(); })};
        ClickBomFile();
    }
    {
        ModalScript script{CancelDialog([&given](QFileDialog* dialog) {
            EXPECT_EQ(dialog->size(), given);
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

TEST_F(MainWindowTest, TabThenCommaBetweenTwoRuns)
{
    test::WriteBytes(dir / "amp.BOM", goodReport);
    QTest::mouseClick(form->DelimiterTab, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(form->DelimStr, "\t");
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
    test::WriteBytes(dir / "x.bom", "Other\r\n1\t1\tU1\tIC\r\n");
    {
        ModalScript script{MessageBox(ToQt("would replace " + (dir / "xAll.csv") + " written for " + (dir / "x.BOM")),
                                      QMessageBox::NoIcon, ExpectBusy(), ToQt(dir / "x.bom"), "x.bom")};
        form->ConvertFiles({dir / "x.BOM", dir / "x.bom", dir / "x.BOM"});
    }
    ExpectIdleAfterRun(dir / "x.BOM");
    EXPECT_NE(test::ReadBytes(dir / "xAll.csv").find("\r\nR1,10k,1\r\n"), std::string::npos);
    EXPECT_EQ(test::ReadBytes(dir / "xCnt.csv").find("U1"), std::string::npos);
}

TEST_F(MainWindowTest, ReaderFailuresShowTheirTextAndWriteNothing)
{
    std::string big = "T\r\n1\t10000\t";
    for (int i = 1; i <= 10000; ++i) big += "R" + std::to_string(i) + ",";
    test::WriteBytes(dir / "empty.BOM", "");
    test::WriteBytes(dir / "title.BOM", "Only a title\r\n");
    test::WriteBytes(dir / "big.BOM", big + "\tP\r\n");
    test::WriteBytes(dir / "Kelvo.INF", "/earlier/amp.BOM\r\n");
    struct Case {
        std::string file;
        std::vector<std::pair<QString, QString>> boxes;  // text, and the reason in the details
    };
    const Case cases[] = {
        {"missing.BOM", {{"File Error...", ToQt(dir / "missing.BOM") + ": No such file or directory"}}},
        {"empty.BOM", {{"File Format Error...", "the report holds no line"}}},
        {"title.BOM", {{"file error", "no line after the title begins with an item number and a tab"}}},
        {"big.BOM",
         {{"sorry, parts count overflow...", ""},
          {"parts count overflow", "more than 9999 references (an item without any counts as one)"}}},
    };
    for (const Case& c : cases) {
        {
            std::vector<ModalScript::Step> steps{ChooseFile(dir / c.file)};
            for (const auto& [box, reason] : c.boxes) {
                const QString detail = reason.isEmpty() ? QString() : ToQt(dir / c.file) + "\n" + reason;
                steps.push_back(MessageBox(box, QMessageBox::NoIcon, ExpectBusy(), detail, ToQt(c.file)));
            }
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
    ASSERT_EQ(chmod((dir / "ampAll.csv").c_str(), 0444), 0);
    {
        ModalScript script{ChooseFile(dir / "amp.BOM"),
                           MessageBox("File Error...", QMessageBox::NoIcon, ExpectBusy(),
                                      ToQt(dir / "amp.BOM") + "\n" + ToQt(dir / "ampAll.csv") + ": Permission denied",
                                      "amp.BOM")};
        ClickBomFile();
    }
    ExpectIdleAfterRun(dir / "amp.BOM");
    EXPECT_EQ(test::ReadBytes(dir / "ampAll.csv"), "old list");
    EXPECT_TRUE(Exists("ampCnt.csv"));
    EXPECT_EQ(Settings(), (dir / "amp.BOM") + "\r\n");
}

/// Takes the desktop's requests to open a file, so that no program starts in a test.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls << url; }
};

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
    EXPECT_EQ(test::ReadBytes(dir / "amp.xlsx").substr(0, 2), "PK");
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(ToQt(dir / "amp.xlsx"))});
    EXPECT_EQ(Settings(), (dir / "amp.BOM") + "\r\n");

    // A workbook that cannot be written is a File Error, and nothing is opened.
    std::filesystem::remove(dir / "amp.xlsx");
    ASSERT_EQ(mkdir((dir / "amp.xlsx").c_str(), 0700), 0);
    {
        ModalScript script{ChooseFile(dir / "amp.BOM"),
                           MessageBox("File Error...", QMessageBox::NoIcon, ExpectBusy(),
                                      ToQt(dir / "amp.BOM") + "\n" + ToQt(dir / "amp.xlsx") + ": Is a directory",
                                      "amp.BOM")};
        ClickBomFile();
    }
    EXPECT_EQ(desktop.urls.size(), 1);
}

TEST_F(MainWindowTest, AWorkbookOpenInASpreadsheetIsNeitherReplacedNorOpened)
{
    test::WriteBytes(dir / "amp.BOM", goodReport);
    test::WriteBytes(dir / "amp.xlsx", "the workbook open in Calc");
    test::WriteBytes(dir / ".~lock.amp.xlsx#", "Some User,host,someone,14.12.2026 12:00,file:///x\n");
    OpenedUrls desktop;
    form->CheckToExcel->click();
    {
        ModalScript script{MessageBox("File in Use...", QMessageBox::NoIcon, ExpectBusy(),
                                      ToQt(dir / "amp.BOM") + "\namp.xlsx is open in a spreadsheet program (Some User): "
                                                              "close it and convert again, or delete .~lock.amp.xlsx# "
                                                              "if no program has it open",
                                      "amp.BOM")};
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
    qputenv("LC_ALL", "ru_RU");
    test::WriteBytes(dir / "ru.BOM", "\xcf\xeb\xe0\xf2\xe0\r\n1\t1\tR1\t\xd0\xe5\xe7\xe8\xf1\xf2\xee\xf0 \x98\r\n");
    OpenedUrls desktop;
    form->CheckToExcel->click();
    {
        ModalScript script{MessageBox("warning: 1 byte(s) not in CP1251 became U+FFFD", QMessageBox::NoIcon, ExpectBusy(),
                                      {}, "ru.BOM")};
        form->ConvertFiles({dir / "ru.BOM"});
    }
    locale.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", locale);
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(ToQt(dir / "ru.xlsx"))});
}

TEST_F(MainWindowTest, ConversionErrorShowsTheErrorBoxAndEndsTheRun)
{
    test::WriteBytes(dir / "bad.BOM", "T\r\n1\t2\tR1,R2\t10k\r\n2\tx\tC1\t1u\r\n");
    test::WriteBytes(dir / "Kelvo.INF", "/earlier/amp.BOM\r\n");
    {
        // The closing steps have run by the time the error box shows.
        ModalScript script{ChooseFile(dir / "bad.BOM"),
                           MessageBox("'x' is not a valid integer value", QMessageBox::Critical,
                                      [this] { ExpectIdleAfterRun(dir / "bad.BOM"); }, {}, "bad.BOM")};
        ClickBomFile();
    }
    ExpectIdleAfterRun(dir / "bad.BOM");
    EXPECT_FALSE(Exists("badAll.csv"));
    EXPECT_FALSE(Exists("badCnt.csv"));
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
        ModalScript script{MessageBox("'x' is not a valid integer value", QMessageBox::Critical, nullptr, {}, "bad.BOM")};
        form->ConvertFiles({dir / "bad.BOM", dir / "amp.BOM", dir / "b.BOM"});
    }
    EXPECT_TRUE(Exists("bAll.csv"));
}

TEST_F(MainWindowTest, DialogListsBomFilesInEveryLetterCase)
{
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
            test::WaitFor([view] { return view->model()->rowCount(view->rootIndex()) >= 3; }, 5000);
            QTest::qWait(200);  // let the folder finish loading
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
            }
        })};
        ClickBomFile();
    }
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"AMP.BOM", "Amp.Bom", "amp.bom"}));
}

TEST_F(MainWindowTest, NonAsciiFolderNames)
{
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
    const std::function<void(TFormMain*)> ways[] = {
        [](TFormMain* form) { QTest::mouseClick(form->QuitBtn, Qt::LeftButton); },
        [](TFormMain* form) { form->Exit1->trigger(); },
        [](TFormMain* form) { form->close(); },
    };
    for (const auto& way : ways) {
        QPointer<TFormMain> form = new TFormMain;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        Application->setQuitOnLastWindowClosed(true);
        QTimer::singleShot(0, form, [&] { way(form); });
        EXPECT_EQ(Application->exec(), 0);
        Application->setQuitOnLastWindowClosed(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull()) << "the window and its table are gone";
        EXPECT_EQ(FormMain, nullptr);
    }
}

TEST_F(MainWindowTest, SavesAPictureForReview)
{
    const QByteArray folder = qgetenv("KELVO_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set KELVO_SCREENSHOTS to a folder to save the picture";
    EXPECT_TRUE(form->grab().save(QString::fromLocal8Bit(folder) + "/kelvo-main-window.png"));
}

}  // namespace
}  // namespace kelvo

#include "mainwindow_test.moc"
