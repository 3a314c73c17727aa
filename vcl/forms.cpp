#include "forms.h"

#include "application.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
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
    ~FormShape() override
    {
        if (QCoreApplication* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
    }

    /// On X11 a window manager announces the frame it adds as the window's property
    /// _NET_FRAME_EXTENTS, possibly after the window was exposed and activated, and Qt
    /// reads the frame anew only at the window's next configure event, which may never
    /// come. So the form reads the property itself, whenever it changes.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || !form_->testAttribute(Qt::WA_WState_Created)) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (property->window == form_->winId() && property->atom == FrameExtentsAtom()) {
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
        if (source) return source(form_);
        if (const std::optional<QSize> announced = AnnouncedFrame()) return *announced;
        return form_->frameGeometry().size() - form_->geometry().size();
    }

    static xcb_connection_t* X11()
    {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 != nullptr ? x11->connection() : nullptr;
    }

    static xcb_atom_t FrameExtentsAtom()
    {
        static const xcb_atom_t atom = [] {
            xcb_connection_t* connection = X11();
            if (connection == nullptr) return xcb_atom_t(XCB_NONE);
            const char name[] = "_NET_FRAME_EXTENTS";
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
            const xcb_atom_t interned = reply != nullptr ? reply->atom : xcb_atom_t(XCB_NONE);
            std::free(reply);
            return interned;
        }();
        return atom;
    }

    /// The frame's width and height as the window manager announced them, if it has.
    std::optional<QSize> AnnouncedFrame() const
    {
        xcb_connection_t* connection = X11();
        if (connection == nullptr || FrameExtentsAtom() == XCB_NONE || !form_->testAttribute(Qt::WA_WState_Created)) {
            return std::nullopt;
        }
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, static_cast<xcb_window_t>(form_->winId()), FrameExtentsAtom(),
                             XCB_ATOM_CARDINAL, 0, 4),
            nullptr);
        std::optional<QSize> frame;
        if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            const qreal ratio = form_->devicePixelRatioF();
            frame = QSize(qRound((extents[0] + extents[1]) / ratio), qRound((extents[2] + extents[3]) / ratio));
        }
        std::free(reply);
        return frame;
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
