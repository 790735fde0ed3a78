#pragma once
// MEdit: the plain-text editor of the quick-convert page. Tab width 4, automatic indent, plain
// text only, selected text white on dark blue; files dropped onto it are reported, not inserted.
// Tab types a tab; Ctrl+Tab moves the keyboard on to the next control.
#include <QPlainTextEdit>
#include <QStringList>

namespace folidex::app {

class QuickEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit QuickEdit(QWidget* parent = nullptr);

    // Word wrap on: only the vertical scroll bar; off: both scroll bars.
    void setWordWrap(bool on);
    bool wordWrap() const;

signals:
    void filesDropped(const QStringList& paths);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace folidex::app
