#include "app/SkinPictures.h"

#include "app/SkinObject.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace folidex::app {

namespace {

const QColor kNavyDark(0x10, 0x23, 0x40);
const QColor kNavy(0x18, 0x35, 0x5E);
const QColor kNavyLight(0x2A, 0x52, 0x86);
const QColor kHeader(0xEE, 0xF5, 0xFC);
const QColor kHeaderLow(0xD4, 0xE5, 0xF6);
const QColor kAccent(0x3D, 0x8F, 0xF0);
const QColor kIcon(0xD3, 0xE5, 0xF8);

enum class Face { Normal, Highlight, Pressed };

QImage blankImage(QSize logical, qreal scale, QColor fill) {
    QImage image((QSizeF(logical) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(fill);
    return image;
}

QPainterPath outline() {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, kSkinWidth, kSkinHeight), 16, 16);
    return path;
}

// Task glyphs, drawn in a 30 x 33 tile.
void taskGlyph(QPainter& p, int id, QRectF r, QColor c) {
    p.save();
    p.translate(r.center());
    QPen pen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (id) {
    case SkinConvert: { // an open book
        QPainterPath left;
        left.moveTo(0, -5);
        left.cubicTo(-3, -7.5, -7, -7.5, -9.5, -6.5);
        left.lineTo(-9.5, 6.5);
        left.cubicTo(-7, 5.5, -3, 5.5, 0, 7.5);
        QPainterPath right;
        right.moveTo(0, -5);
        right.cubicTo(3, -7.5, 7, -7.5, 9.5, -6.5);
        right.lineTo(9.5, 6.5);
        right.cubicTo(7, 5.5, 3, 5.5, 0, 7.5);
        p.drawPath(left);
        p.drawPath(right);
        p.drawLine(QPointF(0, -5), QPointF(0, 7.5));
        break;
    }
    case SkinExtract: { // a page with lines
        QPainterPath page;
        page.moveTo(-6.5, -9);
        page.lineTo(3, -9);
        page.lineTo(7.5, -4.5);
        page.lineTo(7.5, 9);
        page.lineTo(-6.5, 9);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(3, -9), QPointF(3, -4.5));
        p.drawLine(QPointF(3, -4.5), QPointF(7.5, -4.5));
        pen.setWidthF(1.4);
        p.setPen(pen);
        for (int i = 0; i < 3; ++i) {
            p.drawLine(QPointF(-3.5, -1.5 + i * 3.5), QPointF(4.5, -1.5 + i * 3.5));
        }
        break;
    }
    case SkinBinary: { // bits into a box
        QFont font("DejaVu Sans Mono");
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(-10, -11, 20, 10), Qt::AlignCenter, "01");
        p.drawRoundedRect(QRectF(-8.5, 1, 17, 8.5), 1.5, 1.5);
        p.drawLine(QPointF(-8.5, 4), QPointF(8.5, 4));
        break;
    }
    case SkinView: { // a magnifier
        p.drawEllipse(QPointF(-2, -2), 6, 6);
        pen.setWidthF(2.6);
        p.setPen(pen);
        p.drawLine(QPointF(2.6, 2.6), QPointF(8, 8));
        break;
    }
    case SkinFile: { // layers joined into one
        QPainterPath layer;
        layer.moveTo(0, -9);
        layer.lineTo(9, -4.5);
        layer.lineTo(0, 0);
        layer.lineTo(-9, -4.5);
        layer.closeSubpath();
        p.drawPath(layer);
        QPainterPath lower;
        lower.moveTo(-9, 0);
        lower.lineTo(0, 4.5);
        lower.lineTo(9, 0);
        p.drawPath(lower);
        QPainterPath lowest;
        lowest.moveTo(-9, 4.5);
        lowest.lineTo(0, 9);
        lowest.lineTo(9, 4.5);
        p.drawPath(lowest);
        break;
    }
    default:
        break;
    }
    p.restore();
}

// Glyphs of the round buttons under the panel, in a 21 x 21 place.
void smallGlyph(QPainter& p, int id, QRectF r, QColor c) {
    p.save();
    p.translate(r.center());
    QPen pen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (id) {
    case SkinHelp:
    case SkinAbout: {
        QFont font("Liberation Serif");
        font.setPixelSize(14);
        font.setBold(true);
        font.setItalic(id == SkinAbout);
        p.setFont(font);
        p.drawText(QRectF(-8, -8.5, 16, 17), Qt::AlignCenter, id == SkinHelp ? "?" : "i");
        break;
    }
    case SkinWebsite:
        p.drawEllipse(QPointF(0, 0), 6.5, 6.5);
        p.drawEllipse(QPointF(0, 0), 2.8, 6.5);
        p.drawLine(QPointF(-6.5, 0), QPointF(6.5, 0));
        break;
    case SkinEmail:
        p.drawRoundedRect(QRectF(-7, -4.8, 14, 9.6), 1.2, 1.2);
        p.drawLine(QPointF(-6.5, -4.2), QPointF(0, 0.8));
        p.drawLine(QPointF(6.5, -4.2), QPointF(0, 0.8));
        break;
    default:
        break;
    }
    p.restore();
}

