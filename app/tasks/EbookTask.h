#pragma once
// The e-book task (p1): its pages, one class each (app/tasks/ebook/), in the order Next walks them:
// the choice between the list's files and the editor (EbookModePage), the editor (QuickEditPage),
// "Save files to" (SavePage), then the conversion's options. Each page makes its controls and keeps
// the rules between them; the task composes the pages, binds their controls to EbookOptions in one
// table, and runs over the source list or the editor's text.
#include "app/tasks/OptionTable.h"
#include "app/tasks/WindowTask.h"
#include "ebook/EbookOptions.h"

#include <QStackedWidget>

namespace folidex::app {

class BookKindPage;
class BookmarksPage;
class ChinesePage;
class DeviceCodePage;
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
    // The e-book task's pages hold the choice of the window's device code page.
    EbookTask(Prompter& prompter, DeviceCodePage& codePage, QWidget* parent = nullptr);

    TaskId id() const override { return TaskId::Ebook; }
    int skinButton() const override;
    QStackedWidget* pages() override { return this; }
    bool convertEnabledOn(int, int) const override { return true; }
    OpenFilter openFilter() const override;
    void storedValues(StoredValues& values) override;
    SavePage* savePage() override { return m_save; }
    bool runs() const override { return true; }
    bool readyToRun(const std::vector<std::string>& sources) override;
    bool takesList() const override { return !isQuick(); }
    TaskReport run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) override;
    void acceptClosing(const TaskReport& report, SourceList& list) override;

    // "Quick Convert" (the editor's text) rather than "Convert files" (the list's).
    bool isQuick() const;
    void setQuick(bool quick);
    QuickEditPage& editor() { return *m_editor; }

private:
    Prompter& m_prompter;
    EbookModePage* m_mode;
    QuickEditPage* m_editor;
    SavePage* m_save;
    LineBreaksPage* m_lineBreaks;
    BookKindPage* m_kind;
    TranslationPage* m_translation;
    TabsPage* m_tabs;
    TrimPage* m_trim;
    ChinesePage* m_chinese;
    EbookOptionsPage* m_flags;
    BookmarksPage* m_bookmarks;
};

} // namespace folidex::app
