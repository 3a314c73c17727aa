#include "KelvoMain.h"

#include "Version.h"

#include "application.h"
#include "forms.h"
#include "paths.h"
#include "settings.h"

#include <QButtonGroup>
#include <QPointer>
#include <QDesktopServices>
#include <QUrl>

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
        palette.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
        edit->setPalette(palette);
    }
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
    bind(QuitBtn, &QPushButton::clicked, &TFormMain::QuitBtnClick);
    bind(BomFileBtn, &QPushButton::clicked, &TFormMain::BomFileBtnClick);
    bind(delimiterItems, &QButtonGroup::idClicked, &TFormMain::DelimiterClick);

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

void TFormMain::BomFileBtnClick(QObject*)
{
    if (!CheckAllParts->isChecked() && !CheckPartsCount->isChecked()) {
        ShowMessageBox("Select Output Option(s)!");
        return;
    }
    const std::string settingsPath = ExtractFilePath(Application->ExeName) + "Kelvo.INF";
    OpenDialog1.FileName = LoadLastBom(settingsPath);
    OpenDialog1.Title = "Select BOM File...";
    if (!OpenDialog1.Execute(this)) return;
    const std::string bomPath = OpenDialog1.FileName;

    BomFileBtn->setEnabled(false);
    QuitBtn->setEnabled(false);
    Edit1->setText("Now Processing...");
    Edit2->setText(ToQt(bomPath));
    // The closing steps run on every way out from here, an exception from below included.
    struct ClosingSteps {
        TFormMain* form;
        ~ClosingSteps()
        {
            form->BomFileBtn->setEnabled(true);
            form->QuitBtn->setEnabled(true);
            form->Edit1->setText("Done !");
        }
    } closing{this};

    std::string detail;
    const std::string result = BomFile->ReadBom(bomPath, &detail);
    if (!result.empty()) {
        ShowMessageBox(result, detail);
        return;
    }
    if (CheckAllParts->isChecked()) {
        const std::string written = BomFile->WriteAllParts(bomPath, DelimStr, &detail);
        if (!written.empty()) ShowMessageBox(written, detail);
    }
    if (CheckPartsCount->isChecked()) {
        const std::string written = BomFile->WritePartsCount(bomPath, DelimStr, &detail);
        if (!written.empty()) ShowMessageBox(written, detail);
    }
    if (CheckToExcel->isChecked()) SendToExcel(bomPath);
    SaveLastBom(settingsPath, bomPath);
}

void TFormMain::SendToExcel(const std::string& bomPath)
{
    TBomFile::WorkbookOptions sheets;
    sheets.AllParts = CheckAllParts->isChecked();
    sheets.PartsCount = CheckPartsCount->isChecked();
    std::string detail;
    const std::string written = BomFile->WriteWorkbook(bomPath, sheets, &detail);
    if (!written.empty()) {
        ShowMessageBox(written, detail);
        return;
    }
    const std::string workbook = WorkbookPath(bomPath);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(ToQt(workbook)))) {
        ShowMessageBox("No program could open the workbook " + workbook);
    }
}

}  // namespace kelvo
