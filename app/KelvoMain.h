#pragma once

#include "bomfile.h"
#include "dialogs.h"
#include "kelvoversion.h"
#include "ui_KelvoMain.h"
#include "windowreporter.h"

#include <QMainWindow>

#include <string>
#include <vector>

namespace kelvo {

/// The main window: output options, status and path lines, "Bom File" and "Quit", and the
/// conversion run. Its controls come from the stored layout KelvoMain.ui.
class TFormMain : public QMainWindow, public Ui::TFormMain {
public:
    explicit TFormMain(QWidget* owner = nullptr);
    ~TFormMain() override;

    void Exit1Click(QObject* sender);
    void FormCreate(QObject* sender);
    void FormDestroy(QObject* sender);
    /// Help / About: shows the About box; the control that had the focus has it again after.
    void About1Click(QObject* sender);
    void QuitBtnClick(QObject* sender);
    /// The conversion run: output check, open dialog, read, the chosen lists, the saved path.
    void BomFileBtnClick(QObject* sender);
    /// The same run without the dialog, for the reports named on the command line or
    /// dropped on the window, in turn.
    void ConvertFiles(const std::vector<std::string>& bomPaths);
    void DelimiterClick(QObject* sender);
    void Open1Click(QObject* sender);
    /// File / Code Page...: the code page of reports that are not UTF-8 text, for the
    /// workbook, until the program ends (not stored).
    void CodePage1Click(QObject* sender);
    /// File / Purchase List...: shows the purchase list's dialog (made at first use).
    void PurchaseList1Click(QObject* sender);
    /// File / Compare Reports: asks for the old report, then the new one, writes their
    /// comparison beside the new one with the window's delimiter (and the workbook when
    /// "Send to Excel" is ticked) and shows the summary.
    void Compare1Click(QObject* sender);

    static std::string ProgramName() { return KELVO_PROGRAM_NAME; }
    static std::string VersionText() { return KELVO_VERSION_TEXT; }

    TBomFile* BomFile = nullptr;
    /// "\t" or ",": the delimiter of the next run's lists.
    std::string DelimStr;
    /// The code page the workbook reads reports in that are not UTF-8 text, as File / Code
    /// Page... chose it; empty for the one of the user's language.
    std::string Encoding;
    TOpenDialog OpenDialog1;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    /// True when a list is ticked; else says so in a box.
    bool OutputChosen();
    /// Converts the reports with what is ticked ("Send to Excel" adds the workbook, which
    /// the desktop then opens), with the status texts, the boxes and the remembered path.
    void RunConversion(const std::vector<std::string>& bomPaths);
    /// Compares the two reports with the window's options, the status texts and the boxes.
    void RunComparison(const std::string& oldPath, const std::string& newPath);
    /// The status and path lines a run shows itself in, and the buttons it holds off.
    WindowReporter::Status RunStatus();

    bool focusShown_ = false;
    class TFormPurchase* purchase_ = nullptr;
};

extern TFormMain* FormMain;

}  // namespace kelvo
