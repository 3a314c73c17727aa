#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace kelvo {

/// File / Purchase List...: the reports of a build with their board counts (added with
/// Add..., dropped on the table, or named by AddReports; each read when added, its parts
/// or why it cannot be read shown beside it), the spares, the fit-all and plain order file
/// check boxes, the part number column and Write..., which asks for the file and writes
/// the purchase list through the core.
class TFormPurchase : public QDialog {
public:
    explicit TFormPurchase(QWidget* owner);

    /// Adds reports to the table, each for one board (at most MaxReports in all), and reads
    /// each: the Parts column shows its parts, or why it cannot be read, or that it is a
    /// report added already.
    void AddReports(const std::vector<std::string>& paths);
    /// Writes the purchase list of the table's reports at path; boxes tell failures and
    /// warnings. The workbook is opened when openWorkbook says so.
    void WriteTo(const std::string& path, bool openWorkbook);

    QTableWidget* Reports = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QDoubleSpinBox* SparesPercent = nullptr;
    QSpinBox* SparesExtra = nullptr;
    QCheckBox* FitAll = nullptr;
    QCheckBox* Plain = nullptr;
    QComboBox* PartNumber = nullptr;  ///< "(none)", then the extra columns of the reports
    QPushButton* WriteBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QLabel* Status = nullptr;

private:
    void AddBtnClick();
    void RemoveBtnClick();
    void WriteBtnClick();
    void UpdateButtons();
    QFormLayout* MakeSettings();
    /// The reports or settings changed: the status of the last write no longer holds.
    void Changed();
    void MarkSameReports();
    void OfferPartNumbers();

    std::string lastFolder_;   // of the last report added
    std::string lastWritten_;  // the folder of the last list written
    QObject* enterEndsEdit_ = nullptr;  // Enter in a number box ends its edit, nothing more
};

}  // namespace kelvo
