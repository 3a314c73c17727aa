#pragma once

#include <QSize>
#include <QString>

#include <string>

class QWidget;

namespace kelvo {

/// The file open dialog: Title, Filter and FileName in, FileName (a full path, as bytes)
/// out. The file need not exist. The filter matches names in any letter case, so
/// "*.BOM" lists amp.bom and Amp.Bom too, as users of the program expect.
class TOpenDialog {
public:
    QString Title;
    QString Filter;
    std::string FileName;

    /// Shows the dialog modally, wide enough for its columns or at the size the user gave
    /// it last, and wider (within the screen) where a folder's longest name needs it;
    /// true when the user accepted a file name.
    bool Execute(QWidget* parent);

private:
    QSize size_;
};

}  // namespace kelvo
