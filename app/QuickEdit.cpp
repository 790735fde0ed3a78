/*
 * Edits plain text with automatic indent and reports files dropped on it instead of inserting
 * them. The three drag handlers share one test, localFiles: if it finds a file, they accept the
 * drag and the drop emits filesDropped, leaving the text alone; otherwise the base class acts.
 * Pasted and dropped text arrives through insertFromMimeData. Keys other than Enter and the
 * Ctrl+Tab pair go to the base class.
 */
#include "app/QuickEdit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QTextBlock>
#include <QUrl>

namespace folidex::app {

namespace {

// Links that are not local are skipped: one web link and two files give two paths, while a web
// link alone gives an empty list and is handled as a text drag.
QStringList localFiles(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

} // namespace

QuickEdit::QuickEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("MEdit");
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    setWordWrap(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, QColor(0x0A, 0x24, 0x6A));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x0A, 0x24, 0x6A));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    setPalette(palette);
    // Four spaces wide in the font of this moment; a later font change needs the distance set
    // again.
    setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * 4);
}

void QuickEdit::setWordWrap(bool on) {
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Wrapped lines fit the width and need no horizontal bar. Bars that are otherwise always on
    // keep the text area from changing size as the text grows.
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

bool QuickEdit::wordWrap() const {
    return lineWrapMode() != QPlainTextEdit::NoWrap;
}

// Qt reports Shift+Tab as Key_Backtab, so both keys are tested: Ctrl+Tab moves forward,
// Ctrl+Shift+Tab back.
void QuickEdit::keyPressEvent(QKeyEvent* event) {
    // Tab types a tab here; Ctrl+Tab and Ctrl+Shift+Tab take the keyboard on to the next control.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        // Past the editor's own rule, which keeps the focus while Tab types tabs.
        QAbstractScrollArea::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                                !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    // Shift+Enter counts as a new line too and starts a real block; the base class would put a
    // line separator inside the same block.
    const bool newLine = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!newLine) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Automatic indent: a new line starts with the leading blanks of the line it was split from.
    const QString line = textCursor().block().text();
    qsizetype indent = 0;
    while (indent < line.size() && (line[indent] == QLatin1Char(' ') || line[indent] == QLatin1Char('\t'))) {
        ++indent;
    }
    const int column = textCursor().positionInBlock();
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    // The cursor's column limits the copy, since blanks after it move down with the rest. With 4
    // leading blanks and the cursor at column 2, 2 are copied and 2 move down, making 4 again; at
    // column 10 all 4 are copied.
    cursor.insertText(QStringLiteral("\n") + line.left(std::min<qsizetype>(indent, column)));
    cursor.endEditBlock();
    // textCursor() gave a copy; setting it back also scrolls the new line into view.
    setTextCursor(cursor);
}

void QuickEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

// Qt asks again as the drag moves, so accepting it on entry alone would not be enough.
void QuickEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void QuickEdit::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (!files.isEmpty()) {
        event->acceptProposedAction();
        emit filesDropped(files);
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

void QuickEdit::insertFromMimeData(const QMimeData* source) {
    // Only plain text ever enters the editor.
    if (source != nullptr && source->hasText()) {
        // A selection is replaced by the inserted text.
        textCursor().insertText(source->text());
    }
}

} // namespace folidex::app
