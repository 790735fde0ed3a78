#pragma once
#include "app/tasks/TaskPage.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace folidex::app {

class Prompter;

// Where the books' bookmarks come from, and the epoch of their dates.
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
