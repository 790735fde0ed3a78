#include "app/WindowScale.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFontInfo>
#include <QLayout>
#include <QLineEdit>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace folidex::app {

namespace {

constexpr int kDesignTextPixels = 11;
// The desktop font the window is laid out for: 9 points at 96 dots an inch.
constexpr qreal kDesignDesktopPixels = 12;

constexpr const char* kScale = "folidex.scale";
constexpr const char* kRect = "folidex.designRect";
constexpr const char* kFontPixels = "folidex.designFontPixels";
constexpr const char* kFontPoints = "folidex.designFontPoints";
constexpr const char* kStyle = "folidex.designStyle";
constexpr const char* kIconSize = "folidex.designIconSize";
constexpr const char* kMinimum = "folidex.designMinimum";
constexpr const char* kMaximum = "folidex.designMaximum";

int scaled(int design, qreal scale) {
    return static_cast<int>(std::lround(design * scale));
}

QSize scaledSize(QSize design, qreal scale) {
    // Unbounded stays unbounded.
    const auto one = [scale](int v) { return v >= QWIDGETSIZE_MAX ? v : scaled(v, scale); };
    return QSize(one(design.width()), one(design.height()));
}

// Controls that place their own parts (a list's scroll bars, a combo box's field).
bool isComposite(const QWidget* widget) {
    return qobject_cast<const QAbstractScrollArea*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QCalendarWidget*>(widget) != nullptr || qobject_cast<const QLineEdit*>(widget) != nullptr;
}

bool placedByHand(const QWidget* widget, const QWidget* root) {
    const QWidget* parent = widget->parentWidget();
    if (parent == nullptr || (parent->layout() != nullptr && parent->layout()->indexOf(widget) >= 0)) {
        return false;
    }
    for (const QWidget* up = parent; up != nullptr && up != root; up = up->parentWidget()) {
        if (isComposite(up)) {
            return false;
        }
    }
    return true;
}

// Every number of pixels in a style sheet, times the scale; a line stays at least one pixel wide.
QString scaledStyle(const QString& style, qreal scale) {
    static const QRegularExpression pixels(QStringLiteral("(\\d+(?:\\.\\d+)?)px"));
    QString out;
    qsizetype from = 0;
    for (auto it = pixels.globalMatch(style); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double design = m.captured(1).toDouble();
        const long value = design > 0 ? std::max(1L, std::lround(design * scale)) : 0L;
        out += style.mid(from, m.capturedStart() - from) + QString::number(value) + QStringLiteral("px");
        from = m.capturedEnd();
    }
    return out + style.mid(from);
}

// The designed values of a widget, taken the first time.
void recordDesign(QWidget* widget, const QWidget* root) {
    if (widget->property("folidex.recorded").toBool()) {
        return;
    }
    widget->setProperty("folidex.recorded", true);
    if (widget != root && placedByHand(widget, root)) {
        widget->setProperty(kRect, widget->geometry());
    }
    if (widget->testAttribute(Qt::WA_SetFont)) {
        const QFont font = widget->font();
        if (font.pixelSize() > 0) {
            widget->setProperty(kFontPixels, font.pixelSize());
        } else {
            widget->setProperty(kFontPoints, font.pointSizeF());
        }
    } else if (widget != root) {
        widget->setProperty("folidex.inheritsFont", true);
    }
    if (!widget->styleSheet().isEmpty()) {
        widget->setProperty(kStyle, widget->styleSheet());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        widget->setProperty(kIconSize, button->iconSize());
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        widget->setProperty(kIconSize, view->iconSize());
    }
    if (widget->minimumSize() != QSize(0, 0)) {
        widget->setProperty(kMinimum, widget->minimumSize());
    }
    if (widget->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) {
        widget->setProperty(kMaximum, widget->maximumSize());
    }
}

// The top left of a widget in its window's designed coordinates: the designed places of the widgets
// placed by hand on the way up, and the places a layout gave the others, taken back from `shown`, the
// scale they were laid out at.
QPointF designedOrigin(const QWidget* widget, qreal shown) {
    QPointF origin;
    for (const QWidget* up = widget; up != nullptr && !up->isWindow(); up = up->parentWidget()) {
        const QVariant rect = up->property(kRect);
        origin += rect.isValid() ? QPointF(rect.toRect().topLeft()) : QPointF(up->pos()) / shown;
    }
    return origin;
}

// A designed rectangle at a scale, inside a parent whose designed top left is `origin`: its edges are
// rounded where they lie in the window, so that it touches what it touched at scale 1, its parent's
// edges too (rounded in the parent's own coordinates, a control that reaches its page's edge would
// reach a pixel past it).
QRect scaledRectIn(QRect design, QPointF origin, qreal scale) {
    const auto edge = [scale](qreal at) { return static_cast<int>(std::lround(at * scale)); };
    const int left = edge(origin.x() + design.x());
    const int top = edge(origin.y() + design.y());
    return QRect(left - edge(origin.x()), top - edge(origin.y()), edge(origin.x() + design.x() + design.width()) - left,
                 edge(origin.y() + design.y() + design.height()) - top);
}

// Never above the exact size: the text keeps within the room it was measured for.
int scaledFontPixels(int design, qreal scale) {
    return std::max(1, static_cast<int>(std::floor(design * scale + 1e-6)));
}

// face: the window's own. Every control gets its font set, in the window's face: a control below a
// style sheet would otherwise take the application's (the desktop's) face, not its parent's.
// shown: the scale the window was laid out at before.
void applyDesign(QWidget* widget, qreal scale, qreal shown, const QFont& face) {
    if (const QVariant pixels = widget->property(kFontPixels); pixels.isValid()) {
        QFont font = widget->font();
        font.setFamily(face.family());
        font.setPixelSize(scaledFontPixels(pixels.toInt(), scale));
        widget->setFont(font);
    } else if (const QVariant points = widget->property(kFontPoints); points.isValid()) {
        QFont font = widget->font();
        font.setFamily(face.family());
        font.setPointSizeF(points.toDouble() * scale);
        widget->setFont(font);
    } else if (widget->property("folidex.inheritsFont").toBool()) {
        widget->setFont(face);
    }
    if (const QVariant style = widget->property(kStyle); style.isValid()) {
        widget->setStyleSheet(scaledStyle(style.toString(), scale));
    }
    if (const QVariant icon = widget->property(kIconSize); icon.isValid()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setIconSize(scaledSize(icon.toSize(), scale));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            view->setIconSize(scaledSize(icon.toSize(), scale));
        }
    }
    if (const QVariant minimum = widget->property(kMinimum); minimum.isValid()) {
        widget->setMinimumSize(scaledSize(minimum.toSize(), scale));
    }
    if (const QVariant maximum = widget->property(kMaximum); maximum.isValid()) {
        widget->setMaximumSize(scaledSize(maximum.toSize(), scale));
    }
    if (const QVariant rect = widget->property(kRect); rect.isValid()) {
        widget->setGeometry(scaledRectIn(rect.toRect(), designedOrigin(widget->parentWidget(), shown), scale));
    }
}

