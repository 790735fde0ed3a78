#pragma once
// The pages of the e-book task, one class each, in the order Next walks them: the choice between the
// list's files and the editor, the editor (QuickEditPage), "Save files to" (SavePage), then the
// conversion's options. Each page makes its controls and keeps the rules between them; EbookTask
// composes the pages and binds their controls to EbookOptions.
#include "app/tasks/TaskPage.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace folidex::app {

class Prompter;
class UpDown;

// "Convert files" or "Quick Convert": Next shows the editor for the latter, else passes it by.
class EbookModePage : public TaskPage {
    Q_OBJECT
public:
    explicit EbookModePage(QWidget* parent);
    void leadsTo(const QWidget* editor, const QWidget* save);
    int nextId() const override;
    bool isQuick() const;
    void setQuick(bool quick);

private:
    QButtonGroup* m_mode;
    const QWidget* m_editor = nullptr;
    const QWidget* m_save = nullptr;
};

class LineBreaksPage : public TaskPage {
    Q_OBJECT
public:
    explicit LineBreaksPage(QWidget* parent);
    QButtonGroup* lineBreaks;
    QCheckBox* reflow;
};

class TranslationPage : public TaskPage {
    Q_OBJECT
public:
    explicit TranslationPage(QWidget* parent);
    QButtonGroup* translation;
};

class TabsPage : public TaskPage {
    Q_OBJECT
public:
    explicit TabsPage(QWidget* parent);
    QButtonGroup* tabs;
    UpDown* breaksPerTab;
    UpDown* spacesPerTab;
};

class TrimPage : public TaskPage {
    Q_OBJECT
public:
    explicit TrimPage(QWidget* parent);
    QButtonGroup* trim;
};

// The Chinese conversion, how the sources' text is read, and the handheld's code page.
class ChinesePage : public TaskPage {
    Q_OBJECT
public:
    explicit ChinesePage(QWidget* parent);
    // The device code page chosen: a code page's name, or empty for the environment's.
    std::string codePageChoice() const;
    void setCodePageChoice(const std::string& name);
    QButtonGroup* chinese;
    QComboBox* sourceEncoding;

private:
    QComboBox* m_codePage;
};

class EbookOptionsPage : public TaskPage {
    Q_OBJECT
public:
    explicit EbookOptionsPage(QWidget* parent);
    // The compression's list only while compressing.
    void compressRule();
    QCheckBox* compress;
    QComboBox* compression; // ids: DocCompression
    QCheckBox* removeSpaces;
    QCheckBox* removeTags;
    QCheckBox* convertEntities;
    QCheckBox* titleFromText;
    QCheckBox* ignoreSingleBreaks;
    QCheckBox* deleteOriginal;
    QCheckBox* backup;
};

class BookmarksPage : public TaskPage {
    Q_OBJECT
public:
    BookmarksPage(Prompter& prompter, QWidget* parent);
    // The pattern only with "Lines matching".
    void bookmarksRule();
    // Whether the bookmark pattern can be used; if not, says why and shows it.
    bool ready();
    QButtonGroup* bookmarks; // ids: BookmarkSource
    QLineEdit* pattern;
    QComboBox* dateEpoch; // ids: DateEpoch

private:
    Prompter& m_prompter;
};

} // namespace folidex::app