void paintFace(QPainter& p, const SkinObject& object, QRectF r, Face face) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (object.id) {
    case SkinConvert:
    case SkinExtract:
    case SkinBinary:
    case SkinView:
    case SkinFile: {
        const QRectF tile = r.adjusted(1, 1.5, -1, -1.5);
        QColor fill(255, 255, 255, 16);
        QColor border(255, 255, 255, 38);
        QColor icon = kIcon;
        if (face == Face::Highlight) {
            fill = kNavyLight;
            border = QColor(0x8C, 0xC4, 0xFF);
            icon = Qt::white;
        } else if (face == Face::Pressed) {
            fill = QColor::fromRgb(kPanelColor);
            border = QColor(0xE6, 0xF2, 0xFF);
            icon = kNavyDark;
        }
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(tile, 6, 6);
        taskGlyph(p, object.id, tile, icon);
        break;
    }
    case SkinHelp:
    case SkinWebsite:
    case SkinEmail:
    case SkinAbout: {
        const QRectF circle = r.adjusted(1, 1, -1, -1);
        p.setPen(QPen(face == Face::Normal ? QColor(255, 255, 255, 60) : QColor(0x8C, 0xC4, 0xFF), 1));
        p.setBrush(face == Face::Normal ? QColor(255, 255, 255, 14) : kAccent);
        p.drawEllipse(circle);
        smallGlyph(p, object.id, circle, face == Face::Normal ? kIcon : QColor(Qt::white));
        break;
    }
    case SkinOnTop: {
        const bool on = face != Face::Normal;
        const QRectF pill = r.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(on ? kAccent.darker(120) : QColor(0x9F, 0xB3, 0xC8), 1));
        p.setBrush(on ? kAccent : QColor(0xC4, 0xD3, 0xE3));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        QFont font("Liberation Sans");
        font.setPixelSize(8);
        font.setBold(true);
        p.setFont(font);
        const qreal knob = pill.height() - 3;
        const QRectF knobRect(on ? pill.right() - knob - 1.5 : pill.left() + 1.5, pill.top() + 1.5, knob, knob);
        p.setPen(on ? QColor(Qt::white) : QColor(0x5B, 0x70, 0x88));
        p.drawText(on ? pill.adjusted(5, 0, -knob - 2, 0) : pill.adjusted(knob + 2, 0, -4, 0), Qt::AlignCenter, "TOP");
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(knobRect);
        break;
    }
    case SkinClose:
    case SkinMinimize: {
        const bool close = object.id == SkinClose;
        QColor glyph = kNavy;
        if (face != Face::Normal) {
            QColor fill = close ? QColor(0xE5, 0x48, 0x4D) : QColor(0xC6, 0xDB, 0xF1);
            if (face == Face::Pressed) {
                fill = close ? QColor(0xB5, 0x32, 0x37) : QColor(0xA2, 0xC2, 0xE4);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(r, 3, 3);
            glyph = close ? QColor(Qt::white) : kNavyDark;
        }
        p.setPen(QPen(glyph, 1.5, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = r.center();
        if (close) {
            p.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
            p.drawLine(c + QPointF(3.5, -3.5), c + QPointF(-3.5, 3.5));
        } else {
            p.drawLine(c + QPointF(-4, 2.5), c + QPointF(4, 2.5));
        }
        break;
    }
    case SkinProgress: {
        QLinearGradient gradient(r.topLeft(), r.topRight());
        if (face == Face::Normal) {
            p.setPen(QPen(QColor(255, 255, 255, 40), 1));
            p.setBrush(QColor(0x08, 0x14, 0x26));
            p.drawRoundedRect(r.adjusted(-0.5, -0.5, 0.5, 0.5), 2, 2);
        } else {
            gradient.setColorAt(0, QColor(0x3D, 0x8F, 0xF0));
            gradient.setColorAt(1, QColor(0x5F, 0xE0, 0xC0));
            p.fillRect(r, gradient);
        }
        break;
    }
    default:
        break;
    }
    p.restore();
}

const QString kLogo = QStringLiteral("Folidex");
constexpr qreal kLogoLeft = 36;
constexpr qreal kVersionLeft = 108;
constexpr qreal kVersionTop = 10;
constexpr qreal kLogoGap = 3;
constexpr int kLogoPixels = 19;
constexpr int kLogoSmallest = 12;

QFont logoFont(int pixels = kLogoPixels) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    font.setBold(true);
    // Whatever face stands in, the logo is fitted to its room below.
    const qreal room = kVersionLeft - kLogoGap - kLogoLeft;
    while (pixels > kLogoSmallest && QFontMetricsF(font).horizontalAdvance(kLogo) > room) {
        font.setPixelSize(--pixels);
    }
    return font;
}

