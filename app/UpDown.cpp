#include "app/UpDown.h"

#include "app/WindowScale.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace folidex::app {

namespace {

QIcon arrowIcon(bool up) {
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(QSize(9, 5) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1F, 0x3B, 0x63));
        const QPolygonF triangle = up ? QPolygonF({QPointF(0.5, 5), QPointF(4.5, 0.5), QPointF(8.5, 5)})
                                      : QPolygonF({QPointF(0.5, 0), QPointF(4.5, 4.5), QPointF(8.5, 0)});
        p.drawPolygon(triangle);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

UpDown::UpDown(QWidget* parent, int minimum, int maximum, int position)
    : QWidget(parent), m_minimum(minimum), m_maximum(maximum), m_position(position) {
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(9, 5));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
    }
    m_up->setObjectName("up");
    m_down->setObjectName("down");
    m_up->setAccessibleName(QStringLiteral("Up"));
    m_up->setAccessibleDescription(QStringLiteral("One more"));
    m_down->setAccessibleName(QStringLiteral("Down"));
    m_down->setAccessibleDescription(QStringLiteral("One less"));
    m_up->setIcon(arrowIcon(true));
    m_down->setIcon(arrowIcon(false));
    connect(m_up, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(m_down, &QToolButton::clicked, this, &UpDown::stepDown);
}

void UpDown::setRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
}

void UpDown::setPosition(int position) {
    if (position != m_position) {
        m_position = position;
        QAccessibleValueChangeEvent changed(this, m_position);
        QAccessible::updateAccessibility(&changed);
        emit valueChanged(m_position);
    }
}

void UpDown::stepUp() {
    if (m_position < m_maximum) {
        setPosition(m_position < m_minimum ? m_minimum : m_position + 1);
    }
}

void UpDown::stepDown() {
    if (m_position > m_minimum) {
        setPosition(m_position > m_maximum ? m_maximum : m_position - 1);
    }
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        stepUp();
        break;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        stepDown();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void UpDown::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    showFocus(true);
}

void UpDown::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    showFocus(false);
}

void UpDown::showFocus(bool focused) {
    // The arrows fill the control, so they carry its focus mark.
    const QString style = focused ? QStringLiteral("QToolButton { border: %1px solid #0A246A; }")
                                        .arg(std::max(1L, std::lround(scaleOf(this))))
                                  : QString();
    for (QToolButton* button : {m_up, m_down}) {
        button->setStyleSheet(style);
    }
}

} // namespace folidex::app
