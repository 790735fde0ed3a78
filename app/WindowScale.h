#pragma once
// The size the skinned window is drawn at: one factor on the sizes it is laid out in (511 x 308, text
// of 11 pixels). It follows the desktop's font, the application font the platform theme gives,
// against the 9-point (12-pixel) font the window is laid out for, unless the user chose a size by
// hand. The screen's own scale (devicePixelRatio) comes on top of it, in Qt's device pixels, so the
// skin's pictures and glyphs, painted by code, are painted for both.
#include <QFont>
#include <QRect>
#include <vector>

class QWidget;

namespace folidex::app {

// The face and size of the window's text at scale 1.
QFont designFont();

// The scale the desktop's font asks for: its pixel size against 12, to the nearest eighth, within the
// sizes that may be chosen by hand.
qreal desktopScale(const QFont& desktopFont);

// The window's size, chosen by hand as a percentage (kept in the settings), or 0: the desktop's.
qreal chosenScale(int percent, const QFont& desktopFont);
// The sizes Ctrl+plus and Ctrl+minus step through, in per cent.
const std::vector<int>& sizeSteps();
// The step after (direction 1) or before (-1) the scale shown; the last or first step at the ends.
int nextSizeStep(qreal shown, int direction);

// Lays out a window's tree at a scale: each control placed by hand (not by a layout, not a part of a
// composite control) gets its designed place times the scale, and so do the fonts set on controls,
// the pixel sizes in style sheets, the icons' sizes and fixed sizes. The designed values are taken from
// the tree the first time: it is built at scale 1. Other windows below the root are left alone.
void applyScale(QWidget* root, qreal scale);
// The scale a widget's window is laid out at (1 before applyScale).
qreal scaleOf(const QWidget* widget);
// A designed rectangle at a scale, its edges rounded so that rectangles that touch still touch.
QRect scaledRect(QRect design, qreal scale);
// Places a control placed by hand anew, in designed coordinates, after its window was scaled.
void placeScaled(QWidget* widget, QRect design);
// The designed place of a control placed by hand (its geometry before the window was scaled).
QRect designedRect(const QWidget* widget);

} // namespace folidex::app
