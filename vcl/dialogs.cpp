#include "dialogs.h"

#include "application.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

namespace kelvo {

namespace {

/// The width a name column needs to show a usual report's name whole.
constexpr int nameColumnWidth = 220;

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
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    size_ = dialog.size();
    if (!accepted) return false;
    FileName = FromQt(dialog.selectedFiles().constFirst());
    return true;
}

}  // namespace kelvo
