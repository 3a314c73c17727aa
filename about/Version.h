#pragma once

#include <QDialog>

namespace kelvo {

/// The About box: a drawn logo, the maker, a contact line and the program's name and
/// version. A click anywhere closes it. It opens centred over the application's main form.
class TFormVersion : public QDialog {
public:
    explicit TFormVersion(QWidget* owner = nullptr);
    ~TFormVersion() override;

    void FormPaint(QObject* sender);
    void FormClick(QObject* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

extern TFormVersion* FormVersion;

/// The program's icon: 32 by 32 pixels, 16 colours.
QIcon KelvoIcon();

}  // namespace kelvo
