#include "KelvoMain.h"

#include "Version.h"

#include "application.h"
#include "boxes.h"
#include "codepagedialog.h"
#include "comparison.h"
#include "jobs.h"
#include "forms.h"
#include "paths.h"
#include "purchasedialog.h"
#include "settings.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QTimer>
#include <QPointer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

#include <optional>

namespace kelvo {

TFormMain* FormMain = nullptr;

TFormMain::TFormMain(QWidget* owner) : QMainWindow(owner)
{
    setupUi(this);
    setFont(WindowFont());
    MakeFixedForm(this, QSize(280, 260), TPosition::poDesktopCenter);
    if (Application != nullptr && Application->MainForm == nullptr) Application->MainForm = this;
    // The status and path lines are read-only texts: they take the menu's background.
    for (QLineEdit* edit : {Edit1, Edit2}) {
        QPalette palette = edit->palette();
        // The menu's text colour with it, so that a dark theme keeps the lines readable.
        const QPalette menu = QApplication::palette("QMenu");
        palette.setColor(QPalette::Base, menu.color(QPalette::Window));
        palette.setColor(QPalette::Text, menu.color(QPalette::WindowText));
        edit->setPalette(palette);
    }
    // Group box titles sit on the frame's top line, with the frame below the boxes' first
    // controls, and a check box's text starts close to its box, so that "Send to Excel"
    // fits its place.
    // The menus' separator and the chosen delimiter's dot are drawn in a colour halfway
    // between the window's and its text's: a theme's own shades of them vanish on a dark
    // window (Adwaita's dark theme, a dark palette).
    const QPalette colours = palette();
    const auto between = [](const QColor& a, const QColor& b) {
        return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2).name();
    };
    const QString line = between(colours.color(QPalette::Window), colours.color(QPalette::WindowText));
    const QString dot = colours.color(QPalette::Text).name();
    const QString well = colours.color(QPalette::Base).name();
    setStyleSheet("QGroupBox { border: 1px solid palette(mid); margin-top: 7px; }"
                  "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0px 2px;"
                  " background-color: palette(window); }"
                  "QCheckBox, QRadioButton { spacing: 3px; }"
                  "QMenu::separator { height: 1px; margin: 3px 6px; background: " + line + "; }"
                  "QRadioButton::indicator { width: 11px; height: 11px; border-radius: 6px; border: 1px solid " +
                  line + "; background: " + well + "; }"
                  "QRadioButton::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5,"
                  " fx:0.5, fy:0.5, stop:0 " + dot + ", stop:0.45 " + dot + ", stop:0.6 " + well + ", stop:1 " + well +
                  "); }");
    OpenDialog1.Filter = "BOM file(*.BOM)";

    auto* delimiterItems = new QButtonGroup(Delimiter);
    delimiterItems->addButton(DelimiterTab, 0);
    delimiterItems->addButton(DelimiterComma, 1);

    // Every handler in one place, each guarded so that no exception crosses the event loop.
    const auto bind = [this](auto* source, auto signal, void (TFormMain::*handler)(QObject*)) {
        connect(source, signal, this, [this, source, handler] { Guarded([&] { (this->*handler)(source); }); });
    };
    bind(Exit1, &QAction::triggered, &TFormMain::Exit1Click);
    bind(About1, &QAction::triggered, &TFormMain::About1Click);
    bind(Open1, &QAction::triggered, &TFormMain::Open1Click);
    bind(PurchaseList1, &QAction::triggered, &TFormMain::PurchaseList1Click);
    bind(Compare1, &QAction::triggered, &TFormMain::Compare1Click);
    bind(CodePage1, &QAction::triggered, &TFormMain::CodePage1Click);
    bind(QuitBtn, &QPushButton::clicked, &TFormMain::QuitBtnClick);
    bind(BomFileBtn, &QPushButton::clicked, &TFormMain::BomFileBtnClick);
    bind(delimiterItems, &QButtonGroup::idClicked, &TFormMain::DelimiterClick);

    for (QPushButton* button : {BomFileBtn, QuitBtn}) button->installEventFilter(this);
    setAcceptDrops(true);

