#include "app/SkinWidget.h"

#include "app/SkinPictures.h"
#include "app/WindowScale.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace folidex::app {

namespace {
constexpr int kFadeSteps = 10;
constexpr int kFadeIntervalMs = 25;
} // namespace

SkinWidget::SkinWidget(QWidget* parent) : QWidget(parent), m_states(skinObjects().size()) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_fadeTimer.setInterval(kFadeIntervalMs);
    connect(&m_fadeTimer, &QTimer::timeout, this, &SkinWidget::fadeStep);
}

void SkinWidget::setScale(qreal scale, const QString& version) {
    m_scale = scale;
    m_version = version;
    resize(scaledRect(QRect(0, 0, kSkinWidth, kSkinHeight), scale).size());
    paintPictures();
}

void SkinWidget::paintPictures() {
    const SkinPictures pictures = paintSkinPictures(m_scale * devicePixelRatioF(), m_version, m_scale);
    m_background = pictures.background;
    m_active = pictures.active;
    m_outline = maskRegion(pictures.mask);
    update();
}

QRegion SkinWidget::outline() const {
    return m_outline;
}

void SkinWidget::updatePlace(QRect place) {
    update(scaledRect(place, m_scale).adjusted(-1, -1, 1, 1));
}

QPoint SkinWidget::toSkin(QPointF pos) const {
    return (pos / m_scale).toPoint();
}

void SkinWidget::changeEvent(QEvent* event) {
    // On a screen of another scale the pictures are painted for its pixels.
    if (event->type() == QEvent::ScreenChangeInternal && !m_background.isNull() &&
        !qFuzzyCompare(m_background.devicePixelRatio(), m_scale * devicePixelRatioF())) {
        paintPictures();
    }
    QWidget::changeEvent(event);
}

int SkinWidget::indexOf(int id) const {
    const auto& objects = skinObjects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SkinWidget::setProgress(int value) {
    value = std::clamp(value, 0, 1000);
    if (value != m_progress) {
        m_progress = value;
        updatePlace(findSkinObject(SkinProgress)->place);
    }
}

void SkinWidget::setPressed(int id, bool pressed) {
    const int index = indexOf(id);
    if (index < 0) {
        return;
    }
    const SkinObject& object = skinObjects()[static_cast<std::size_t>(index)];
    if (object.group == 1) {
        if (pressed) {
            for (std::size_t i = 0; i < m_states.size(); ++i) {
                if (skinObjects()[i].group == 1) {
                    m_states[i].latched = false;
                }
            }
        }
        m_states[static_cast<std::size_t>(index)].latched = pressed;
    } else {
        m_states[static_cast<std::size_t>(index)].held = pressed;
    }
    update();
}

bool SkinWidget::isPressed(int id) const {
    const int index = indexOf(id);
    if (index < 0) {
        return false;
    }
    const State& state = m_states[static_cast<std::size_t>(index)];
    return state.latched || state.held;
}

int SkinWidget::fadeLevel(int id) const {
    const int index = indexOf(id);
    return index < 0 ? 0 : m_states[static_cast<std::size_t>(index)].fade;
}

int SkinWidget::objectAt(QPoint pos) const {
    for (const SkinObject& object : skinObjects()) {
        if (object.place.contains(pos)) {
            return object.id;
        }
    }
    return 0;
}

void SkinWidget::hoverAt(QPoint pos) {
    const int id = objectAt(pos);
    if (id == m_hovered) {
        return;
    }
    if (m_hovered != 0) {
        m_states[static_cast<std::size_t>(indexOf(m_hovered))].hovered = false;
    }
    m_hovered = id;
    if (id != 0) {
        m_states[static_cast<std::size_t>(indexOf(id))].hovered = true;
        // Entering an object makes its text the skin's hint until another object is entered.
        const QString text = QString::fromLatin1(findSkinObject(id)->text);
        if (text != m_hint) {
            m_hint = text;
            emit hintChanged(m_hint);
        }
    }
    if (!m_fadeTimer.isActive()) {
        m_fadeTimer.start();
    }
}

void SkinWidget::fadeStep() {
    bool moving = false;
    const auto& objects = skinObjects();
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        if (objects[i].kind != SkinKind::Button) {
            continue;
        }
        State& state = m_states[i];
        const int before = state.fade;
        if (state.hovered && state.fade < kFadeSteps) {
            ++state.fade;
        } else if (!state.hovered && state.fade > 0) {
            --state.fade;
        }
        if (state.fade != before) {
            moving = true;
            updatePlace(objects[i].place);
        }
    }
    if (!moving) {
        m_fadeTimer.stop();
    }
}

