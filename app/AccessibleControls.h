#pragma once
// What a screen reader is told of the window's own controls where Qt's own interfaces fall short:
//   - ChoiceBox, the pages' drop-down list: named by its label (its accessible name), its value the
//     item shown; Qt names a drop-down list by the item it shows on Linux.
//   - UpDown: a spin button with its number as its value, not two unnamed arrows.
//   - the main window: the hint line and the cover over the task buttons, which show nothing a
//     reader needs (the controls' descriptions say what the hint line says), are not in its tree.
// installAccessibleControls() is called once, after the application object exists.
#include <QComboBox>

namespace folidex::app {

class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// Marks a widget as decoration: its window's accessible tree leaves it out.
void setDecorative(QWidget* widget);

void installAccessibleControls();

} // namespace folidex::app
