#pragma once

#include <QDialog>

namespace kelvo {

/// The About box: a drawn logo, the maker, a contact line and the program's name and
/// version. A click anywhere closes it.
class TFormVersion : public QDialog {
public:
    explicit TFormVersion(QWidget* owner = nullptr);
    ~TFormVersion() override;

    void FormPaint(QObject* sender);
    void FormClick(QObject* sender);

    /// The contact line (text 3).
    static const char* ContactText() { return "kelvo@example.org"; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

extern TFormVersion* FormVersion;

/// A font of these faces whose character cell (ascent plus descent) is at most cellHeight
/// pixels high and as close to it as the font allows.
QFont FontWithCellHeight(const QStringList& families, int cellHeight, bool bold, bool italic);

/// The program's icon: 32 by 32 pixels, 16 colours.
QIcon KelvoIcon();

}  // namespace kelvo
