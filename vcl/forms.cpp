#include "forms.h"

#include "application.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace kelvo {

namespace {

/// Keeps a form at its outer size and places it at its first showing.
class FormShape : public QObject {
public:
    FormShape(QWidget* form, QSize outerSize, TPosition position)
        : QObject(form), form_(form), outer_(outerSize), position_(position)
    {
        form->installEventFilter(this);
        FitFrame();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form_ && event->type() == QEvent::Show) {
            const bool first = !placed_;
            FitFrame();
            if (first) Place();
            placed_ = true;
            // A window manager adds its frame only after the window is mapped: fit the size
            // to it, and at the first showing centre the framed window anew.
            QTimer::singleShot(100, this, [this, first] {
                FitFrame();
                if (first && FrameMargins() != QSize(0, 0)) Place();
            });
        }
        return false;
    }

private:
    QSize FrameMargins() const { return form_->frameGeometry().size() - form_->geometry().size(); }

    void FitFrame() { form_->setFixedSize(outer_ - FrameMargins()); }

    void Place()
    {
        QPoint topLeft;
        const QWidget* mainForm = Application != nullptr ? Application->MainForm.data() : nullptr;
        if (position_ == TPosition::poMainFormCenter && mainForm != nullptr) {
            topLeft = MainFormCenter(mainForm->frameGeometry(), outer_);
        } else {
            const QScreen* screen = form_->screen() ? form_->screen() : QApplication::primaryScreen();
            const QRect desktop = screen->geometry();
            topLeft = desktop.topLeft() + QPoint((desktop.width() - outer_.width()) / 2,
                                                 (desktop.height() - outer_.height()) / 2);
        }
        form_->move(topLeft);
    }

    QWidget* form_;
    QSize outer_;
    TPosition position_;
    bool placed_ = false;
};

}  // namespace

void MakeFixedForm(QWidget* form, QSize outerSize, TPosition position)
{
    const Qt::WindowFlags type = form->windowType() == Qt::Dialog ? Qt::Dialog : Qt::Window;
    form->setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    new FormShape(form, outerSize, position);
}

QPoint MainFormCenter(const QRect& mainFrame, QSize outerSize)
{
    // Halves truncate toward zero; a box larger than the main form stays on the screen.
    const int left = mainFrame.left() + (mainFrame.width() - outerSize.width()) / 2;
    const int top = mainFrame.top() + (mainFrame.height() - outerSize.height()) / 2;
    return QPoint(std::max(0, left), std::max(0, top));
}

QFont WindowFont()
{
    QFont font;
    font.setFamilies({"MS PGothic", "Noto Sans CJK JP", "DejaVu Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

}  // namespace kelvo
