#pragma once
// The three pictures of the skin, painted by the program itself: the background (500 x 300), the
// mask that gives the window its outline (black inside, white outside) and the active picture
// (327 x 73) holding the highlighted and pressed images, the switched-on switch and the progress
// fill at the places the skin objects name. Painted at a device pixel ratio so they stay sharp at
// 200%.
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QString>

namespace folidex::app {

struct SkinPictures {
    QImage background;
    QImage mask;
    QImage active;
};

// version is drawn onto the background at 108, 10 (empty: none). The background and the active
// picture are painted for pixelRatio device pixels to a pixel of the skin (the window's scale times the
// screen's), the mask for maskScale window pixels to one (the window's scale).
SkinPictures paintSkinPictures(qreal pixelRatio, const QString& version, qreal maskScale = 1.0);

// Where the header's texts land, measured with the fonts they are drawn in: the logo "Folidex" is
// made smaller until it ends before the version text, which starts at 108.
struct SkinTextPlaces {
    QRectF logo;
    QRectF version;
};
SkinTextPlaces skinTextPlaces(const QString& version);

// The window outline: every black pixel of the mask, in the window's coordinates.
QRegion maskRegion(const QImage& mask);

// The colour of the central panel: red 0x99, green 0xCC, blue 0xFF.
constexpr unsigned kPanelColor = 0x99CCFF;

} // namespace folidex::app
