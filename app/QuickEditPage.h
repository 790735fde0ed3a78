#pragma once
// The quick-convert page (page 1 of the e-book pages): the title field MEditTitle, the nine editor
// buttons MB1..MB9 and the editor MEdit. Text enters and leaves the editor as bytes of the ANSI
// code page; saving writes CR LF line ends.
#include <QStringList>
#include <QWidget>
#include <string>

class QLineEdit;
class QToolButton;

namespace folidex::app {

class Prompter;
class QuickEdit;

class QuickEditPage : public QWidget {
    Q_OBJECT
public:
    QuickEditPage(Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* MEditTitle;
    QuickEdit* MEdit;
    QToolButton* MB1; // word wrap (toggle)
    QToolButton* mb2; // cut
    QToolButton* MB3; // copy
    QToolButton* MB4; // paste
    QToolButton* MB5; // undo
    QToolButton* MB6; // redo
    QToolButton* MB7; // open
    QToolButton* MB8; // replace all by the clipboard
    QToolButton* MB9; // save

    // Replaces the editor's text by the file's bytes; reports an error and keeps the text when the
    // file cannot be read. True when loaded.
    bool loadFile(const QString& path);
    // Writes the editor's text with CR LF line ends; reports an error when it cannot be written.
    bool saveFile(const QString& path);
    // Files dropped onto the editor: the first one is loaded, the others are ignored.
    void loadDropped(const QStringList& paths);
    // MB8 after the question: the whole text replaced by the clipboard's text.
    void pasteOver();
    // Select all and paste, without asking (the "Q" hand-over).
    void replaceByClipboard();
    // The editor's text as the quick conversion takes it: ANSI bytes, CR LF line ends.
    std::string editorBytes() const;
    // The editor's text set from ANSI bytes (any line ends).
    void setEditorBytes(const std::string& bytes);

private:
    void openClicked();
    void pasteOverClicked();
    void saveClicked();

    Prompter& m_prompter;
};

} // namespace folidex::app