QFont versionFont() {
    // A chancery face stands in where Monotype Corsiva is not installed (fonts-urw-base35 brings Z003).
    QFont::insertSubstitutions(QStringLiteral("Monotype Corsiva"),
                               {QStringLiteral("URW Chancery L"), QStringLiteral("Z003")});
    QFont font(QStringLiteral("Monotype Corsiva"));
    font.setPointSize(10);
    font.setItalic(true);
    return font;
}

void paintBody(QPainter& p, const QString& version) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPainterPath shape = outline();
    p.setClipPath(shape);

    QLinearGradient body(0, 0, 0, kSkinHeight);
    body.setColorAt(0, kNavy);
    body.setColorAt(1, kNavyDark);
    p.fillRect(QRect(0, 0, kSkinWidth, kSkinHeight), body);

    // The header band: light, so the version text can be black.
    QLinearGradient header(0, 0, 0, 36);
    header.setColorAt(0, kHeader);
    header.setColorAt(1, kHeaderLow);
    p.fillRect(QRect(0, 0, kSkinWidth, 36), header);
    p.fillRect(QRect(0, 36, kSkinWidth, 2), kAccent);

    // The task column.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(QRectF(4, 50, 40, 212), 8, 8);

    // Frame around the central panel.
    p.setPen(QPen(QColor(0x5E, 0x8F, 0xC6), 1));
    p.setBrush(QColor(0x0C, 0x1C, 0x34));
    p.drawRoundedRect(QRectF(56.5, 41.5, 417, 207), 5, 5);

    // Logo.
    const SkinTextPlaces places = skinTextPlaces(version);
    p.setPen(kNavy);
    p.setFont(logoFont());
    p.drawText(places.logo, Qt::AlignLeft | Qt::AlignVCenter, kLogo);
    // A small book mark beside it.
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(14, 9, 18, 20), 3, 3);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(18, 13, 10, 1.6));
    p.drawRect(QRectF(18, 17, 10, 1.6));
    p.drawRect(QRectF(18, 21, 7, 1.6));

    if (!version.isEmpty()) {
        const QFont font = versionFont();
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(kVersionLeft, kVersionTop + QFontMetricsF(font).ascent()), version);
    }

    for (const SkinObject& object : skinObjects()) {
        paintFace(p, object, QRectF(object.place), Face::Normal);
    }
    p.setClipping(false);
}

} // namespace

SkinTextPlaces skinTextPlaces(const QString& version) {
    SkinTextPlaces places;
    const QFontMetricsF logo(logoFont());
    places.logo = QRectF(kLogoLeft, 5, logo.horizontalAdvance(kLogo), 26);
    if (!version.isEmpty()) {
        const QFontMetricsF metrics(versionFont());
        places.version = QRectF(kVersionLeft, kVersionTop, metrics.horizontalAdvance(version), metrics.height());
    }
    return places;
}

SkinPictures paintSkinPictures(qreal pixelRatio, const QString& version, qreal maskScale) {
    SkinPictures pictures;
    const QSize size(kSkinWidth, kSkinHeight);
    const qreal scale = pixelRatio;

    pictures.background = blankImage(size, scale, Qt::transparent);
    {
        QPainter p(&pictures.background);
        paintBody(p, version);
    }

    pictures.mask = QImage((QSizeF(size) * maskScale).toSize(), QImage::Format_RGB32);
    pictures.mask.fill(Qt::white);
    {
        QPainter p(&pictures.mask);
        p.scale(maskScale, maskScale);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(outline());
    }

    // Each image of the active picture carries the background behind it, so a partly faded
    // highlight blends with what lies under its object.
    pictures.active = blankImage(QSize(kActiveWidth, kActiveHeight), scale, kNavyDark);
    {
        QPainter p(&pictures.active);
        const auto devRect = [scale](QRect r) {
            return QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
        };
        for (const SkinObject& object : skinObjects()) {
            const auto put = [&](QRect target, Face face) {
                if (target.isEmpty()) {
                    return;
                }
                p.drawImage(QRectF(target), pictures.background, devRect(object.place));
                p.save();
                p.translate(target.topLeft() - object.place.topLeft());
                paintFace(p, object, QRectF(object.place), face);
                p.restore();
            };
            put(object.highlight, Face::Highlight);
            if (object.kind == SkinKind::Button) {
                put(object.pressed, Face::Pressed);
            }
        }
    }
    return pictures;
}

QRegion maskRegion(const QImage& mask) {
    QRegion region;
    const QImage image = mask.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && qGray(line[x]) >= 128) {
                ++x;
            }
            const int start = x;
            while (x < image.width() && qGray(line[x]) < 128) {
                ++x;
            }
            if (x > start) {
                region += QRect(start, y, x - start, 1);
            }
        }
    }
    return region;
}

} // namespace folidex::app
