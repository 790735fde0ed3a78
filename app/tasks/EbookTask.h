#pragma once
// The e-book task (p1): its pages, from the choice between converting the list's files and the
// quick-convert editor (page 1), through the destination and the conversion options; the options as
// EbookOptions; the run over the source list or the editor's text.
#include "app/tasks/OptionTable.h"
#include "app/tasks/WindowTask.h"
#include "ebook/EbookOptions.h"

#include <QStackedWidget>

namespace folidex::app {

class BookmarksPage;
class ChinesePage;
class EbookModePage;
class EbookOptionsPage;
class LineBreaksPage;
class Prompter;
class QuickEditPage;
class TabsPage;
class TranslationPage;
class TrimPage;

class EbookTask : public QStackedWidget, public TaskWithOptions<EbookOptions> {
    Q_OBJECT
public:
    explicit EbookTask(Prompter& prompter, QWidget* parent = nullptr);

    TaskId id() const override { return TaskId::Ebook; }
    int skinButton() const override;
    QStackedWidget* pages() override { return this; }
    bool convertEnabledOn(int, int) const override { return true; }
    OpenFilter openFilter() const override;
    void storedValues(StoredValues& values) override;
    SavePage* savePage() override { return m_save; }
    bool runs() const override { return true; }
    bool readyToRun(const std::vector<std::string>& sources) override;
    TaskReport run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) override;
    void acceptClosing(const TaskReport& report, SourceList& list) override;

    // The options as the pages hold them (the destination's user is the user list's selection).
    EbookOptions options() const override { return m_options.options(); }
    void setOptions(const EbookOptions& options) override { m_options.setOptions(options); }

    // "Quick Convert" (the editor's text) rather than "Convert files" (the list's).
    bool isQuick() const;
    void setQuick(bool quick);
    QuickEditPage& editor() { return *m_editor; }

    // The device code page chosen: a code page's name, or empty for the environment's.
    std::string codePageChoice() const;
    void setCodePageChoice(const std::string& name);

private:
    Prompter& m_prompter;
    EbookModePage* m_mode;
    QuickEditPage* m_editor;
    SavePage* m_save;
    LineBreaksPage* m_lineBreaks;
    TranslationPage* m_translation;
    TabsPage* m_tabs;
    TrimPage* m_trim;
    ChinesePage* m_chinese;
    EbookOptionsPage* m_flags;
    BookmarksPage* m_bookmarks;
    OptionTable<EbookOptions> m_options;
};

} // namespace folidex::app
