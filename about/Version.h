#pragma once

#include <QColor>
#include <QDialog>

namespace kelvo {

/// The About box: a drawn logo, the maker, a contact line and the program's name and
/// version. A click anywhere closes it, as do Enter, Space and Escape. It opens centred
/// over the application's main form.
/// It draws on the colours its picture was made for, whatever the desktop's theme: black
/// texts and the navy logo are unreadable on a dark one.
class TFormVersion : public QDialog {
public:
    /// The light button face behind everything, and the menu colour of the texts' cells.
    struct TPictureColours {
        QColor ButtonFace{240, 240, 240};
        QColor Menu{240, 240, 240};
    };
    TPictureColours Colours;

    explicit TFormVersion(QWidget* owner = nullptr);
    ~TFormVersion() override;

    void FormPaint(QObject* sender);
    void FormClick(QObject* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

extern TFormVersion* FormVersion;

/// The program's icon: 32 by 32 pixels, 16 colours.
QIcon KelvoIcon();

}  // namespace kelvo
