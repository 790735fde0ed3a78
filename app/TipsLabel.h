#pragma once
// A page's tips at its foot. It takes the room between the page's lowest control and the foot, so it
// never lies over a control (nor takes its clicks), whatever the font it is shown in; its text is
// wrapped and set at the room's bottom (a few pixels above it where there is room), and where the
// font does not fit it there, it is cut after its last whole word that fits, with an ellipsis: the
// whole text is then its tooltip, and always what a screen reader reads. A leading "Tips:" links to
// the page's section of the user guide.
#include <QLabel>
#include <QString>

namespace folidex::app {

class TipsLabel : public QLabel {
    Q_OBJECT
public:
    // Made after the page's other controls: the room is what they leave below them.
    TipsLabel(QWidget* page, const QString& text);

    // The text as given, whether or not all of it is shown.
    const QString& wholeText() const { return m_whole; }
    bool isShortened() const { return m_shortened; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    // The label's text showing the whole text's first `length` characters.
    QString shown(qsizetype length) const;

    QString m_whole;
    bool m_shortened = false;
};

} // namespace folidex::app