    FormMain = this;
    FormCreate(this);
}

TFormMain::~TFormMain()
{
    FormDestroy(this);
    if (FormMain == this) FormMain = nullptr;
}

void TFormMain::FormCreate(QObject*)
{
    BomFile = new TBomFile;
    setWindowTitle(ToQt(ProgramName()));
    CheckAllParts->setChecked(true);
    CheckPartsCount->setChecked(true);
    CheckToExcel->setChecked(false);
    DelimiterComma->setChecked(true);
    DelimStr = ",";
    Edit1->setText("Select BOM file...");
    Edit2->setText("");
}

void TFormMain::FormDestroy(QObject*)
{
    delete BomFile;
    BomFile = nullptr;
}

void TFormMain::About1Click(QObject*)
{
    if (FormVersion == nullptr) return;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // A dialog of the main window, transient for it, so that it cannot be minimised away
    // while the window waits for it.
    if (FormVersion->parentWidget() == nullptr) FormVersion->setParent(this, FormVersion->windowFlags());
    FormVersion->exec();
    activateWindow();
    if (focus != nullptr && isAncestorOf(focus)) {
        focus->setFocus();
    } else {
        setFocus();
    }
}

void TFormMain::DelimiterClick(QObject*) { DelimStr = DelimiterTab->isChecked() ? "\t" : ","; }

void TFormMain::QuitBtnClick(QObject*) { close(); }

void TFormMain::Exit1Click(QObject*) { close(); }

void TFormMain::Open1Click(QObject* sender) { BomFileBtnClick(sender); }

void TFormMain::CodePage1Click(QObject*)
{
    TFormCodePage dialog(this, Encoding.empty() ? DefaultCodePage() : Encoding, DefaultCodePage());
    if (dialog.exec() == QDialog::Accepted) Encoding = dialog.Encoding();
}

void TFormMain::PurchaseList1Click(QObject*)
{
    if (purchase_ == nullptr) {
        purchase_ = new TFormPurchase(this);
        // Modal to the window: no conversion or comparison runs under it, and a box it
        // shows gives the keyboard back to it, not to the window's Quit button.
        purchase_->setWindowModality(Qt::WindowModal);
    }
    purchase_->show();
    purchase_->raise();
    purchase_->activateWindow();
}

void TFormMain::BomFileBtnClick(QObject*)
{
    if (!OutputChosen()) return;
    const std::string settingsPath = SettingsPath(Application->ExeName);
    OpenDialog1.FileName = LoadLastBom(settingsPath);
    OpenDialog1.Title = "Select BOM File...";
    if (!OpenDialog1.Execute(this)) return;
    RunConversion({OpenDialog1.FileName});
}

void TFormMain::Compare1Click(QObject*)
{
    const std::string settingsPath = SettingsPath(Application->ExeName);
    OpenDialog1.FileName = LoadLastBom(settingsPath);
    OpenDialog1.Title = "Select Old BOM File...";
    if (!OpenDialog1.Execute(this)) return;
    const std::string oldPath = OpenDialog1.FileName;
    // The new revision is most often beside the old one.
    OpenDialog1.FileName = FromQt(QFileInfo(ToQt(oldPath)).absolutePath()) + "/";
    OpenDialog1.Title = "Select New BOM File...";
    if (!OpenDialog1.Execute(this)) return;
    RunComparison(oldPath, OpenDialog1.FileName);
}

void TFormMain::ConvertFiles(const std::vector<std::string>& bomPaths)
{
    if (bomPaths.empty() || !OutputChosen()) return;
    Guarded([&] { RunConversion(bomPaths); });
}

bool TFormMain::OutputChosen()
{
    if (CheckAllParts->isChecked() || CheckPartsCount->isChecked()) return true;
    ShowMessageBox("Select Output Option(s)!");
    return false;
}

WindowReporter::Status TFormMain::RunStatus()
{
    return {[this](const std::string& status, const std::string& path) {
                // The line is narrow: its start ("Compared: 1 added, ...") stays in view,
                // not the end a line edit scrolls to, and the whole text is its tip.
                Edit1->setText(ToQt(status));
                Edit1->setCursorPosition(0);
                Edit1->setToolTip(ToQt(status));
                if (!path.empty()) Edit2->setText(ToQt(path));
            },
            [this](bool busy) {
                BomFileBtn->setEnabled(!busy);
                QuitBtn->setEnabled(!busy);
            }};
}

