#pragma once
// The user guide in the window: the HTML the build makes of docs/guide.md, found beside the program
// (share/folidex/guide/ next to its bin/ folder), shown in a window of its own at the section of the
// page the user is on.
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace folidex::app {

class Prompter;

// The guide's HTML file for a program in programFolder: programFolder/../share/folidex/guide/index.html.
QString guideFile(const QString& programFolder);

// The guide's section about a widget: that of the nearest page (or box) it lies on that has one, else
// the section about the window.
QString guideSectionOf(const QWidget* widget);
// Every section the window's pages link to (the tests check that the guide holds each).
QStringList guideSections();

// The guide's own window: one per main window, made on the first call, brought to the front on the
// next ones. Links out of the guide open in the user's browser.
class GuideViewer : public QWidget {
    Q_OBJECT
public:
    // Shows the guide at a section (empty: its top). A guide that is not installed is said in one box,
    // naming the file looked for; false then.
    static bool showAt(QWidget* owner, Prompter& prompter, const QString& section);
    // The viewer of a main window, or null while none was opened.
    static GuideViewer* of(const QWidget* owner);

    QTextBrowser* browser() const { return m_browser; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit GuideViewer(QWidget* owner);
    QTextBrowser* m_browser;
};

} // namespace folidex::app
