#include "app/QuickEditPage.h"

#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/PageKit.h"
#include "app/Prompter.h"
#include "app/QuickEdit.h"
#include "core/Error.h"
#include "ebook/SourceKind.h"
#include "platform/Files.h"
#include "platform/InputFile.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace folidex::app {

namespace {

QString unixLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString runFileDialog(QWidget* parent, bool save) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(qtNameFilters(editorFileFilter()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().first();
}

} // namespace

QuickEditPage::QuickEditPage(Prompter& prompter, const DeviceCodePage& codePage, QWidget* parent)
    : QWidget(parent), m_prompter(prompter), m_codePage(codePage) {
    setObjectName("p1p01");
    makeLabel(this, "LTitle", QStringLiteral("Title"), QRect(4, 6, 30, 16));
    MEditTitle = makeEdit(this, "MEditTitle", QStringLiteral("Untitled"), QRect(36, 3, 238, 19), 31);

    const int xs[] = {4, 27, 47, 67, 90, 110, 133, 153, 173};
    const Glyph glyphs[] = {Glyph::WordWrap, Glyph::Cut,  Glyph::Copy,      Glyph::Paste, Glyph::Undo,
                            Glyph::Redo,     Glyph::Open, Glyph::PasteOver, Glyph::Save};
    const char* names[] = {"MB1", "mb2", "MB3", "MB4", "MB5", "MB6", "MB7", "MB8", "MB9"};
    const char* says[] = {"Word wrap",     "Cut",  "Copy",        "Paste",
                          "Undo",          "Redo", "Open a file", "Replace by the clipboard",
                          "Save to a file"};
    QToolButton* buttons[9];
    for (int i = 0; i < 9; ++i) {
        buttons[i] = makeGlyphButton(this, names[i], glyphs[i], QRect(xs[i], 24, 20, 17), QString(),
                                     QString::fromLatin1(says[i]));
        buttons[i]->setIconSize(QSize(13, 13));
    }
    MB1 = buttons[0];
    mb2 = buttons[1];
    MB3 = buttons[2];
    MB4 = buttons[3];
    MB5 = buttons[4];
    MB6 = buttons[5];
    MB7 = buttons[6];
    MB8 = buttons[7];
    MB9 = buttons[8];
    MB1->setCheckable(true);

    MEdit = new QuickEdit(this);
    MEdit->setGeometry(4, 44, 271, 132);
    setAccessible(MEditTitle, QStringLiteral("Title"), QStringLiteral("The title of the e-book"));
    setAccessible(MEdit, QStringLiteral("Text"), QStringLiteral("The text to make an e-book of"));

    connect(MB1, &QToolButton::toggled, MEdit, &QuickEdit::setWordWrap);
    connect(mb2, &QToolButton::clicked, MEdit, &QuickEdit::cut);
    connect(MB3, &QToolButton::clicked, MEdit, &QuickEdit::copy);
    connect(MB4, &QToolButton::clicked, MEdit, [this] {
        MEdit->paste();
        MEdit->viewport()->update();
    });
    connect(MB5, &QToolButton::clicked, MEdit, &QuickEdit::undo);
    connect(MB6, &QToolButton::clicked, MEdit, &QuickEdit::redo);
    connect(MB7, &QToolButton::clicked, this, &QuickEditPage::openClicked);
    connect(MB8, &QToolButton::clicked, this, &QuickEditPage::pasteOverClicked);
    connect(MB9, &QToolButton::clicked, this, &QuickEditPage::saveClicked);
    connect(MEdit, &QuickEdit::filesDropped, this, &QuickEditPage::loadDropped);
}

bool QuickEditPage::loadFile(const QString& path) {
    const std::string native = toNativePath(path);
    if (!fileExists(native)) {
        m_prompter.error(QStringLiteral("File '%1' cannot be opened for reading").arg(path));
        return false;
    }
    try {
        const InputFile file(native);
        // The editor's text becomes one e-book: a file larger than any book is made of is refused
        // before it is read, not held (twice, as the editor's text) until memory runs out.
        if (file.size() > kSourceMax) {
            m_prompter.error(QStringLiteral("File '%1' is too large for the editor: %2 MB, more than the %3 MB one "
                                            "e-book can be made of")
                                 .arg(path)
                                 .arg(file.size() >> 20)
                                 .arg(kSourceMax >> 20));
            return false;
        }
        setEditorBytes(file.readAll());
    } catch (const std::exception& e) {
        m_prompter.error(fromNativePath(e.what()));
        return false;
    }
    return true;
}

bool QuickEditPage::saveFile(const QString& path) {
    try {
        QString text = MEdit->toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        writeFileAtomic(toNativePath(path), editorFileBytes(text, m_unicodeFile, m_codePage));
    } catch (const std::exception& e) {
        m_prompter.error(fromNativePath(e.what()));
        return false;
    }
    return true;
}

void QuickEditPage::loadDropped(const QStringList& paths) {
    if (!paths.isEmpty()) {
        loadFile(paths.first());
    }
}

void QuickEditPage::setEditorBytes(const std::string& bytes) {
    EditorFileText file = editorFileText(bytes, m_codePage);
    m_unicodeFile = file.unicode;
    MEdit->setPlainText(unixLines(file.text));
}

std::string QuickEditPage::editorBytes() const {
    QString text = MEdit->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return toUtf8(text);
}

void QuickEditPage::replaceByClipboard() {
    QTextCursor cursor = MEdit->textCursor();
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.insertText(unixLines(QApplication::clipboard()->text()));
    cursor.endEditBlock();
    MEdit->setTextCursor(cursor);
    MEdit->viewport()->update();
}

void QuickEditPage::pasteOver() {
    replaceByClipboard();
}

void QuickEditPage::openClicked() {
    const QString path = runFileDialog(window(), false);
    if (!path.isEmpty()) {
        loadFile(path);
    }
}

void QuickEditPage::pasteOverClicked() {
    if (m_prompter.message(MsgPasteOver, PromptKind::Question)) {
        pasteOver();
    }
}

void QuickEditPage::saveClicked() {
    const QString path = runFileDialog(window(), true);
    if (!path.isEmpty()) {
        saveFile(path);
    }
}

} // namespace folidex::app
