#pragma once
// Form3: the about window, a picture of the program over a page of notes. Made for one showing.
#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace folidex::app {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* Image1;
    QPlainTextEdit* Memo1;

    // The 640 x 120 picture, painted at the given device pixel ratio.
    static QPixmap picture(qreal scale);
    static QString notes();
};

} // namespace folidex::app
