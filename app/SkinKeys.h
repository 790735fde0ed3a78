#pragma once
// The skin's objects for the keyboard and for screen readers: over each button and the switch lies an
// invisible button of its own that takes the focus by Tab, shows a focus ring while it has it, names
// the object (its caption) and describes it (its hint), and acts as a left click on the object when
// Space or Enter is pressed. The mouse passes through it to the skin.
#include <QAbstractButton>

namespace folidex::app {

class SkinWidget;

class SkinKey : public QAbstractButton {
    Q_OBJECT
public:
    SkinKey(int id, SkinWidget& skin, QWidget* parent);
    int objectId() const { return m_id; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint&) const override { return false; }

private:
    int m_id;
    SkinWidget& m_skin;
};

} // namespace folidex::app
