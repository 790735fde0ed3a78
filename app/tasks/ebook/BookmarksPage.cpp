#include "app/tasks/ebook/BookmarksPage.h"

#include "app/AnsiText.h"
#include "app/PageKit.h"
#include "app/Prompter.h"
#include "ebook/BookStructure.h"
#include "ebook/EbookOptions.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <string>
#include <utility>

namespace folidex::app {

BookmarksPage::BookmarksPage(Prompter& prompter, QWidget* parent) : TaskPage("p1p8", parent), m_prompter(prompter) {
    makeTitle(this, "p1Title9", QStringLiteral("Bookmarks and dates"));
    bookmarks =
        makeGroup(this, {makeRadio(this, "BookmarksAuto", QStringLiteral("Automatic"), pageRow(28)),
                         makeRadio(this, "BookmarksNone", QStringLiteral("None"), pageRow(48)),
                         makeRadio(this, "BookmarksContents", QStringLiteral("Table of contents"), pageRow(68)),
                         makeRadio(this, "BookmarksHeadings", QStringLiteral("Headings (h1 to h3)"), pageRow(88)),
                         makeRadio(this, "BookmarksLines", QStringLiteral("Lines matching"),
                                   QRect(kPageRowX, 108, 106, kPageRowHeight))});
    const std::pair<BookmarkSource, const char*> described[] = {
        {BookmarkSource::Auto, "The table of contents of EPUB and FictionBook books, no bookmarks for other sources"},
        {BookmarkSource::None, "No bookmarks: the text alone"},
        {BookmarkSource::Contents, "The source's table of contents: an EPUB's, a FictionBook's sections, the "
                                   "headings of HTML and of documents"},
        {BookmarkSource::Headings, "A bookmark at each h1, h2 and h3 heading of HTML and of documents"},
        {BookmarkSource::Pattern, "A bookmark at each line that matches the pattern"},
    };
    for (const auto& [choice, description] : described) {
        QAbstractButton* button = bookmarks->button(choiceNumber(choice));
        setAccessible(button, button->text(), QString::fromUtf8(description));
    }
    pattern = makeEdit(this, "BookmarkPattern", QString(), QRect(124, 107, 138, 20));
    pattern->setPlaceholderText(QStringLiteral("e.g. ^(Chapter|CHAPTER) "));
    setAccessible(pattern, QStringLiteral("Bookmark pattern"),
                  QStringLiteral("The extended regular expression of the lines that get a bookmark"));
    dateEpoch = makeDateEpochRow(this, "DateEpoch", 140);
    selectChoice(bookmarks, choiceNumber(BookmarkSource::Auto));
    connect(bookmarks, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) {
            bookmarksRule();
        }
    });
    bookmarksRule();
}

void BookmarksPage::bookmarksRule() {
    pattern->setEnabled(choiceOf(bookmarks) == choiceNumber(BookmarkSource::Pattern));
}

bool BookmarksPage::ready() {
    if (choiceOf(bookmarks) != choiceNumber(BookmarkSource::Pattern)) {
        return true;
    }
    const QString text = pattern->text();
    QString why;
    if (text.isEmpty()) {
        why = QStringLiteral("No bookmark pattern is given: type the regular expression that the lines to mark "
                             "match (e.g. ^Chapter ), or choose other bookmarks.");
    } else if (const std::string error = patternError(toUtf8(text)); !error.empty()) {
        why = QStringLiteral("The bookmark pattern \"%1\" cannot be used: %2.\nCorrect it, or choose other "
                             "bookmarks.")
                  .arg(text, QString::fromStdString(error));
    } else {
        return true;
    }
    if (auto* group = qobject_cast<QStackedWidget*>(parentWidget())) {
        group->setCurrentWidget(this);
    }
    pattern->setFocus();
    m_prompter.error(why, QStringLiteral("Bookmark pattern"));
    return false;
}

} // namespace folidex::app
