#include "purchasedialog.h"

#include "boxes.h"

#include "KelvoMain.h"
#include "application.h"
#include "codepage.h"
#include "paths.h"
#include "jobs.h"
#include "windowreporter.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <cmath>
#include <map>

namespace kelvo {

namespace {

/// The dropped local files that are regular files, or links to one.
std::vector<std::string> DroppedReports(const QMimeData* data)
{
    std::vector<std::string> reports;
    if (data == nullptr || !data->hasUrls()) return reports;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const std::string path = FromQt(url.toLocalFile());
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) reports.push_back(path);
    }
    return reports;
}

/// The table of reports takes reports dropped on it.
class ReportTable : public QTableWidget {
public:
    ReportTable(TFormPurchase& form) : QTableWidget(0, 2, &form), form_(form) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!DroppedReports(event->mimeData()).empty()) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!DroppedReports(event->mimeData()).empty()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        const std::vector<std::string> reports = DroppedReports(event->mimeData());
        if (reports.empty()) return;
        event->acceptProposedAction();
        Guarded([&] { form_.AddReports(reports); });
    }

private:
    TFormPurchase& form_;
};

/// Enter in a number box ends the edit there: it takes the number typed and selects it, and
/// never reaches the dialog, whose default button would open a file dialog over the edit.
class EnterEndsEdit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QAbstractSpinBox*>(watched);
        if (box == nullptr || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        box->interpretText();
        box->selectAll();
        return true;
    }
};

/// A board count that is selected whenever it is entered from the keyboard, so that
/// typing replaces it: the table moves the focus into its cell itself, which a spin box
/// does not take for a Tab and would leave the cursor before the old count (4 over 1
/// giving 41 boards).
class BoardsBox : public QSpinBox {
protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QSpinBox::focusInEvent(event);
        if (event->reason() != Qt::MouseFocusReason) QTimer::singleShot(0, this, [this] { selectAll(); });
    }
};

}  // namespace