// The application's style with its sizes (indicators, scroll bars, frames, margins) times the
// window's scale, as if the screen were that much denser.
class ScaledStyle : public QProxyStyle {
public:
    ScaledStyle(qreal scale) : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), m_scale(scale) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        return base <= 0 ? base : std::max(1, scaled(base, m_scale));
    }

private:
    qreal m_scale;
};

// The style of a window at a scale, made anew for each scale; the one before goes once no control
// uses it.
void applyStyle(QWidget* root, const QList<QWidget*>& own, qreal scale) {
    auto* old = root->findChild<ScaledStyle*>(QString(), Qt::FindDirectChildrenOnly);
    if (qFuzzyCompare(scale, 1.0) && old == nullptr) {
        return;
    }
    auto* style = new ScaledStyle(scale);
    style->setParent(root);
    root->setStyle(style);
    for (QWidget* widget : own) {
        widget->setStyle(style);
    }
    delete old;
}

} // namespace

QFont designFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(kDesignTextPixels);
    return font;
}

qreal desktopScale(const QFont& desktopFont) {
    const qreal pixels = desktopFont.pixelSize() > 0 ? desktopFont.pixelSize() : QFontInfo(desktopFont).pixelSize();
    const qreal scale = std::round(pixels / kDesignDesktopPixels * 8) / 8;
    return std::clamp(scale, sizeSteps().front() / 100.0, sizeSteps().back() / 100.0);
}

qreal chosenScale(int percent, const QFont& desktopFont) {
    if (percent <= 0) {
        return desktopScale(desktopFont);
    }
    return std::clamp(percent, sizeSteps().front(), sizeSteps().back()) / 100.0;
}

const std::vector<int>& sizeSteps() {
    static const std::vector<int> steps{75, 100, 125, 150, 175, 200, 250, 300};
    return steps;
}

int nextSizeStep(qreal shown, int direction) {
    const int percent = static_cast<int>(std::lround(shown * 100));
    const std::vector<int>& steps = sizeSteps();
    if (direction > 0) {
        const auto it = std::upper_bound(steps.begin(), steps.end(), percent);
        return it == steps.end() ? steps.back() : *it;
    }
    const auto it = std::lower_bound(steps.begin(), steps.end(), percent);
    return it == steps.begin() ? steps.front() : *std::prev(it);
}

void applyScale(QWidget* root, qreal scale) {
    recordDesign(root, root);
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    QList<QWidget*> own;
    for (QWidget* widget : all) {
        if (widget->window() == root) {
            recordDesign(widget, root);
            own << widget;
        }
    }
    const qreal shown = scaleOf(root);
    root->setProperty(kScale, scale);
    applyStyle(root, own, scale);
    applyDesign(root, scale, shown, root->font());
    const QFont face = root->font();
    for (QWidget* widget : own) {
        applyDesign(widget, scale, shown, face);
    }
    // The layouts inside (a stack of pages, a list in its drop area) follow at once, not at the next
    // turn of the event loop, so the window can be measured as soon as it is scaled.
    for (QWidget* widget : own) {
        if (widget->layout() != nullptr) {
            widget->layout()->activate();
        }
    }
}

qreal scaleOf(const QWidget* widget) {
    const QWidget* window = widget != nullptr ? widget->window() : nullptr;
    const QVariant scale = window != nullptr ? window->property(kScale) : QVariant();
    return scale.isValid() ? scale.toReal() : 1.0;
}

QRect scaledRect(QRect design, qreal scale) {
    const int left = scaled(design.x(), scale);
    const int top = scaled(design.y(), scale);
    return QRect(left, top, scaled(design.x() + design.width(), scale) - left,
                 scaled(design.y() + design.height(), scale) - top);
}

void placeScaled(QWidget* widget, QRect design) {
    widget->setProperty(kRect, design);
    const qreal scale = scaleOf(widget);
    widget->setGeometry(scaledRectIn(design, designedOrigin(widget->parentWidget(), scale), scale));
}

QRect designedRect(const QWidget* widget) {
    const QVariant rect = widget->property(kRect);
    return rect.isValid() ? rect.toRect() : widget->geometry();
}

} // namespace folidex::app
