#pragma once
// The quick-convert page (page 1 of the e-book pages): the title field MEditTitle, the nine editor
// buttons MB1..MB9 and the editor MEdit. A file opens as UTF-8 when it is Unicode, else in the device
// code page, and is saved the way it came; saving writes CR LF line ends.
#include <QStringList>
#include <QWidget>
#include <string>

class QLineEdit;
class QToolButton;

namespace folidex::app {

class DeviceCodePage;
class Prompter;
class QuickEdit;

class QuickEditPage : public QWidget {
    Q_OBJECT
public:
    QuickEditPage(Prompter& prompter, const DeviceCodePage& codePage, QWidget* parent = nullptr);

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

    // Replaces the editor's text by the file's text (see editorFileText); reports an error and keeps
    // the text when the file cannot be read. True when loaded.
    bool loadFile(const QString& path);
    // Writes the editor's text with CR LF line ends, as UTF-8 when the text came from a Unicode file,
    // else in the device code page; reports an error when it cannot be written.
    bool saveFile(const QString& path);
    // Files dropped onto the editor: the first one is loaded, the others are ignored.
    void loadDropped(const QStringList& paths);
    // MB8 after the question: the whole text replaced by the clipboard's text.
    void pasteOver();
    // Select all and paste, without asking (the "Q" hand-over).
    void replaceByClipboard();
    // The editor's text as the quick conversion takes it: UTF-8, CR LF line ends.
    std::string editorBytes() const;
    // The editor's text set from a file's bytes (any line ends).
    void setEditorBytes(const std::string& bytes);
    // True while the text is one that came from a Unicode file.
    bool unicodeFile() const { return m_unicodeFile; }

private:
    void openClicked();
    void pasteOverClicked();
    void saveClicked();

    Prompter& m_prompter;
    const DeviceCodePage& m_codePage;
    bool m_unicodeFile = false;
};

} // namespace folidex::app
