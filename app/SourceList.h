#pragma once
// The SourceList: the one list of files and directories every task works on (FList inside the
// drop area JDF1), with its row of buttons. Entries are full paths; a directory is its path, a
// separator and "*.*". No two entries have the same caption. The list shows each entry's name (a
// directory's with a separator after it), with its full path as its tooltip and description.
#include <QObject>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QListWidget;
class QToolButton;
class QWidget;

namespace folidex::app {

class Prompter;

class SourceList : public QObject {
    Q_OBJECT
public:
    // Builds JDF1 with FList at 0,0 (130 x 181) in the panel and the buttons in the row at y 183.
    SourceList(QWidget* panel, Prompter& prompter);

    QWidget* JDF1;
    QListWidget* FList;
    QToolButton* SpeedButton8;
    QToolButton* BtnAddFile;
    QToolButton* BtnAddD;
    QToolButton* BtnDel;
    QToolButton* BtnClear;
    QToolButton* BtnSort;

    // Adds one existing file or directory; ignores paths that name nothing and duplicates.
    void AddF(const QString& path);
    // The index of the entry with exactly this caption, or -1.
    int FindF(const QString& caption) const;

    int count() const;
    QString caption(int index) const;
    int iconNumber(int index) const;
    QStringList captions() const;
    // The entries as the engine takes them (file-name bytes).
    std::vector<std::string> nativeEntries() const;
    void clear();
    // Removes the entries of these paths (as the engine takes them), wherever they stand.
    void removeEntries(const std::vector<std::string>& entries);
    // The first selected entry in list order, or -1.
    int firstSelected() const;

    // The icon number of a caption by its extension: 0 directory, 1 Palm database, 2 text,
    // 3 HTML, 4 word-processor document (.doc, .docx, .odt, .rtf, .wpd), 5 other, 6 EPUB book.
    static int iconFor(const QString& caption);

    // The filter list of the add-file dialog and whether several files may be chosen (SetOFile).
    void setFileFilter(const QString& filter, bool multiSelect);
    QString fileFilter() const { return m_filter; }
    // The folder the add-file and add-directory dialogs start in (empty: the home folder).
    void setStartFolder(const QString& folder) { m_startFolder = folder; }
    QString startFolder() const { return m_startFolder; }
    // True for the object whose tooltips the list shows (its entries' paths).
    bool showsToolTips(const QObject* watched) const;

    // Files dropped from the file manager, added in the order given; the window comes to the front.
    void addDropped(const QStringList& paths);

    // The buttons' commands; Delete and Clear ask first through the prompter ("Clear the files
    // list?", the same on every page).
    void deleteSelected();
    void clearAll();
    void sortEntries();
    void toggleWidth();
    bool isWide() const;

signals:
    // Clear was used on a non-empty list (whatever the answer): the header page clears itself.
    void clearUsed();
    // The selected entry changed by mouse or keys.
    void selectionMoved();
    // A mouse click in the list.
    void clicked();
    // A dialog added files or a directory from this folder.
    void folderUsed(const QString& folder);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void addFileClicked();
    void addDirectoryClicked();

    Prompter& m_prompter;
    QString m_filter;
    QString m_startFolder;
    bool m_multiSelect = true;
};

} // namespace folidex::app
