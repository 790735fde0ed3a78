#include "app/Guide.h"

#include "app/ProcessParam.h"
#include "app/Prompter.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace folidex::app {

namespace {

constexpr const char* kWindowSection = "the-window";

// The pages by their names, and their sections of the guide. A page not listed takes the section of
// the group it belongs to (p2: every page of the retrieval).
constexpr std::pair<const char*, const char*> kSections[] = {
    {"p1p0", "making-e-books"},
    {"p1p01", "quick-convert-the-editor"},
    {"p1p1", "save-files-to"},
    {"p1p2", "line-breaks-tabs-and-spaces"},
    {"p1p3", "line-breaks-tabs-and-spaces"},
    {"p1p4", "line-breaks-tabs-and-spaces"},
    {"p1p5", "line-breaks-tabs-and-spaces"},
    {"p1p6", "chinese-text-and-code-pages"},
    {"p1p7", "options"},
    {"p1p8", "bookmarks-and-dates"},
    {"p1p9", "kind-of-book"},
    {"p1", "making-e-books"},
    {"p2", "e-books-back-to-text"},
    {"p30", "files-into-databases-and-out"},
    {"p3", "storing-files"},
    {"p4", "taking-files-out"},
    {"p5", "a-databases-header"},
    {"p6", "merging-databases"},
    {"Results", "the-results-of-a-run"},
};

constexpr const char* kViewerName = "GuideViewer";

} // namespace

QString guideFile(const QString& programFolder) {
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/folidex/guide/index.html"));
}

QString guideSectionOf(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        for (const auto& [page, section] : kSections) {
            if (w->objectName() == QLatin1String(page)) {
                return QString::fromLatin1(section);
            }
        }
    }
    return QString::fromLatin1(kWindowSection);
}

QStringList guideSections() {
    QStringList sections{QString::fromLatin1(kWindowSection)};
    for (const auto& entry : kSections) {
        sections << QString::fromLatin1(entry.second);
    }
    sections.removeDuplicates();
    return sections;
}

GuideViewer::GuideViewer(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(kViewerName);
    setWindowTitle(QStringLiteral("Folidex Help"));
    setAccessibleName(windowTitle());
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName("GuideText");
    m_browser->setAccessibleName(QStringLiteral("User guide"));
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // As large as a page of text in the desktop's font, and as wide as the guide's pictures of the
    // window, within the screen.
    const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    QSize size(std::max(em * 50, 640), em * 40);
    if (const QScreen* screen = owner != nullptr ? owner->screen() : nullptr) {
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    }
    resize(size);
}

void GuideViewer::closeEvent(QCloseEvent* event) {
    // The keyboard goes back to the window the guide was opened from, to the control it was on.
    if (QWidget* owner = parentWidget()) {
        owner->activateWindow();
    }
    QWidget::closeEvent(event);
}

GuideViewer* GuideViewer::of(const QWidget* owner) {
    return owner != nullptr
               ? owner->findChild<GuideViewer*>(QString::fromLatin1(kViewerName), Qt::FindDirectChildrenOnly)
               : nullptr;
}

bool GuideViewer::showAt(QWidget* owner, Prompter& prompter, const QString& section) {
    const QString file = guideFile(programFolder());
    if (!QFileInfo(file).isFile()) {
        prompter.error(QStringLiteral("The user guide is not installed: \"%1\" is missing.").arg(file),
                       QStringLiteral("Help"));
        return false;
    }
    GuideViewer* viewer = of(owner);
    if (viewer == nullptr) {
        viewer = new GuideViewer(owner);
    }
    QUrl url = QUrl::fromLocalFile(file);
    url.setFragment(section);
    // A page loaded already only scrolls, also back to a section the user scrolled away from.
    if (viewer->m_browser->source().adjusted(QUrl::RemoveFragment) != url.adjusted(QUrl::RemoveFragment)) {
        viewer->m_browser->setSource(url);
    }
    viewer->m_browser->scrollToAnchor(section);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return true;
}

} // namespace folidex::app
