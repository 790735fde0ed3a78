#include "app/SourceList.h"

#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/Glyphs.h"
#include "app/PageKit.h"
#include "app/Prompter.h"
#include "app/WindowScale.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QListWidget>
#include <QMimeData>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace folidex::app {

namespace {

constexpr int kNarrowWidth = 130;
constexpr int kWideWidth = 410;
constexpr int kListHeight = 181;

constexpr int kCaptionRole = Qt::UserRole + 1;

// What the list shows of an entry: its name, a directory's with a separator after it; its path
// likewise, never the directory entry's "*.*".
QString shownName(const QString& caption) {
    return fromNativePath(folidex::shownEntryName(toNativePath(caption)));
}

QString shownPath(const QString& caption) {
    return fromNativePath(folidex::shownEntry(toNativePath(caption)));
}

QString trimControls(const QString& path) {
    qsizetype start = 0;
    qsizetype end = path.size();
    while (start < end && path[start].unicode() <= 0x20) {
        ++start;
    }
    while (end > start && path[end - 1].unicode() <= 0x20) {
        --end;
    }
    return path.mid(start, end - start);
}

} // namespace

SourceList::SourceList(QWidget* panel, Prompter& prompter)
    : QObject(panel), m_prompter(prompter), m_filter(initialFileFilter()) {
    JDF1 = new QWidget(panel);
    JDF1->setObjectName("JDF1");
    JDF1->setGeometry(0, 0, kNarrowWidth, kListHeight);
    JDF1->setAcceptDrops(true);
    JDF1->installEventFilter(this);
    auto* layout = new QVBoxLayout(JDF1);
    layout->setContentsMargins(0, 0, 0, 0);
    FList = new QListWidget(JDF1);
    FList->setObjectName("FList");
    FList->setAccessibleName(QStringLiteral("Files"));
    FList->setAccessibleDescription(QStringLiteral("The files and folders the tasks work on"));
    FList->setTextElideMode(Qt::ElideMiddle);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FList->setIconSize(QSize(16, 16));
    FList->setUniformItemSizes(true);
    FList->setAcceptDrops(false);
    FList->viewport()->installEventFilter(this);
    layout->addWidget(FList);

    const auto button = [panel](const char* name, Glyph glyph, int index, const char* hint) {
        return makeGlyphButton(panel, name, glyph, QRect(index * 22, 183, 20, 17), QString::fromLatin1(hint));
    };
    SpeedButton8 = button("SpeedButton8", Glyph::Widen, 0, "Wide list");
    BtnAddFile = button("BtnAddFile", Glyph::AddFile, 1, "Add file");
    BtnAddD = button("BtnAddD", Glyph::AddDirectory, 2, "Add directory");
    BtnDel = button("BtnDel", Glyph::Delete, 3, "Delete");
    BtnClear = button("BtnClear", Glyph::Clear, 4, "Clear");
    BtnSort = button("BtnSort", Glyph::Sort, 5, "Sort");
    SpeedButton8->setCheckable(true);

    connect(SpeedButton8, &QToolButton::clicked, this, &SourceList::toggleWidth);
    connect(BtnAddFile, &QToolButton::clicked, this, &SourceList::addFileClicked);
    connect(BtnAddD, &QToolButton::clicked, this, &SourceList::addDirectoryClicked);
    connect(BtnDel, &QToolButton::clicked, this, &SourceList::deleteSelected);
    connect(BtnClear, &QToolButton::clicked, this, &SourceList::clearAll);
    connect(BtnSort, &QToolButton::clicked, this, &SourceList::sortEntries);
    // The list's own keys: Delete removes the selected entries (asking first), Insert adds files.
    const auto listKey = [this](QKeySequence keys, void (SourceList::*command)()) {
        auto* key = new QShortcut(keys, FList);
        key->setContext(Qt::WidgetShortcut);
        connect(key, &QShortcut::activated, this, command);
    };
    listKey(QKeySequence::Delete, &SourceList::deleteSelected);
    listKey(QKeySequence(Qt::Key_Insert), &SourceList::addFileClicked);
    connect(FList, &QListWidget::currentRowChanged, this, &SourceList::selectionMoved);
    connect(FList, &QListWidget::itemSelectionChanged, this, &SourceList::selectionMoved);
}

