#include "purchasedialog.h"

#include "boxes.h"

#include "KelvoMain.h"
#include "application.h"
#include "codepage.h"
#include "paths.h"
#include "jobs.h"
#include "purchaselist.h"
#include "reportguard.h"
#include "table.h"
#include "windowreporter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <new>

namespace kelvo {

namespace {

/// The dropped local files that are regular files (or links to one), and the folders.
struct Dropped {
    std::vector<std::string> reports;
    std::vector<std::string> folders;
    bool Any() const { return !reports.empty() || !folders.empty(); }
};

Dropped DroppedReports(const QMimeData* data)
{
    Dropped dropped;
    if (data == nullptr || !data->hasUrls()) return dropped;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const std::string path = FromQt(url.toLocalFile());
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) continue;
        if (S_ISREG(info.st_mode)) dropped.reports.push_back(path);
        if (S_ISDIR(info.st_mode)) dropped.folders.push_back(path);
    }
    return dropped;
}

/// A report as read when it is added: its parts and extra columns, or why it cannot be read.
struct ReportRead {
    bool ok = false;
    std::string words;  // "42 parts", or the reason in words
    std::string detail;
    QStringList columns;
};

ReportRead ReadReport(const std::string& path)
{
    ReportRead read;
    try {
        TBomFile bom;
        Result failed = bom.ReadBom(path);
        if (!failed) failed = bom.NegativeQuantity();
        if (failed) {
            failed->report = path;
            const TBox box = FailureBox({*failed});
            read.words = "not readable: " + (failed->reason.empty() ? failed->Text() : failed->reason);
            read.detail = box.informative.empty() ? box.text : box.informative;
            return read;
        }
        std::int64_t parts = 0;
        for (const Item& item : bom.Items) parts += item.Qty;
        read.ok = true;
        read.words = std::to_string(parts) + (parts == 1 ? " part" : " parts");
        read.detail = std::to_string(bom.Items.size()) + (bom.Items.size() == 1 ? " item" : " items");
        for (std::size_t j = 0; j < bom.ExtraColumns(); ++j) read.columns << ToQt(bom.ExtraColumnName(j));
    } catch (const std::bad_alloc&) {
        read.words = "not readable: too large for the memory left";
    }
    return read;
}

// Where a row keeps what its report read to.
constexpr int ReadOk = Qt::UserRole;
constexpr int ReadWords = Qt::UserRole + 1;
constexpr int ReadDetail = Qt::UserRole + 2;
constexpr int ReadColumns = Qt::UserRole + 3;

