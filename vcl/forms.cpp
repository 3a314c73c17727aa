#include "forms.h"

#include "application.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kelvo {

namespace {

FrameMarginsSource& MarginsSource()
{
    static FrameMarginsSource source;
    return source;
}

/// Keeps a form at its outer size and places it at its first showing. A window manager
/// adds its frame only after the window is mapped, at a moment of its own choosing: the
/// form fits itself to the frame when its window is exposed, moved, resized, activated or
/// told of its frame.
class FormShape : public QObject, public QAbstractNativeEventFilter {
public:
    FormShape(QWidget* form, QSize outerSize, TPosition position)
        : QObject(form), form_(form), outer_(outerSize), position_(position)
    {
        form->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
        form_->setFixedSize(outer_);
    }
    ~FormShape() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    /// On X11 a window manager announces the frame it adds (_NET_FRAME_EXTENTS) as a
    /// property of the window, possibly after the window was exposed and activated, with
    /// no other event to follow. Qt reads the margins anew after such a property change,
    /// so the fit comes once Qt has handled it.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        constexpr std::uint8_t propertyNotify = 28;  // XCB_PROPERTY_NOTIFY
        if (eventType != "xcb_generic_event_t" || !form_->testAttribute(Qt::WA_WState_Created)) return false;
        const auto* event = static_cast<const std::uint8_t*>(message);
        std::uint32_t window = 0;
        std::memcpy(&window, event + 4, sizeof window);  // xcb_property_notify_event_t::window
        if ((event[0] & 0x7f) == propertyNotify && window == form_->winId()) {
            QMetaObject::invokeMethod(this, [this] { Fit(); }, Qt::QueuedConnection);
        }
        return false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form_->windowHandle()) {
            // The window manager has framed the window by the time it exposes it.
            if (event->type() == QEvent::Expose) Fit();
            return false;
        }
        if (watched != form_) return false;
        switch (event->type()) {
        case QEvent::Show:
            if (QWindow* window = form_->windowHandle(); window != nullptr && !watchingWindow_) {
                window->installEventFilter(this);
                watchingWindow_ = true;
            }
            Fit();
            if (!placed_) Place();
            placed_ = true;
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            Fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QSize FrameMargins() const
    {
        const FrameMarginsSource& source = MarginsSource();
        return source ? source(form_) : form_->frameGeometry().size() - form_->geometry().size();
    }

    /// Fits the client to the frame when the frame has changed; at the first showing with
    /// a frame, centres the framed window anew.
    void Fit()
    {
        const QSize margins = FrameMargins();
        if (margins == margins_) return;
        margins_ = margins;
        form_->setFixedSize(outer_ - margins);
        if (placed_ && !placedFramed_ && margins != QSize(0, 0)) {
            placedFramed_ = true;
            Place();
        }
    }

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
    QSize margins_{0, 0};
    bool placed_ = false;
    bool placedFramed_ = false;
    bool watchingWindow_ = false;
};

}  // namespace

FrameMarginsSource SetFrameMarginsSource(FrameMarginsSource source)
{
    std::swap(source, MarginsSource());
    return source;
}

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
    // Liberation Sans has the narrow Latin letters of the Windows fonts the layouts were
    // drawn with; DejaVu Sans is wider and cuts "Send to Excel".
    font.setFamilies({"MS PGothic", "Liberation Sans", "Noto Sans CJK JP", "DejaVu Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

}  // namespace kelvo