void SkinWidget::pressAt(QPoint pos, Qt::MouseButton button) {
    // Only the left button acts: another one would latch a task button the window never follows.
    if (button != Qt::LeftButton) {
        return;
    }
    const int id = objectAt(pos);
    if (id == 0) {
        m_dragging = true;
        m_dragOffset = mapTo(window(), pos);
        return;
    }
    const int index = indexOf(id);
    const SkinObject& object = skinObjects()[static_cast<std::size_t>(index)];
    if (object.kind == SkinKind::Switch) {
        m_switchOn = !m_switchOn;
        updatePlace(object.place);
    } else if (object.kind == SkinKind::Button) {
        if (object.group == 1) {
            setPressed(id, true);
        } else {
            m_states[static_cast<std::size_t>(index)].held = true;
            updatePlace(object.place);
        }
    }
    m_pressedId = id;
    emit objectPressed(id, pos, object.place, button);
}

void SkinWidget::releaseAt(QPoint pos, Qt::MouseButton button) {
    if (button != Qt::LeftButton) {
        return;
    }
    m_dragging = false;
    const int id = m_pressedId;
    m_pressedId = 0;
    if (id == 0) {
        return;
    }
    const int index = indexOf(id);
    const SkinObject& object = skinObjects()[static_cast<std::size_t>(index)];
    if (object.group != 1) {
        m_states[static_cast<std::size_t>(index)].held = false;
        updatePlace(object.place);
    }
    if (object.place.contains(pos)) {
        emit objectReleased(id, pos, object.place, button);
    }
}

void SkinWidget::mousePressEvent(QMouseEvent* event) {
    pressAt(toSkin(event->position()), event->button());
    if (m_dragging) {
        m_dragOffset = mapTo(window(), event->position().toPoint());
    }
}

void SkinWidget::mouseReleaseEvent(QMouseEvent* event) {
    releaseAt(toSkin(event->position()), event->button());
}

void SkinWidget::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    hoverAt(toSkin(event->position()));
}

void SkinWidget::leaveEvent(QEvent* event) {
    hoverAt(QPoint(-1, -1));
    QWidget::leaveEvent(event);
}

void SkinWidget::drawActive(QPainter& p, QRect source, QRect target, qreal opacity) {
    const qreal scale = m_active.devicePixelRatio();
    p.setOpacity(opacity);
    p.drawImage(QRectF(target), m_active,
                QRectF(source.x() * scale, source.y() * scale, source.width() * scale, source.height() * scale));
    p.setOpacity(1.0);
}

void SkinWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.scale(m_scale, m_scale);
    p.drawImage(QPointF(0, 0), m_background);
    if (m_active.isNull()) {
        return;
    }
    const auto& objects = skinObjects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const SkinObject& object = objects[i];
        const State& state = m_states[i];
        switch (object.kind) {
        case SkinKind::Button:
            if ((state.latched || state.held) && !object.pressed.isEmpty()) {
                drawActive(p, object.pressed, object.place, 1.0);
            } else if (state.fade > 0) {
                drawActive(p, object.highlight, object.place, state.fade / qreal(kFadeSteps));
            }
            break;
        case SkinKind::Switch:
            if (m_switchOn) {
                drawActive(p, object.highlight, object.place, 1.0);
            }
            break;
        case SkinKind::Progress: {
            const int width = static_cast<int>(std::lround(object.highlight.width() * m_progress / 1000.0));
            if (width > 0) {
                drawActive(p, QRect(object.highlight.topLeft(), QSize(width, object.highlight.height())),
                           QRect(object.place.topLeft(), QSize(width, object.place.height())), 1.0);
            }
            break;
        }
        }
    }
}

} // namespace folidex::app