TFormPurchase::TFormPurchase(QWidget* owner)
    // A dialog of the main window: the system menu and the close box, no minimise button.
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setWindowTitle("Purchase List");
    setFont(owner != nullptr ? owner->font() : font());

    Reports = new ReportTable(*this);
    Reports->setObjectName("Reports");
    Reports->setHorizontalHeaderLabels({"Report", "Boards"});
    Reports->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Reports->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    Reports->verticalHeader()->hide();
    Reports->setSelectionBehavior(QAbstractItemView::SelectRows);
    Reports->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Reports->setMinimumSize(460, 160);
    Reports->setToolTip("Add reports with Add... or drop them here");
    // Tab leaves the table for the settings and buttons, as everywhere else in a dialog;
    // Delete removes the selected reports.
    Reports->setTabKeyNavigation(false);
    auto* remove = new QShortcut(QKeySequence::Delete, Reports, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { Guarded([&] { RemoveBtnClick(); }); });

    AddBtn = new QPushButton("&Add...", this);
    RemoveBtn = new QPushButton("&Remove", this);
    auto* reportButtons = new QVBoxLayout;
    reportButtons->addWidget(AddBtn);
    reportButtons->addWidget(RemoveBtn);
    reportButtons->addStretch();
    auto* reportsRow = new QHBoxLayout;
    reportsRow->addWidget(Reports, 1);
    reportsRow->addLayout(reportButtons);

    enterEndsEdit_ = new EnterEndsEdit(this);
    SparesPercent = new QDoubleSpinBox(this);
    SparesPercent->setDecimals(2);
    SparesPercent->setRange(0, PurchaseLimits::MaxSparesHundredths / 100.0);
    SparesPercent->setSuffix(" %");
    SparesExtra = new QSpinBox(this);
    SparesExtra->setRange(0, static_cast<int>(PurchaseLimits::MaxSparesExtra));
    for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(SparesPercent), static_cast<QAbstractSpinBox*>(SparesExtra)}) {
        box->setMinimumWidth(110);
        box->setAlignment(Qt::AlignRight);
        box->installEventFilter(enterEndsEdit_);
    }
    FitAll = new QCheckBox("&Fit all: buy parts marked not fitted (DNP, ...) too", this);
    auto* settings = new QFormLayout;
    settings->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    settings->addRow("&Spares:", SparesPercent);
    settings->addRow("Spares &extra per part:", SparesExtra);
    settings->addRow(FitAll);
    if (auto* label = qobject_cast<QLabel*>(settings->labelForField(SparesPercent))) label->setBuddy(SparesPercent);
    if (auto* label = qobject_cast<QLabel*>(settings->labelForField(SparesExtra))) label->setBuddy(SparesExtra);

    Status = new QLabel(this);
    Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    WriteBtn = new QPushButton("&Write...", this);
    CloseBtn = new QPushButton("Close", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Status, 1);
    bottom->addWidget(WriteBtn);
    bottom->addWidget(CloseBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(reportsRow, 1);
    layout->addLayout(settings);
    layout->addLayout(bottom);

    const auto bind = [this](QPushButton* button, void (TFormPurchase::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    bind(AddBtn, &TFormPurchase::AddBtnClick);
    bind(RemoveBtn, &TFormPurchase::RemoveBtnClick);
    bind(WriteBtn, &TFormPurchase::WriteBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(Reports, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

void TFormPurchase::UpdateButtons()
{
    RemoveBtn->setEnabled(!Reports->selectionModel()->selectedRows().isEmpty());
    WriteBtn->setEnabled(Reports->rowCount() > 0);
}

void TFormPurchase::AddReports(const std::vector<std::string>& paths)
{
    std::vector<std::string> skipped;
    for (const std::string& path : paths) {
        if (static_cast<std::size_t>(Reports->rowCount()) >= PurchaseLimits::MaxReports) {
            skipped.push_back(path);
            continue;
        }
        const int row = Reports->rowCount();
        Reports->insertRow(row);
        auto* name = new QTableWidgetItem(ToQt(path));
        name->setData(Qt::UserRole, QByteArray::fromStdString(path));
        name->setToolTip(ToQt(path));
        Reports->setItem(row, 0, name);
        auto* boards = new BoardsBox;
        boards->installEventFilter(enterEndsEdit_);
        boards->setRange(static_cast<int>(PurchaseLimits::MinBoards), static_cast<int>(PurchaseLimits::MaxBoards));
        boards->setValue(1);
        boards->setFrame(false);
        boards->setAlignment(Qt::AlignRight);
        Reports->setCellWidget(row, 1, boards);
        lastFolder_ = FromQt(QFileInfo(ToQt(path)).absolutePath());
    }
    Reports->resizeColumnToContents(1);
    UpdateButtons();
    if (!skipped.empty()) {
        std::string names = "A purchase list takes at most 100 reports; not added:";
        for (const std::string& name : skipped) names += "\n" + name;
        ShowMessageBox(names);
    }
}

void TFormPurchase::AddBtnClick()
{
    QFileDialog dialog(this, "Add BOM Files...");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter("BOM file(*.BOM)");
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!lastFolder_.empty()) dialog.setDirectory(ToQt(lastFolder_));
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<std::string> paths;
    for (const QString& file : dialog.selectedFiles()) paths.push_back(FromQt(file));
    AddReports(paths);
}

void TFormPurchase::RemoveBtnClick()
{
    const QModelIndexList rows = Reports->selectionModel()->selectedRows();
    std::vector<int> numbers;
    for (const QModelIndex& index : rows) numbers.push_back(index.row());
    std::sort(numbers.rbegin(), numbers.rend());
    for (const int row : numbers) Reports->removeRow(row);
    UpdateButtons();
}

void TFormPurchase::WriteBtnClick()
{
    QFileDialog dialog(this, "Write Purchase List...");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = {"Workbook (*.xlsx)", "Comma-separated list (*.csv)", "Tab-separated list (*.txt)"};
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix("xlsx");
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(filter.section("*.", 1).chopped(1));
    });
    if (!lastFolder_.empty()) dialog.setDirectory(ToQt(lastFolder_));
    dialog.selectFile("purchase.xlsx");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const auto* main = dynamic_cast<TFormMain*>(parentWidget());
    WriteTo(FromQt(dialog.selectedFiles().front()), main != nullptr && main->CheckToExcel->isChecked());
}

void TFormPurchase::WriteTo(const std::string& path, bool openWorkbook)
{
    // A name typed with another ending (a report's, "x.pdf") would get a list it does not
    // name, in place of what is there.
    if (!PurchaseFormatOf(path)) {
        TBox box;
        box.text = ExtractFileName(path) + " was not written: a purchase list is a workbook (.xlsx), a comma-separated "
                   "list (.csv) or a tab-separated list (.txt).";
        box.detail = path;
        box.icon = TBox::Icon::Error;
        ShowBox(box);
        Status->setText("Not written");
        return;
    }
    std::vector<JobReport> reports;
    for (int row = 0; row < Reports->rowCount(); ++row) {
        const auto* boards = static_cast<QSpinBox*>(Reports->cellWidget(row, 1));
        reports.push_back({Reports->item(row, 0)->data(Qt::UserRole).toByteArray().toStdString(), boards->value()});
    }
    PurchaseSettings settings;
    settings.SparesHundredths = std::llround(SparesPercent->value() * 100);
    settings.SparesExtra = SparesExtra->value();
    settings.FitAll = FitAll->isChecked();

    const auto* main = dynamic_cast<TFormMain*>(parentWidget());
    // The code page chosen in the window for this session, as its conversions use.
    const std::string encoding = main != nullptr && !main->Encoding.empty() ? main->Encoding : DefaultCodePage();
    WindowReporter::Status status{[this](const std::string& text, const std::string& path) {
                                      Status->setText(ToQt(text));
                                      if (!path.empty()) Status->setToolTip(ToQt(path));
                                  },
                                  [](bool) {}};
    WindowReporter reporter(status, encoding == DefaultCodePage(), openWorkbook);
    Run({PurchaseJob(reports, settings, path, encoding)}, reporter);
}

}  // namespace kelvo
