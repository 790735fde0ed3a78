#pragma once
// The skin surface: the background picture with its objects (buttons, the switch, the progress
// strip). It fades highlights in and out, latches the buttons of group 1, flips the switch, reports
// presses and releases with the object's id, keeps the hint of the object last entered, and moves
// the window when dragged outside every object.
#include "app/SkinObject.h"

#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace folidex::app {

class SkinWidget : public QWidget {
    Q_OBJECT
public:
    explicit SkinWidget(QWidget* parent = nullptr);

    // Paints the pictures for a scale of the window (and the screen the skin is on), the version drawn
    // onto the background. Positions of objects, presses and hints stay in the skin's own coordinates
    // (500 x 300); the widget is that times the scale.
    void setScale(qreal scale, const QString& version);
    qreal scale() const { return m_scale; }
    // The window's outline at the scale.
    QRegion outline() const;

    // The progress strip (object 13): 0..1000, values outside clamped.
    void setProgress(int value);
    int progress() const { return m_progress; }

    // Shows a button as pressed (for group 1 this releases the others of the group) or released.
    void setPressed(int id, bool pressed);
    bool isPressed(int id) const;
    bool switchOn() const { return m_switchOn; }
    // Fade level of an object's highlight, 0..10.
    int fadeLevel(int id) const;

    // The object's text ("caption|hint") of the object last entered; empty before any.
    QString hint() const { return m_hint; }

    // The id of the object at a point of the skin, or 0.
    int objectAt(QPoint pos) const;

    // Presses and releases as the mouse makes them; the tests drive the skin through these too. Only
    // the left button acts on objects; other buttons are ignored.
    void pressAt(QPoint pos, Qt::MouseButton button);
    void releaseAt(QPoint pos, Qt::MouseButton button);
    void hoverAt(QPoint pos);

signals:
    void objectPressed(int id, QPoint pos, QRect rect, Qt::MouseButton button);
    void objectReleased(int id, QPoint pos, QRect rect, Qt::MouseButton button);
    void hintChanged(const QString& hint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct State {
        int fade = 0;
        bool hovered = false;
        bool held = false;    // pressed while the mouse button is down
        bool latched = false; // group 1: pressed until another of the group is pressed
    };
    int indexOf(int id) const;
    void fadeStep();
    void drawActive(QPainter& p, QRect source, QRect target, qreal opacity);
    void paintPictures();
    void updatePlace(QRect place);
    QPoint toSkin(QPointF pos) const;

    QImage m_background;
    QImage m_active;
    QRegion m_outline;
    qreal m_scale = 1.0;
    QString m_version;
    std::vector<State> m_states;
    QTimer m_fadeTimer;
    int m_progress = 0;
    bool m_switchOn = false;
    int m_hovered = 0;
    int m_pressedId = 0;
    bool m_dragging = false;
    QPoint m_dragOffset;
    QString m_hint;
};

} // namespace folidex::app
