#include "Version.h"

#include "application.h"
#include "forms.h"
#include "kelvoversion.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "kelvo.xpm"

namespace kelvo {

TFormVersion* FormVersion = nullptr;

namespace {

const QColor clNavy(0, 0, 128);
const QColor clBlack(0, 0, 0);

const QStringList courierNew{"Courier New", "Liberation Mono", "DejaVu Sans Mono"};
const QStringList courier{"Courier", "Courier New", "Liberation Mono", "DejaVu Sans Mono"};

/// A font of these faces whose character cell (ascent plus descent) is at most cellHeight
/// pixels high and as close to it as the font allows.
QFont FontWithCellHeight(const QStringList& families, int cellHeight, bool bold, bool italic)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(bold);
    font.setItalic(italic);
    // A font's pixel size is its em height; the cell adds the internal leading on top.
    for (int pixelSize = cellHeight; pixelSize > 1; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetrics(font).height() <= cellHeight) break;
    }
    return font;
}

}  // namespace

TFormVersion::TFormVersion(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("About Kelvo");  // until the first paint sets the real caption
    setFont(WindowFont());
    // The window system shows this colour until the first paint, so no dark flash either.
    QPalette picture = palette();
    picture.setColor(QPalette::Window, Colours.ButtonFace);
    setPalette(picture);
    MakeFixedForm(this, QSize(320, 150), TPosition::poMainFormCenter);
    FormVersion = this;
}

TFormVersion::~TFormVersion()
{
    if (FormVersion == this) FormVersion = nullptr;
}

void TFormVersion::paintEvent(QPaintEvent*) { Guarded([this] { FormPaint(this); }); }

void TFormVersion::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Guarded([this] { FormClick(this); });
    }
}

void TFormVersion::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            Guarded([this] { FormClick(this); });
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);  // Escape closes it too
}

void TFormVersion::FormPaint(QObject*)
{
    setWindowTitle("about " KELVO_PROGRAM_NAME);

    QPainter canvas(this);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.fillRect(rect(), Colours.ButtonFace);
    canvas.setPen(QPen(clNavy, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    canvas.drawPolyline(QPolygon({QPoint(35, 80), QPoint(80, 50), QPoint(80, 80), QPoint(135, 39),
                                  QPoint(115, 39)}));
    canvas.drawLine(QPoint(135, 39), QPoint(130, 58));

    // Opaque texts: each character cell is filled with the menu colour behind the letters.
    const QColor clMenu = Colours.Menu;
    const auto textOut = [&](QPoint at, const QString& text, const QFont& font, const QColor& colour) {
        canvas.setFont(font);
        const QFontMetrics metrics(font);
        canvas.fillRect(QRect(at, QSize(metrics.horizontalAdvance(text), metrics.height())), clMenu);
        canvas.setPen(colour);
        canvas.drawText(at + QPoint(0, metrics.ascent()), text);
    };
    textOut({20, 20}, "VELTA ", FontWithCellHeight(courierNew, 20, true, true), clNavy);
    const QFont byLine = FontWithCellHeight(courier, 15, false, false);
    textOut({180, 70}, "by VELTA Works", byLine, clBlack);
    textOut({170, 95}, "kelvo@example.org", FontWithCellHeight(courier, 12, false, false), clBlack);
    textOut({170, 25}, KELVO_PROGRAM_NAME " " KELVO_VERSION_TEXT, FontWithCellHeight(courierNew, 16, true, false),
            clBlack);
}

void TFormVersion::FormClick(QObject*) { reject(); }

QIcon KelvoIcon() { return QIcon(QPixmap(kelvo_icon)); }

}  // namespace kelvo
