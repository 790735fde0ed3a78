#pragma once
// The e-book task (p1): its pages, from the choice between converting the list's files and the
// quick-convert editor (page 1), through the destination and the conversion options; the options as
// EbookOptions; the run over the source list or the editor's text.
#include "app/tasks/WindowTask.h"
#include "ebook/EbookOptions.h"

#include <QStackedWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace folidex::app {

class Prompter;
class QuickEditPage;
class UpDown;

class EbookTask : public QStackedWidget, public TaskWithOptions<EbookOptions> {
    Q_OBJECT
public:
    explicit EbookTask(Prompter& prompter, QWidget* parent = nullptr);

    TaskId id() const override { return TaskId::Ebook; }
    int skinButton() const override;
    QStackedWidget* pages() override { return this; }
    int nextPage(int page) const override;
    int previousPage(int page) const override;
    bool convertEnabledOn(int, int) const override { return true; }
    OpenFilter openFilter() const override;
    void storedValues(StoredValues& values) override;
    void setPalmUsers(const QStringList& names, int lastUser) override;
    bool runs() const override { return true; }
    bool readyToRun(const std::vector<std::string>& sources) override;
    TaskReport run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) override;
    DateEpoch dateEpoch() const override;
    void setDateEpoch(DateEpoch epoch);
    QString queuedFor() const override;
    void acceptClosing(const TaskReport& report, SourceList& list) override;

    // The options as the pages hold them (the destination's user is the user list's selection).
    EbookOptions options() const override;
    void setOptions(const EbookOptions& options) override;

    // "Quick Convert" (the editor's text) rather than "Convert files" (the list's).
    bool isQuick() const;
    void setQuick(bool quick);
    QuickEditPage& editor() { return *m_editor; }

    // The device code page chosen: a code page's name, or empty for the environment's.
    std::string codePageChoice() const;
    void setCodePageChoice(const std::string& name);

private:
    QWidget* addPage(const char* name);
    // The user list only with "Auto install to", the folder and its browse button only with "In the
    // follow directory".
    void destinationRule();
    // The pattern only with "Lines matching".
    void bookmarksRule();
    // Whether the bookmark pattern can be used; if not, says why and shows it.
    bool bookmarkPatternReady();

    Prompter& m_prompter;
    // Page 0
    QButtonGroup* m_mode;
    // Page 1
    QuickEditPage* m_editor;
    // Page 2
    QButtonGroup* m_destination; // ids: DestinationKind
    QComboBox* m_users;
    QLineEdit* m_folder;
    QToolButton* m_browse;
    // Pages 3 to 7: the choices' groups, ids their numbers
    QButtonGroup* m_lineBreaks;
    QCheckBox* m_reflow;
    QButtonGroup* m_translation;
    QButtonGroup* m_tabs;
    UpDown* m_breaksPerTab;
    UpDown* m_spacesPerTab;
    QLabel* m_breaksPerTabShown;
    QLabel* m_spacesPerTabShown;
    QButtonGroup* m_trim;
    QButtonGroup* m_chinese;
    QComboBox* m_sourceEncoding;
    QComboBox* m_codePage;
    // Page 8
    QCheckBox* m_compress;
    QComboBox* m_compression; // ids: DocCompression
    QCheckBox* m_removeSpaces;
    QCheckBox* m_removeTags;
    QCheckBox* m_convertEntities;
    QCheckBox* m_titleFromText;
    QCheckBox* m_ignoreSingleBreaks;
    QCheckBox* m_deleteOriginal;
    QCheckBox* m_backup;
    // Page 9
    QButtonGroup* m_bookmarks; // ids: BookmarkSource
    QLineEdit* m_bookmarkPattern;
    QComboBox* m_dateEpoch; // ids: DateEpoch
};

} // namespace folidex::app
