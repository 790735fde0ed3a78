#include "app/Glyphs.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace folidex::app {

namespace {

const QColor kInk(0x1F, 0x3B, 0x63);
const QColor kBlue(0x2F, 0x80, 0xED);

void page(QPainter& p, QColor fill, QColor fold) {
    QPainterPath path;
    path.moveTo(3, 1.5);
    path.lineTo(10, 1.5);
    path.lineTo(13.5, 5);
    path.lineTo(13.5, 14.5);
    path.lineTo(3, 14.5);
    path.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(fill);
    p.drawPath(path);
    p.setBrush(fold);
    QPainterPath corner;
    corner.moveTo(10, 1.5);
    corner.lineTo(10, 5);
    corner.lineTo(13.5, 5);
    corner.closeSubpath();
    p.drawPath(corner);
}

// A label across the foot of a page; a four-letter one gets the page's full width and smaller type.
void badge(QPainter& p, QColor color, const QString& text) {
    const bool wide = text.size() > 3;
    const QRectF box = wide ? QRectF(0.5, 8, 15, 6.5) : QRectF(1, 8, 11, 6.5);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(box, 1.5, 1.5);
    QFont font("Liberation Sans");
    font.setPixelSize(wide ? 4 : 5);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
}

void arrow(QPainter& p, QPointF from, QPointF to, qreal head) {
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    if (len == 0) {
        return;
    }
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    p.drawLine(to, to - u * head + n * head * 0.8);
    p.drawLine(to, to - u * head - n * head * 0.8);
}

// Paints a glyph on a 16 x 16 canvas.
void paintGlyph(QPainter& p, Glyph glyph) {
    QPen pen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Directory: {
        p.setPen(QPen(QColor(0xB7, 0x85, 0x14), 1));
        p.setBrush(QColor(0xF6, 0xC3, 0x4A));
        QPainterPath folder;
        folder.moveTo(1.5, 3);
        folder.lineTo(6, 3);
        folder.lineTo(7.5, 4.5);
        folder.lineTo(14.5, 4.5);
        folder.lineTo(14.5, 13.5);
        folder.lineTo(1.5, 13.5);
        folder.closeSubpath();
        p.drawPath(folder);
        p.setBrush(QColor(0xFB, 0xD8, 0x7A));
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
        break;
    }
    case Glyph::PalmDatabase:
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(0x3D, 0x8F, 0xF0));
        p.drawRoundedRect(QRectF(3.5, 1.5, 9, 13), 2, 2);
        p.setBrush(QColor(0xE8, 0xF3, 0xFF));
        p.drawRect(QRectF(5, 3.5, 6, 6));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 12), 1.2, 1.2);
        break;
    case Glyph::Text:
        page(p, Qt::white, QColor(0xDD, 0xE6, 0xF0));
        p.setPen(QPen(QColor(0x7A, 0x8A, 0x9E), 1));
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF(5, 6.5 + i * 2), QPointF(12, 6.5 + i * 2));
        }
        break;
    case Glyph::Html:
        page(p, Qt::white, QColor(0xDD, 0xE6, 0xF0));
        badge(p, QColor(0xE3, 0x6B, 0x1E), "</>");
        break;
    case Glyph::Document:
        page(p, Qt::white, QColor(0xDD, 0xE6, 0xF0));
        badge(p, QColor(0x2B, 0x57, 0x9A), "DOC");
        break;
    case Glyph::OtherFile:
        page(p, QColor(0xF1, 0xF4, 0xF8), QColor(0xD0, 0xD8, 0xE2));
        break;
    case Glyph::EpubBook:
        page(p, Qt::white, QColor(0xDD, 0xE6, 0xF0));
        badge(p, QColor(0x3A, 0x8F, 0x3E), "EPUB");
        break;
    case Glyph::Previous:
        p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(10, 3.5), QPointF(5.5, 8));
        p.drawLine(QPointF(5.5, 8), QPointF(10, 12.5));
        break;
    case Glyph::Next:
        p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(6, 3.5), QPointF(10.5, 8));
        p.drawLine(QPointF(10.5, 8), QPointF(6, 12.5));
        break;
    case Glyph::Convert:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1E, 0x9E, 0x5A));
        {
            QPainterPath play;
            play.moveTo(5, 3);
            play.lineTo(13, 8);
            play.lineTo(5, 13);
            play.closeSubpath();
            p.drawPath(play);
        }
        break;
    case Glyph::Browse:
        p.setPen(QPen(QColor(0xB7, 0x85, 0x14), 1));
        p.setBrush(QColor(0xF6, 0xC3, 0x4A));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (int i = 0; i < 3; ++i) {
            p.drawEllipse(QPointF(5 + i * 3, 9), 0.9, 0.9);
        }
        break;
    case Glyph::Calendar:
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(2, 3, 12, 11), 1.5, 1.5);
        p.setBrush(QColor(0xE5, 0x48, 0x4D));
        p.drawRect(QRectF(2, 3, 12, 3));
        p.setPen(QPen(kInk, 1.2));
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 3; ++c) {
                p.drawPoint(QPointF(5 + c * 3, 9 + r * 2.5));
            }
        }
        break;
    case Glyph::Accept:
        p.setPen(QPen(QColor(0x1E, 0x9E, 0x5A), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(3.5, 8.5), QPointF(6.5, 11.5));
        p.drawLine(QPointF(6.5, 11.5), QPointF(12.5, 4.5));
        break;
    case Glyph::Cancel:
        p.setPen(QPen(QColor(0xD0, 0x3B, 0x40), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        break;
    case Glyph::WordWrap:
        p.drawLine(QPointF(2, 4), QPointF(14, 4));
        p.drawLine(QPointF(2, 12), QPointF(6, 12));
        {
            QPainterPath hook;
            hook.moveTo(2, 8);
            hook.lineTo(11.5, 8);
            hook.arcTo(QRectF(9, 8, 5, 4), 90, -180);
            hook.lineTo(9, 12);
            p.drawPath(hook);
            p.drawLine(QPointF(9, 12), QPointF(10.5, 10.5));
            p.drawLine(QPointF(9, 12), QPointF(10.5, 13.5));
        }
        break;
    case Glyph::Cut:
        p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
        p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
        p.drawLine(QPointF(6, 10.3), QPointF(11.5, 2));
        p.drawLine(QPointF(10, 10.3), QPointF(4.5, 2));
        break;
    case Glyph::Copy:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 2, 8, 9));
        p.drawRect(QRectF(6, 5, 8, 9));
        break;
    case Glyph::Paste:
        p.setBrush(QColor(0xE9, 0xD9, 0xB8));
        p.drawRoundedRect(QRectF(2.5, 2.5, 10, 12), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 6, 8, 8.5));
        p.setBrush(kInk);
        p.drawRect(QRectF(5.5, 1.5, 4, 2));
        break;
    case Glyph::Undo:
    case Glyph::Redo: {
        p.save();
        if (glyph == Glyph::Redo) {
            p.translate(16, 0);
            p.scale(-1, 1);
        }
        QPainterPath curve;
        curve.moveTo(4, 6);
        curve.lineTo(10, 6);
        curve.cubicTo(14.5, 6, 14.5, 13, 10, 13);
        curve.lineTo(6, 13);
        p.drawPath(curve);
        p.drawLine(QPointF(4, 6), QPointF(7, 3));
        p.drawLine(QPointF(4, 6), QPointF(7, 9));
        p.restore();
        break;
    }
    case Glyph::Open:
        p.setPen(QPen(QColor(0xB7, 0x85, 0x14), 1));
        p.setBrush(QColor(0xF6, 0xC3, 0x4A));
        {
            QPainterPath folder;
            folder.moveTo(1.5, 3.5);
            folder.lineTo(5.5, 3.5);
            folder.lineTo(7, 5);
            folder.lineTo(12.5, 5);
            folder.lineTo(12.5, 7);
            folder.lineTo(4, 7);
            folder.lineTo(1.5, 13.5);
            folder.closeSubpath();
            p.drawPath(folder);
            p.setBrush(QColor(0xFB, 0xD8, 0x7A));
            QPainterPath front;
            front.moveTo(4, 7);
            front.lineTo(15, 7);
            front.lineTo(12.5, 13.5);
            front.lineTo(1.5, 13.5);
            front.closeSubpath();
            p.drawPath(front);
        }
        break;
    case Glyph::PasteOver:
        p.setBrush(QColor(0xE9, 0xD9, 0xB8));
        p.drawRoundedRect(QRectF(2.5, 2.5, 10, 12), 1.5, 1.5);
        p.setBrush(kInk);
        p.drawRect(QRectF(5.5, 1.5, 4, 2));
        p.setPen(QPen(QColor(0xD0, 0x3B, 0x40), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(14, 14));
        p.drawLine(QPointF(14, 8), QPointF(8, 14));
        break;
    case Glyph::Save:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(2, 2, 12, 12), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 2, 7, 4.5));
        p.drawRect(QRectF(4, 9, 8, 5));
        break;
    case Glyph::Widen:
        arrow(p, QPointF(8, 8), QPointF(14, 8), 2.5);
        arrow(p, QPointF(8, 8), QPointF(2, 8), 2.5);
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        break;
    case Glyph::AddFile:
        page(p, Qt::white, QColor(0xDD, 0xE6, 0xF0));
        p.setPen(QPen(QColor(0x1E, 0x9E, 0x5A), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8.3, 7), QPointF(8.3, 12.5));
        p.drawLine(QPointF(5.5, 9.7), QPointF(11, 9.7));
        break;
    case Glyph::AddDirectory:
        paintGlyph(p, Glyph::Directory);
        p.setPen(QPen(QColor(0x1E, 0x9E, 0x5A), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 7.5), QPointF(8, 12.5));
        p.drawLine(QPointF(5.5, 10), QPointF(10.5, 10));
        break;
    case Glyph::Delete:
        p.setPen(QPen(QColor(0xD0, 0x3B, 0x40), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        break;
    case Glyph::Clear:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(0xDD, 0xE6, 0xF0));
        p.drawRect(QRectF(4, 4.5, 8, 10));
        p.drawLine(QPointF(2.5, 4.5), QPointF(13.5, 4.5));
        p.drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
        p.drawLine(QPointF(6.5, 7), QPointF(6.5, 12.5));
        p.drawLine(QPointF(9.5, 7), QPointF(9.5, 12.5));
        break;
    case Glyph::Sort:
        arrow(p, QPointF(5, 2.5), QPointF(5, 13.5), 2.5);
        {
            QFont font("Liberation Sans");
            font.setPixelSize(6);
            font.setBold(true);
            p.setFont(font);
            p.drawText(QRectF(8, 1, 8, 7), Qt::AlignCenter, "A");
            p.drawText(QRectF(8, 8.5, 8, 7), Qt::AlignCenter, "Z");
        }
        break;
    }
}

QPixmap render(Glyph glyph, QSize size, qreal scale) {
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(size.width(), size.height());
    p.translate((size.width() - side) / 2, (size.height() - side) / 2);
    p.scale(side / 16.0, side / 16.0);
    paintGlyph(p, glyph);
    return pixmap;
}

// Painted anew for each size and screen it is asked for, so a glyph stays sharp however large the
// window is drawn; greyed as the style greys icons when disabled.
class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(Glyph glyph, int size) : m_glyph(glyph), m_size(size) {}

    QIconEngine* clone() const override { return new GlyphEngine(m_glyph, m_size); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        QPixmap pixmap = render(m_glyph, size, scale);
        if (mode == QIcon::Disabled) {
            QStyleOption option;
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(m_size, m_size)}; }

private:
    Glyph m_glyph;
    int m_size;
};

} // namespace

QIcon glyphIcon(Glyph glyph, int size) {
    return QIcon(new GlyphEngine(glyph, size));
}

QIcon fileIcon(int iconNumber) {
    if (iconNumber < 0 || iconNumber > 6) {
        iconNumber = 5;
    }
    return glyphIcon(static_cast<Glyph>(iconNumber));
}

} // namespace folidex::app