void TFormMain::RunConversion(const std::vector<std::string>& bomPaths)
{
    ConvertOptions options;
    options.AllParts = CheckAllParts->isChecked();
    options.PartsCount = CheckPartsCount->isChecked();
    options.Delimiter = DelimStr;
    options.Workbook = CheckToExcel->isChecked();
    options.Encoding = Encoding.empty() ? DefaultCodePage() : Encoding;
    // The lists' path line names the report as the user reached it, made absolute (links
    // kept), however it came: the same report gives the same lists.
    std::vector<std::string> reports;
    for (const std::string& path : bomPaths) {
        const std::string absolute = AbsoluteBomPath(path);
        reports.push_back(absolute.empty() ? path : absolute);
    }
    WindowReporter reporter(RunStatus(), options.Encoding == DefaultCodePage(), true);
    Run(ListJobs(reports, options), reporter);
}

void TFormMain::RunComparison(const std::string& oldPath, const std::string& newPath)
{
    CompareOptions options;
    options.Delimiter = DelimStr;
    options.Workbook = CheckToExcel->isChecked();
    options.Encoding = Encoding.empty() ? DefaultCodePage() : Encoding;
    WindowReporter reporter(RunStatus(), options.Encoding == DefaultCodePage(), true);
    Run({ComparisonJob(oldPath, newPath, options)}, reporter);
}

namespace {

/// What a drop holds: the reports, and the rest by the names the user knows them by.
struct DroppedItems {
    std::vector<std::string> reports;
    std::vector<std::string> others;
};

/// A report is a regular file, or a link to one; a folder, a FIFO, a device, a broken link
/// or anything not a local file is not (reading a FIFO would wait for ever).
DroppedItems SortDrop(const QMimeData* data)
{
    DroppedItems items;
    if (data == nullptr || !data->hasUrls()) return items;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            items.others.push_back(FromQt(url.toDisplayString()));
            continue;
        }
        const std::string path = FromQt(url.toLocalFile());
        struct stat info {};
        const bool report = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        (report ? items.reports : items.others).push_back(path);
    }
    return items;
}

}  // namespace

// A drop that holds no report is refused while it is dragged: the cursor says so.
void TFormMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (!SortDrop(event->mimeData()).reports.empty()) event->acceptProposedAction();
}

void TFormMain::dragMoveEvent(QDragMoveEvent* event)
{
    if (!SortDrop(event->mimeData()).reports.empty()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event)
{
    const DroppedItems items = SortDrop(event->mimeData());
    if (items.reports.empty()) return;
    event->acceptProposedAction();
    // The run shows modal boxes: it starts once the drop itself has ended.
    QTimer::singleShot(0, this, [this, items] {
        ConvertFiles(items.reports);
        if (items.others.empty()) return;
        std::string names = "Not converted, not a file:";
        for (const std::string& name : items.others) names += "\n" + name;
        ShowBox({names, "", "", TBox::Icon::Error});
    });
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a focused button presses it, as Space does.
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button != nullptr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::changeEvent(QEvent* event)
{
    // The focus is visible from the start, as after a Tab, until the mouse takes it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !focusShown_) {
        focusShown_ = true;
        setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget* focus = focusWidget()) focus->update();
    }
    QMainWindow::changeEvent(event);
}

bool TFormMain::focusNextPrevChild(bool next)
{
    // Tab goes into the delimiters at the checked button; Qt already leaves the group past
    // the other one.
    if (!QMainWindow::focusNextPrevChild(next)) return false;
    auto* radio = qobject_cast<QRadioButton*>(QApplication::focusWidget());
    if (radio != nullptr && !radio->isChecked() && radio->parentWidget() == Delimiter) {
        QRadioButton* checked = DelimiterTab->isChecked() ? DelimiterTab : DelimiterComma;
        checked->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    return true;
}

}  // namespace kelvo
