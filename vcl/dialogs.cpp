#include "dialogs.h"

#include "application.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

namespace kelvo {

namespace {

/// The width a name column needs to show a usual report's name whole.
constexpr int nameColumnWidth = 220;
/// The narrowest the list of places beside the files gets to give room to long names.
constexpr int narrowPlaces = 90;

/// Qt's dialog opens at a size that cuts its own columns ("374...tes", "pla...ent"): the
/// columns after the name take the width of what they show, the name column what is
/// left, and the dialog opens wide enough for the usual texts of those columns beside a
/// name column of useful width.
void FitColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>("treeView");
    if (view == nullptr) return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // Before the folder is read, the columns are measured on texts like their widest usual
    // ones: a size in bytes, a long type name, a date and time in the user's format.
    const QFontMetrics metrics = view->fontMetrics();
    const int margin = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 12;
    const QString samples[] = {
        QLocale().formattedDataSize(1023, 1, QLocale::DataSizeTraditionalFormat),
        "plain text document",
        QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat),
    };
    int wanted = nameColumnWidth;
    for (int column = 1; column < header->count() && column <= 3; ++column) {
        wanted += std::max(metrics.horizontalAdvance(samples[column - 1]), header->sectionSizeHint(column)) + margin;
    }
    const int missing = wanted - view->viewport()->width();
    if (missing <= 0) return;
    int width = dialog.width() + missing;
    if (const QScreen* screen = dialog.screen()) width = std::min(width, screen->availableGeometry().width());
    dialog.resize(width, dialog.height());
}

/// Widens the dialog, within the screen, so that its name column shows the longest name
/// in the folder shown whole: real reports have long names
/// ("maixuancanh2003_4-Layers-STM32-Ethernet-MiniPLC-Board_DOANTOTNGHIEP.BOM").
void FitNames(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>("treeView");
    if (view == nullptr || view->model() == nullptr) return;
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    // A folder of thousands of files is measured on its first ones.
    const int rows = std::min(model->rowCount(root), 5000);
    int widest = 0;
    for (int row = 0; row < rows; ++row) widest = std::max(widest, view->sizeHintForIndex(model->index(row, 0, root)).width());
    const int missing = widest + view->indentation() * (view->rootIsDecorated() ? 1 : 0) - view->header()->sectionSize(0);
    if (missing <= 0) return;
    int width = dialog.width() + missing;
    if (const QScreen* screen = dialog.screen()) width = std::min(width, screen->availableGeometry().width());
    const int rest = missing - std::max(0, width - dialog.width());
    if (width > dialog.width()) dialog.resize(width, dialog.height());
    // At the screen's width, the list of places beside the files gives up room, down to a
    // narrow column.
    auto* splitter = dialog.findChild<QSplitter*>("splitter");
    if (rest <= 0 || splitter == nullptr || splitter->count() < 2) return;
    QList<int> sizes = splitter->sizes();
    const int given = std::min(rest, sizes[0] - narrowPlaces);
    if (given <= 0) return;
    sizes[0] -= given;
    sizes[1] += given;
    splitter->setSizes(sizes);
}

/// Fits the columns when the dialog is shown: only then has it laid out its view, and it is
/// not yet on the screen.
class FitColumnsOnShow : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !done_) {
            done_ = true;
            FitColumns(*static_cast<QFileDialog*>(watched));
        }
        return false;
    }

private:
    bool done_ = false;
};

}  // namespace

bool TOpenDialog::Execute(QWidget* parent)
{
    QFileDialog dialog(parent, Title);
    // Qt's own dialog matches name filters without regard to case; a native one may not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(Filter);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!FileName.empty()) {
        const QFileInfo last(ToQt(FileName));
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    }
    // The size the user gave it last time, else one that shows its columns whole.
    FitColumnsOnShow fitter;
    if (size_.isValid()) {
        dialog.resize(size_);
    } else {
        dialog.installEventFilter(&fitter);
    }
    // Each folder the dialog shows, once read, widens it to show its longest name.
    if (auto* files = dialog.findChild<QFileSystemModel*>()) {
        QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog, [&dialog] { FitNames(dialog); },
                         Qt::QueuedConnection);
    }
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    size_ = dialog.size();
    if (!accepted) return false;
    FileName = FromQt(dialog.selectedFiles().constFirst());
    return true;
}

}  // namespace kelvo
