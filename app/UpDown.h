#pragma once
// An up-down control: two arrow buttons stepping a number within a range. The number is shown by a
// label of its own beside it, as on the option pages and in the date dialog. It takes the keyboard
// focus by Tab; the Up and Down keys (and Page Up, Page Down) step it.
#include <QWidget>

class QToolButton;

namespace folidex::app {

class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(QWidget* parent, int minimum, int maximum, int position);

    int position() const { return m_position; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    void setRange(int minimum, int maximum);
    // Sets the position as given (loaded settings are taken as they are); emits valueChanged on change.
    void setPosition(int position);
    // One step up or down, kept inside the range.
    void stepUp();
    void stepDown();

signals:
    void valueChanged(int position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showFocus(bool focused);

    QToolButton* m_up;
    QToolButton* m_down;
    int m_minimum;
    int m_maximum;
    int m_position;
};

} // namespace folidex::app
