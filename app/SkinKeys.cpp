#include "app/SkinKeys.h"

#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/WindowScale.h"

#include <QKeyEvent>
#include <QPainter>

namespace folidex::app {

SkinKey::SkinKey(int id, SkinWidget& skin, QWidget* parent) : QAbstractButton(parent), m_id(id), m_skin(skin) {
    const SkinObject* object = findSkinObject(id);
    const QString text = QString::fromLatin1(object->text);
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    setObjectName(QStringLiteral("SkinKey%1").arg(id));
    // A task button is told apart from the buttons of the pages that share its caption (Convert).
    setAccessibleName((bar < 0 ? text : text.left(bar)) + (object->group == 1 ? QStringLiteral(" task") : QString()));
    setAccessibleDescription(bar < 0 ? text : text.mid(bar + 1));
    setGeometry(object->place.adjusted(-2, -2, 2, 2));
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (object->kind == SkinKind::Switch) {
        setCheckable(true);
        connect(&m_skin, &SkinWidget::objectPressed, this, [this] { setChecked(m_skin.switchOn()); });
    }
}

void SkinKey::paintEvent(QPaintEvent*) {
    if (!hasFocus()) {
        return;
    }
    // A ring that shows on the dark skin as on its lighter pictures: amber inside a dark line.
    // As wide as the window is scaled, so it shows at every size.
    const qreal s = scaleOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x10, 0x23, 0x40), s));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5 * s, 0.5 * s, -0.5 * s, -0.5 * s), 3 * s, 3 * s);
    p.setPen(QPen(QColor(0xFF, 0xC2, 0x3D), 2 * s));
    p.drawRoundedRect(QRectF(rect()).adjusted(2 * s, 2 * s, -2 * s, -2 * s), 2 * s, 2 * s);
}

} // namespace folidex::app

namespace folidex::app {

void SkinKey::keyPressEvent(QKeyEvent* event) {
    // The base class already answers Space; Enter is added here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace folidex::app
