#include "dialogs.h"

#include "application.h"

#include <QFileDialog>
#include <QFileInfo>

namespace kelvo {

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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = FromQt(dialog.selectedFiles().constFirst());
    return true;
}

}  // namespace kelvo