/// The table of reports takes reports dropped on it, and a digit typed on a row starts
/// a new board count for it.
class ReportTable : public QTableWidget {
public:
    ReportTable(TFormPurchase& form) : QTableWidget(0, 2, &form), form_(form) { setAcceptDrops(true); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        auto* boards = currentRow() < 0 ? nullptr : qobject_cast<QSpinBox*>(cellWidget(currentRow(), 1));
        const QString typed = event->text();
        if (boards == nullptr || typed.size() != 1 || !typed[0].isDigit()) return QTableWidget::keyPressEvent(event);
        boards->setFocus(Qt::OtherFocusReason);
        // Once the box has taken the focus (and selected its count), the digit replaces it.
        const int key = event->key();
        QTimer::singleShot(0, boards, [boards, key, typed] {
            boards->selectAll();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
            QApplication::sendEvent(boards, &press);
        });
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (DroppedReports(event->mimeData()).Any()) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (DroppedReports(event->mimeData()).Any()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        const Dropped dropped = DroppedReports(event->mimeData());
        if (!dropped.Any()) return;
        event->acceptProposedAction();
        Guarded([&] {
            if (!dropped.reports.empty()) form_.AddReports(dropped.reports);
            if (dropped.folders.empty()) return;
            // A folder dropped by a slip must not vanish unsaid.
            std::string text = "A folder is no report: drop the BOM files themselves. Not added:";
            for (const std::string& folder : dropped.folders) text += "\n" + folder;
            ShowMessageBox(text);
        });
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
    Reports->setColumnCount(3);
    Reports->setHorizontalHeaderLabels({"Report", "Boards", "Parts"});
    Reports->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Reports->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    Reports->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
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

    QFormLayout* settings = MakeSettings();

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
    connect(SparesPercent, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] { Changed(); });
    connect(SparesExtra, qOverload<int>(&QSpinBox::valueChanged), this, [this] { Changed(); });
    connect(FitAll, &QCheckBox::toggled, this, [this] { Changed(); });
    connect(Plain, &QCheckBox::toggled, this, [this] { Changed(); });
    connect(PartNumber, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { Changed(); });
    UpdateButtons();
}

/// The spares, the part number column and the two check boxes, under the reports.
QFormLayout* TFormPurchase::MakeSettings()
{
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
    // Made in the order they are shown, top to bottom: Tab follows the order of making.
    PartNumber = new QComboBox(this);
    PartNumber->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    PartNumber->setToolTip("The column of the manufacturer part number: items that state one are one part per number");
    PartNumber->addItem("(none)");
    FitAll = new QCheckBox("&Fit all: buy parts marked not fitted (DNP, ...) too", this);
    Plain = new QCheckBox("&Plain order file: the column headings first, parts not fitted left out", this);
    auto* settings = new QFormLayout;
    settings->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    settings->addRow("&Spares:", SparesPercent);
    settings->addRow("Spares &extra per part:", SparesExtra);
    settings->addRow("Part &number column:", PartNumber);
    settings->addRow(FitAll);
    settings->addRow(Plain);
    if (auto* label = qobject_cast<QLabel*>(settings->labelForField(SparesPercent))) label->setBuddy(SparesPercent);
    if (auto* label = qobject_cast<QLabel*>(settings->labelForField(SparesExtra))) label->setBuddy(SparesExtra);
    if (auto* label = qobject_cast<QLabel*>(settings->labelForField(PartNumber))) label->setBuddy(PartNumber);
    return settings;
}

void TFormPurchase::Changed()
{
    Status->clear();
    Status->setToolTip(QString());
}

/// Each row's Parts cell: what its report read to, or, for a report added already (by
/// another name too), which row it repeats, as its parts would be counted again.
void TFormPurchase::MarkSameReports()
{
    std::vector<FileId> ids;
    for (int row = 0; row < Reports->rowCount(); ++row) {
        ids.push_back(FileId::Of(Reports->item(row, 0)->data(Qt::UserRole).toByteArray().toStdString()));
    }
    for (int row = 0; row < Reports->rowCount(); ++row) {
        QTableWidgetItem* parts = Reports->item(row, 2);
        QString text = parts->data(ReadWords).toString();
        QString tip = parts->data(ReadDetail).toString();
        bool warn = !parts->data(ReadOk).toBool();
        for (int before = 0; before < row; ++before) {
            if (!(ids[row] == ids[before])) continue;
            text = "the same report as row " + QString::number(before + 1) + ": counted again";
            tip = "Its parts are counted again; a board count sets how many boards.";
            warn = true;
            break;
        }
        parts->setText(text);
        parts->setToolTip(tip);
        parts->setIcon(warn ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
    }
}

/// The part number columns to choose from: the extra columns of the reports, each name
/// once (letter case ignored, as the list matches it); the choice kept while it is offered.
void TFormPurchase::OfferPartNumbers()
{
    const QString chosen = PartNumber->currentIndex() > 0 ? PartNumber->currentText() : QString();
    QStringList names;
    std::vector<std::string> folded;
    for (int row = 0; row < Reports->rowCount(); ++row) {
        for (const QString& name : Reports->item(row, 2)->data(ReadColumns).toStringList()) {
            const std::string key = FoldedHeading(FromQt(name));
            if (std::find(folded.begin(), folded.end(), key) != folded.end()) continue;
            folded.push_back(key);
            names << name;
        }
    }
    const QSignalBlocker quiet(PartNumber);
    PartNumber->clear();
    PartNumber->addItem("(none)");
    PartNumber->addItems(names);
    const int at = chosen.isEmpty() ? 0 : PartNumber->findText(chosen);
    PartNumber->setCurrentIndex(at < 0 ? 0 : at);
    if (at < 0) Changed();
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
        connect(boards, qOverload<int>(&QSpinBox::valueChanged), this, [this] { Changed(); });
        const ReportRead read = ReadReport(path);
        auto* parts = new QTableWidgetItem;
        parts->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        parts->setData(ReadOk, read.ok);
        parts->setData(ReadWords, ToQt(read.words));
        parts->setData(ReadDetail, ToQt(read.detail));
        parts->setData(ReadColumns, read.columns);
        Reports->setItem(row, 2, parts);
        lastFolder_ = FromQt(QFileInfo(ToQt(path)).absolutePath());
    }
    MarkSameReports();
    OfferPartNumbers();
    Reports->resizeColumnToContents(1);
    Reports->resizeColumnToContents(2);
    UpdateButtons();
    Changed();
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
    MarkSameReports();
    OfferPartNumbers();
    UpdateButtons();
    Changed();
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
    // Where the last list went, else beside the reports.
    const std::string& folder = !lastWritten_.empty() ? lastWritten_ : lastFolder_;
    if (!folder.empty()) dialog.setDirectory(ToQt(folder));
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
    settings.Plain = Plain->isChecked();
    if (PartNumber->currentIndex() > 0) settings.PartNumberColumn = FromQt(PartNumber->currentText());

    const auto* main = dynamic_cast<TFormMain*>(parentWidget());
    // The code page chosen in the window for this session, as its conversions use.
    const std::string encoding = main != nullptr && !main->Encoding.empty() ? main->Encoding : DefaultCodePage();
    WindowReporter::Status status{[this](const std::string& text, const std::string& path) {
                                      Status->setText(ToQt(text));
                                      if (!path.empty()) Status->setToolTip(ToQt(path));
                                  },
                                  [](bool) {}};
    WindowReporter reporter(status, encoding == DefaultCodePage(), openWorkbook);
    // The next Write... opens where this list went.
    if (Run({PurchaseJob(reports, settings, path, encoding)}, reporter)) lastWritten_ = FromQt(QFileInfo(ToQt(path)).absolutePath());
}

}  // namespace kelvo
