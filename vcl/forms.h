#pragma once

#include <QFont>
#include <QSize>
#include <QWidget>

#include <functional>

namespace kelvo {

/// Where a form goes the first time it is shown; later showings keep its last place.
enum class TPosition { poDesktopCenter, poMainFormCenter };

/// Makes the window a fixed-size form: title bar with the system menu and close box only,
/// the outer size (frame included, where a window manager draws one) fixed, placed at its
/// first showing as position says (poMainFormCenter: centred over Application->MainForm).
void MakeFixedForm(QWidget* form, QSize outerSize, TPosition position);

/// Where fixed forms learn the size their frame adds (width and height): from the window
/// system, unless a test stands in for a window manager that adds its frame late.
/// Returns the source it replaces; an empty one means the window system.
using FrameMarginsSource = std::function<QSize(const QWidget* form)>;
FrameMarginsSource SetFrameMarginsSource(FrameMarginsSource source);

/// Where a form of this outer size goes over the main form: centred, halves rounded
/// toward zero, neither coordinate below 0.
QPoint MainFormCenter(const QRect& mainFrame, QSize outerSize);

/// The windows' font: a Japanese gothic where installed, else a sans with the Latin
/// widths of the Windows fonts (Liberation Sans), a CJK or the default sans; 12 pixels.
QFont WindowFont();

}  // namespace kelvo