int SourceList::iconFor(const QString& caption) {
    const QString name = caption.mid(caption.lastIndexOf(QDir::separator()) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();
    if (ext == QLatin1String(".*")) {
        return 0;
    }
    if (ext == QLatin1String(".pdb") || ext == QLatin1String(".prc")) {
        return 1;
    }
    if (ext == QLatin1String(".txt") || ext == QLatin1String(".text")) {
        return 2;
    }
    if (ext == QLatin1String(".htm") || ext == QLatin1String(".html")) {
        return 3;
    }
    if (ext == QLatin1String(".doc") || ext == QLatin1String(".docx") || ext == QLatin1String(".odt") ||
        ext == QLatin1String(".rtf") || ext == QLatin1String(".wpd")) {
        return 4;
    }
    if (ext == QLatin1String(".epub")) {
        return 6;
    }
    return 5;
}

void SourceList::AddF(const QString& path) {
    QString caption = trimControls(path);
    if (caption.isEmpty()) {
        return;
    }
    // Looked up by its bytes: a name that is not valid UTF-8 is found too.
    const std::string native = toNativePath(caption);
    if (directoryExists(native)) {
        caption = withSeparator(caption) + QStringLiteral("*.*");
    } else if (!pathExists(native)) {
        return;
    }
    if (FindF(caption) >= 0) {
        return;
    }
    const int icon = iconFor(caption);
    auto* item = new QListWidgetItem(fileIcon(icon), shownName(caption));
    item->setData(Qt::UserRole, icon);
    item->setData(kCaptionRole, caption);
    item->setToolTip(shownPath(caption));
    item->setData(Qt::AccessibleDescriptionRole, shownPath(caption));
    FList->addItem(item);
}

int SourceList::FindF(const QString& caption) const {
    for (int i = 0; i < FList->count(); ++i) {
        if (FList->item(i)->data(kCaptionRole).toString() == caption) {
            return i;
        }
    }
    return -1;
}

int SourceList::count() const {
    return FList->count();
}

QString SourceList::caption(int index) const {
    return FList->item(index)->data(kCaptionRole).toString();
}

int SourceList::iconNumber(int index) const {
    return FList->item(index)->data(Qt::UserRole).toInt();
}

QStringList SourceList::captions() const {
    QStringList result;
    for (int i = 0; i < FList->count(); ++i) {
        result << caption(i);
    }
    return result;
}

std::vector<std::string> SourceList::nativeEntries() const {
    std::vector<std::string> result;
    for (int i = 0; i < FList->count(); ++i) {
        result.push_back(toNativePath(caption(i)));
    }
    return result;
}

void SourceList::clear() {
    FList->clear();
}

void SourceList::removeEntries(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        const int index = FindF(fromNativePath(entry));
        if (index >= 0) {
            delete FList->takeItem(index);
        }
    }
}

bool SourceList::showsToolTips(const QObject* watched) const {
    return watched == FList->viewport();
}

int SourceList::firstSelected() const {
    for (int i = 0; i < FList->count(); ++i) {
        if (FList->item(i)->isSelected()) {
            return i;
        }
    }
    return -1;
}

void SourceList::setFileFilter(const QString& filter, bool multiSelect) {
    m_filter = filter;
    m_multiSelect = multiSelect;
}

void SourceList::deleteSelected() {
    if (FList->count() == 0) {
        return;
    }
    if (!m_prompter.message(MsgDeleteSelected, PromptKind::Question)) {
        return;
    }
    int i = 0;
    while (i < FList->count()) {
        if (FList->item(i)->isSelected()) {
            delete FList->takeItem(i);
        } else {
            ++i;
        }
    }
}

void SourceList::clearAll() {
    if (FList->count() == 0) {
        return;
    }
    if (m_prompter.ask(QStringLiteral("Clear the files list?"), QStringLiteral("Clear"))) {
        FList->clear();
    }
    emit clearUsed();
}

void SourceList::sortEntries() {
    std::vector<QListWidgetItem*> items;
    while (FList->count() > 0) {
        items.push_back(FList->takeItem(0));
    }
    std::stable_sort(items.begin(), items.end(), [](const QListWidgetItem* a, const QListWidgetItem* b) {
        return QString::localeAwareCompare(a->data(kCaptionRole).toString(), b->data(kCaptionRole).toString()) < 0;
    });
    for (QListWidgetItem* item : items) {
        FList->addItem(item);
    }
}

void SourceList::toggleWidth() {
    const bool wide = !isWide();
    placeScaled(JDF1, QRect(0, 0, wide ? kWideWidth : kNarrowWidth, kListHeight));
    JDF1->raise();
    SpeedButton8->setChecked(wide);
}

bool SourceList::isWide() const {
    return designedRect(JDF1).width() != kNarrowWidth;
}

void SourceList::addFileClicked() {
    QFileDialog dialog(JDF1->window());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(m_multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(qtNameFilters(m_filter));
    dialog.setDirectory(m_startFolder.isEmpty() ? QDir::homePath() : m_startFolder);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    m_startFolder = dialog.directory().absolutePath();
    emit folderUsed(m_startFolder);
    for (const QString& file : dialog.selectedFiles()) {
        AddF(QDir::toNativeSeparators(file));
    }
}

void SourceList::addDirectoryClicked() {
    const QString chosen = QFileDialog::getExistingDirectory(JDF1->window(), QString(),
                                                             m_startFolder.isEmpty() ? QDir::homePath() : m_startFolder,
                                                             QFileDialog::ShowDirsOnly);
    if (!chosen.isEmpty()) {
        // The next dialog starts beside the folder chosen.
        QDir parent(chosen);
        m_startFolder = parent.cdUp() ? parent.absolutePath() : chosen;
        emit folderUsed(m_startFolder);
        AddF(QDir::toNativeSeparators(chosen));
    }
}

void SourceList::addDropped(const QStringList& paths) {
    JDF1->window()->raise();
    JDF1->window()->activateWindow();
    for (const QString& path : paths) {
        AddF(path);
    }
}

bool SourceList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == JDF1) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData()->hasUrls()) {
                drop->acceptProposedAction();
                QStringList paths;
                for (const QUrl& url : drop->mimeData()->urls()) {
                    if (url.isLocalFile()) {
                        paths << QDir::toNativeSeparators(url.toLocalFile());
                    }
                }
                addDropped(paths);
                return true;
            }
        }
    } else if (watched == FList->viewport() && event->type() == QEvent::MouseButtonRelease) {
        emit clicked();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace folidex::app
