#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/AccessibleControls.h"
#include "app/AnsiText.h"
#include "app/AppLook.h"
#include "app/FileFilters.h"
#include "app/Glyphs.h"
#include "app/Guide.h"
#include "app/PageKit.h"
#include "app/ProcessParam.h"
#include "app/Prompter.h"
#include "app/QtTaskHost.h"
#include "app/RunResults.h"
#include "app/SkinKeys.h"
#include "app/SkinObject.h"
#include "app/SkinPictures.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "app/TipsLabel.h"
#include "app/WindowScale.h"
#include "app/tasks/SavePage.h"
#include "app/tasks/StoredValues.h"
#include "app/tasks/TaskTable.h"
#include "core/PalmDate.h"
#include "core/Version.h"
#include "palmdesktop/PalmDesktop.h"
#include "platform/Cleanup.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Leftovers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

namespace folidex::app {

namespace {

constexpr QPoint kPageArea(131, 1);

QString panelStyle() {
    return QStringLiteral(
        "QFrame#Main { background: #99CCFF; }"
        "QLabel { background: transparent; color: #10233F; }"
        // Selected text and highlighted items: white on navy, wherever a list or field shows them.
        "QLineEdit, QComboBox, QPlainTextEdit { background: #FFFFFF; color: #10233F;"
        "  border: 1px solid #5B86B8; border-radius: 2px; padding: 0 2px;"
        "  selection-background-color: #0A246A; selection-color: #FFFFFF; }"
        "QLineEdit:focus, QComboBox:focus { border: 2px solid #0A246A; padding: 0 1px; }"
        "QLineEdit:disabled, QComboBox:disabled { background: #99CCFF; color: #2B3D5C; border-color: #7FA6CF; }"
        "QLineEdit[readOnly=\"true\"] { background: #EEF5FC; }"
        "QComboBox::drop-down { border: none; width: 14px; }"
        "QComboBox QAbstractItemView { background: #FFFFFF; color: #10233F; border: 1px solid #5B86B8;"
        "  selection-background-color: #0A246A; selection-color: #FFFFFF; }"
        "QListWidget { background: #FFFFFF; border: 1px solid #5B86B8; color: #10233F; }"
        "QListWidget:focus { border: 2px solid #0A246A; }"
        "QListWidget::item:selected { background: #0A246A; color: #FFFFFF; }"
        "QPushButton, QToolButton { background: #EAF3FD; color: #10233F; border: 1px solid #5B86B8;"
        "  border-radius: 3px; padding: 0 4px; }"
        "QPushButton:hover, QToolButton:hover { background: #FFFFFF; border-color: #2F80ED; }"
        "QPushButton:pressed, QToolButton:pressed, QToolButton:checked { background: #C3DDF7; }"
        // The focus ring: a dark line twice as wide, on a lighter face, on every control.
        "QPushButton:focus, QToolButton:focus { border: 2px solid #0A246A; background: #FFFFFF; padding: 0 3px; }"
        "QPushButton:disabled, QToolButton:disabled { background: #B4D6F9; color: #2B3D5C; border-color: #86ABD2; }"
        // Every caption in the window's own ink: below a style sheet the desktop's text colour would
        // come through, white on the light blue under a high-contrast theme.
        "QRadioButton, QCheckBox { color: #10233F; border: 1px solid transparent; border-radius: 2px; }"
        "QRadioButton:focus, QCheckBox:focus { border: 1px solid #0A246A; background: #D6EBFF; }"
        // Disabled captions stay readable on the panel's light blue (contrast above 4.5:1).
        "QRadioButton:disabled, QCheckBox:disabled, QLabel:disabled { color: #2B3D5C; }"
        "");
}

QString longHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths << QDir::toNativeSeparators(url.toLocalFile());
        }
    }
    return paths;
}

} // namespace

MainWindow::MainWindow(std::unique_ptr<Prompter> prompter, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_prompter(std::move(prompter)),
      m_install(std::make_unique<PalmDesktopQueue>()), m_runDay(SystemClock().today()) {
    // What a killed run of this user left (private folders, staging, the settings file's working
    // files) goes before this one makes any.
    sweepLeftoversAtStart();
    if (!m_prompter) {
        m_prompter = std::make_unique<Prompter>();
    }
    m_prompter->setOwner(this);
    setObjectName("Form1");
    setAttribute(Qt::WA_TranslucentBackground, false);
    // Built at scale 1 in the face it is laid out in, then scaled (applySize) as the desktop asks.
    setFont(designFont());
    setFixedSize(511, 308);
    setWindowTitle(QStringLiteral("Folidex v ") + versionText());
    setAccessibleName(windowTitle());
    setAcceptDrops(true);

    m_skin = new SkinWidget(this);
    m_skin->setObjectName("Skin");
    m_skin->setGeometry(0, 0, kSkinWidth, kSkinHeight);
    setPalette(skinPalette());
    setAutoFillBackground(true);

    // Tab walks the task buttons, the list and its buttons, the page, Previous, Next and Convert,
    // then the skin's other buttons: the order the widgets are made in.
    addSkinKeys(true);
    buildPanel();
    addSkinKeys(false);

    m_hintLine = new QLabel(QStringLiteral(" "), this);
    m_hintLine->setObjectName("Tooltips");
    m_hintLine->setGeometry(182, 253, 291, 14);
    m_hintLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_hintLine->setStyleSheet(QStringLiteral("background: transparent; color: #D3E5F8;"));
    m_hintLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    setDecorative(m_hintLine);

    m_cover = new QLabel(this);
    m_cover->setObjectName("CoverLB");
    m_cover->setGeometry(1, 53, 50, 212);
    m_cover->setStyleSheet(QStringLiteral("background: transparent;"));
    setDecorative(m_cover);
    m_cover->hide();

    fillUserLists();

    connect(m_skin, &SkinWidget::objectPressed, this,
            [this](int id, QPoint, QRect, Qt::MouseButton button) { skinPressed(id, button); });
    connect(m_skin, &SkinWidget::objectReleased, this,
            [this](int id, QPoint, QRect, Qt::MouseButton button) { skinReleased(id, button); });
    connect(m_skin, &SkinWidget::hintChanged, this, [this](const QString& hint) {
        if (m_skin->underMouse()) {
            DisplayHint(hint);
        }
    });
    qApp->installEventFilter(this);
    addSkinShortcuts();
    // A page's "Tips:" is a link to the page's section of the guide.
    for (QLabel* tips : m_panel->findChildren<QLabel*>()) {
        if (tips->property("role").toString() == QLatin1String("tips")) {
            connect(tips, &QLabel::linkActivated, this, [this, tips] { showGuide(guideSectionOf(tips)); });
        }
    }

    applySize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
}

void MainWindow::addSkinKeys(bool taskButtons) {
    for (const SkinObject& object : skinObjects()) {
        if (object.kind == SkinKind::Progress || (object.group == 1) != taskButtons) {
            continue;
        }
        auto* key = new SkinKey(object.id, *m_skin, this);
        connect(key, &SkinKey::clicked, this, [this, id = object.id] { clickSkinObject(id); });
        if (taskButtons) {
            m_taskKeys.push_back(key);
        }
    }
}

void MainWindow::buildPanel() {
    m_panel = new QFrame(this);
    m_panel->setObjectName("Main");
    m_panel->setGeometry(60, 45, 410, 200);
    m_panel->setFrameShape(QFrame::NoFrame);
    m_panel->setStyleSheet(panelStyle());

    m_welcome = makeLabel(m_panel, "Label20",
                          QStringLiteral("Thanks for choicing Folidex as your e-Book maker and file storage tool. "
                                         "\n\n\nNow you can select the functions you want on the left panel, and "
                                         "button-tips will appear at bottom-right side of the window."),
                          QRect(140, 4, 261, 153), true);

    // Made before the pages, so Tab walks the list and its buttons, then the page, then Previous,
    // Next and Convert.
    m_sourceList = new SourceList(m_panel, *m_prompter);

    m_tasks = makeTaskTable(*m_prompter, m_codePage, m_panel);
    for (WindowTask* task : m_tasks) {
        QStackedWidget* pages = task->pages();
        pages->setGeometry(QRect(kPageArea, QSize(279, task->navigates() ? 180 : 199)));
        pages->hide();
        connect(pages, &QStackedWidget::currentChanged, this, [this, task] {
            if (m_shown == task) {
                pageChanged();
            }
        });
    }

    m_previous = makeButton(m_panel, "BPrevious", QStringLiteral("Previous"), QRect(137, 183, 90, 17));
    m_previous->setIcon(glyphIcon(Glyph::Previous, 12));
    m_next = makeButton(m_panel, "BNext", QStringLiteral("Next"), QRect(228, 183, 90, 17));
    m_next->setIcon(glyphIcon(Glyph::Next, 12));
    m_next->setLayoutDirection(Qt::RightToLeft);
    m_convert = makeButton(m_panel, "BConvert", QStringLiteral("Convert"), QRect(319, 183, 90, 17));
    m_convert->setIcon(glyphIcon(Glyph::Convert, 12));
    setHint(m_convert, QStringLiteral("Start process"));
    setAccessible(m_previous, QStringLiteral("Previous"), QStringLiteral("The page before"));
    setAccessible(m_next, QStringLiteral("Next"), QStringLiteral("The next page"));
    setAccessible(m_convert, QStringLiteral("Convert"), QStringLiteral("Start process"));
    for (QPushButton* button : {m_previous, m_next, m_convert}) {
        button->setIconSize(QSize(12, 12));
        button->setEnabled(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    connect(m_previous, &QPushButton::clicked, this, &MainWindow::BPreviousClick);
    connect(m_next, &QPushButton::clicked, this, &MainWindow::BNextClick);
    connect(m_convert, &QPushButton::clicked, this, &MainWindow::BConvertClick);

    m_sourceList->JDF1->raise();
    connect(m_sourceList, &SourceList::clicked, this, &MainWindow::FListClick);
    connect(m_sourceList, &SourceList::selectionMoved, this, &MainWindow::selectionMoved);
    connect(m_sourceList, &SourceList::clearUsed, this, &MainWindow::clearUsed);
    connect(m_sourceList, &SourceList::folderUsed, this, &MainWindow::openDialogFolderUsed);
}

WindowTask& MainWindow::task(TaskId id) const {
    for (WindowTask* t : m_tasks) {
        if (t->id() == id) {
            return *t;
        }
    }
    throw std::logic_error("no such task");
}

WindowTask* MainWindow::taskOfSkinButton(int id) const {
    for (WindowTask* t : m_tasks) {
        if (t->skinButton() == id) {
            return t;
        }
    }
    return nullptr;
}

QString MainWindow::versionText() {
    return QString::fromLatin1(kVersion);
}

void MainWindow::setNavigationVisible(bool visible) {
    for (QPushButton* button : {m_previous, m_next, m_convert}) {
        button->setVisible(visible);
    }
}

void MainWindow::showTask(TaskId id) {
    showPages(task(id));
}

void MainWindow::showPages(WindowTask& shown) {
    for (WindowTask* t : m_tasks) {
        t->pages()->hide();
    }
    m_welcome->hide();
    m_shown = &shown;
    QStackedWidget* pages = shown.pages();
    placeScaled(pages, QRect(kPageArea, designedRect(pages).size()));
    setNavigationVisible(shown.navigates());
    if (shown.navigates()) {
        m_active = &shown;
        pages->setCurrentIndex(0);
        pageChanged();
    }
    pages->show();
    pages->raise();
    m_sourceList->JDF1->raise();
    const OpenFilter filter = shown.openFilter();
    m_sourceList->setFileFilter(filter.filters, filter.multiSelect);
    m_sourceList->setStartFolder(shown.lastFolder());
    shown.shown();
}

void MainWindow::pageChanged() {
    if (m_shown == nullptr || !m_shown->navigates()) {
        return;
    }
    const QStackedWidget* pages = m_shown->pages();
    const int page = pages->currentIndex();
    const int count = pages->count();
    const auto inside = [count](int p) { return p >= 0 && p < count; };
    m_previous->setEnabled(inside(m_shown->previousPage(page)));
    m_next->setEnabled(inside(m_shown->nextPage(page)) || m_shown->nextTask().has_value());
    m_convert->setEnabled(m_shown->runs() && m_shown->convertEnabledOn(page, count));
}

void MainWindow::BNextClick() {
    if (m_active == nullptr || m_active != m_shown) {
        return;
    }
    if (const std::optional<TaskId> next = m_active->nextTask()) {
        showTask(*next);
        return;
    }
    QStackedWidget* pages = m_active->pages();
    const int page = m_active->nextPage(pages->currentIndex());
    if (page >= 0 && page < pages->count()) {
        pages->setCurrentIndex(page);
    }
}

void MainWindow::BPreviousClick() {
    if (m_active == nullptr || m_active != m_shown) {
        return;
    }
    QStackedWidget* pages = m_active->pages();
    const int page = m_active->previousPage(pages->currentIndex());
    if (page >= 0 && page < pages->count()) {
        pages->setCurrentIndex(page);
    }
}

void MainWindow::SetEnable(bool enabled) {
    m_panel->setEnabled(enabled);
    m_cover->setVisible(!enabled);
    m_cover->raise();
    for (QWidget* key : m_taskKeys) {
        key->setEnabled(enabled);
    }
}

bool MainWindow::busy() const {
    return !m_cover->isHidden();
}

void MainWindow::DisplayHint(const QString& hint) {
    const QString text = longHint(hint);
    m_hintLine->setText(text.isEmpty() ? QStringLiteral(" ") : text);
}

QString MainWindow::hintFor(const QWidget* widget) const {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w == m_skin) {
            return m_skin->hint();
        }
        const QString hint = hintOf(w);
        if (!hint.isEmpty()) {
            return hint;
        }
        if (w == this) {
            break;
        }
    }
    return QString();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == this) {
            const QWidget* under = event->type() == QEvent::Enter ? widget : widget->parentWidget();
            if (under != nullptr) {
                DisplayHint(hintFor(under));
            }
        }
    } else if (event->type() == QEvent::ToolTip) {
        // Pop-up hints are off: the hint line is the only place hints appear. The list's entries are
        // the exception: their tooltip is the entry's full path, which the list cuts to its name; and
        // so are a page's tips cut short, whose tooltip is their whole text.
        const auto* tips = qobject_cast<const TipsLabel*>(watched);
        return !m_sourceList->showsToolTips(watched) && (tips == nullptr || !tips->isShortened());
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Enter presses the button that has the focus, as Space does; outside a dialog no other button
        // would take it, and nothing else of the window may.
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button != nullptr && button->window() == this && button->hasFocus() && key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (button->isEnabled()) {
                button->click();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!busy() && !droppedPaths(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedPaths(event->mimeData());
    if (!busy() && !paths.isEmpty()) {
        event->acceptProposedAction();
        m_sourceList->addDropped(paths);
    }
}

void MainWindow::addSkinShortcuts() {
    const auto shortcut = [this](QKeySequence keys, int id) {
        auto* key = new QShortcut(keys, this);
        connect(key, &QShortcut::activated, this, [this, id] { clickSkinObject(id); });
    };
    for (int id = SkinConvert; id <= SkinFile; ++id) {
        shortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + id)), id);
    }
    shortcut(QKeySequence(Qt::Key_F1), SkinHelp);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F1), SkinAbout);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_T), SkinOnTop);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_M), SkinMinimize);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), SkinClose);
    // The window's size by hand: larger, smaller, or the desktop's again.
    const auto sizeKey = [this](QKeySequence keys, std::function<void()> command) {
        auto* key = new QShortcut(keys, this);
        connect(key, &QShortcut::activated, this, std::move(command));
    };
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)}) {
        sizeKey(keys, [this] { setSizeChoice(nextSizeStep(scaleOf(this), 1)); });
    }
    sizeKey(QKeySequence(QKeySequence::ZoomOut), [this] { setSizeChoice(nextSizeStep(scaleOf(this), -1)); });
    sizeKey(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { setSizeChoice(0); });
}

void MainWindow::setSizeChoice(int percent) {
    m_sizeChoice = percent;
    applySize();
}

void MainWindow::applySize() {
    const QPoint centre = geometry().center();
    const qreal scale = chosenScale(m_sizeChoice, QApplication::font());
    applyScale(this, scale);
    m_skin->setScale(scale, versionText());
    setMask(m_skin->outline());
    if (isVisible()) {
        move(centre - rect().center());
    }
}

void MainWindow::storedValues(StoredValues& values) {
    values.number("Window_Size", m_sizeChoice);
    if (values.isLoading()) {
        applySize();
    }
}

void MainWindow::clickSkinObject(int id) {
    // The cover over the task buttons keeps the keyboard out as it keeps the mouse out.
    const SkinObject* object = findSkinObject(id);
    if (object == nullptr || (busy() && object->group == 1)) {
        return;
    }
    m_skin->pressAt(object->place.center(), Qt::LeftButton);
    m_skin->releaseAt(object->place.center(), Qt::LeftButton);
}

void MainWindow::skinPressed(int id, Qt::MouseButton button) {
    if (button != Qt::LeftButton) {
        return;
    }
    if (WindowTask* shown = taskOfSkinButton(id)) {
        showPages(*shown);
        return;
    }
    if (id == SkinOnTop) {
        // Told to the window as it is: setting the flag on the widget would make its window anew,
        // unmapped and mapped, and the new one would come without the keyboard (Tab would move an
        // unseen focus, and a screen reader would hear nothing).
        Qt::WindowFlags flags = windowFlags();
        flags.setFlag(Qt::WindowStaysOnTopHint, m_skin->switchOn());
        overrideWindowFlags(flags);
        if (QWindow* handle = windowHandle()) {
            handle->setFlags(flags);
        }
    }
}

void MainWindow::skinReleased(int id, Qt::MouseButton button) {
    if (button != Qt::LeftButton) {
        return;
    }
    switch (id) {
    case SkinHelp:
        showGuide();
        break;
    case SkinWebsite:
        QDesktopServices::openUrl(QUrl(websiteAddress()));
        break;
    case SkinEmail:
        QDesktopServices::openUrl(QUrl(emailAddress()));
        break;
    case SkinAbout: {
        AboutDialog about(this);
        about.exec();
        break;
    }
    case SkinClose:
        close();
        break;
    case SkinMinimize:
        showMinimized();
        break;
    default:
        break;
    }
}

TaskSetup MainWindow::runSetup() const {
    TaskSetup s;
    s.runDate = folidex::runDate(m_runDay);
    s.installQueue = m_install.get();
    s.onFailure = FailurePolicy::StopTask;
    s.codePage = m_codePage.name();
    s.codePageChosen = codePageChosen(m_codePage.chosen());
    return s;
}

void MainWindow::BConvertClick() {
    WindowTask* task = m_shown;
    if (busy() || task == nullptr || !task->runs()) {
        return;
    }
    const std::vector<std::string> sources = m_sourceList->nativeEntries();
    if (task->takesList() && sources.empty()) {
        // Said, not silently ignored; the focus goes where files are added.
        m_prompter->inform(QStringLiteral("Add files to the list first: drop them onto the list, or use its buttons "
                                          "\"Add file\" and \"Add directory\"."),
                           QStringLiteral("No files"));
        m_sourceList->BtnAddFile->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!task->readyToRun(sources)) {
        return;
    }
    runTask([&](QtTaskHost& host) {
        const TaskReport report = task->run(sources, runSetup(), host);
        if (report.entries.empty() && !report.closing) {
            return; // nothing to do, nothing done
        }
        const RunResults results =
            runResults(report, task->savePage() != nullptr ? task->savePage()->queuedFor() : QString());
        // The strip shows where the task stands while the results are open.
        m_skin->repaint();
        if (m_prompter->results(results) && results.kind == PromptKind::Question) {
            task->acceptClosing(report, *m_sourceList);
        }
    });
}

void MainWindow::restoreFocus(QWidget* focused) {
    if (focused != nullptr && focused->window() == this && focused->isVisible() && focused->isEnabled()) {
        focused->setFocus(Qt::OtherFocusReason);
    } else if (m_convert->isVisible() && m_convert->isEnabled()) {
        m_convert->setFocus(Qt::OtherFocusReason);
    } else {
        m_sourceList->FList->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::runTask(const std::function<void(QtTaskHost&)>& work) {
    // The busy state disables the control that has the focus, which moves on to the skin's Help;
    // once the run and its results are over the focus comes back.
    const QPointer<QWidget> focused = focusWidget();
    QtTaskHost host(*m_skin, *m_prompter, m_cancelled);
    SetEnable(false);
    host.setProgress(0);
    try {
        work(host);
    } catch (const TaskCancelled&) {
        // The window was closed while the task ran: it stops at its next step.
    } catch (const std::exception& e) {
        m_prompter->error(fromNativePath(e.what()));
    }
    host.setProgress(0);
    SetEnable(true);
    restoreFocus(focused);
}

QString MainWindow::guideSection() const {
    return guideSectionOf(m_shown != nullptr ? m_shown->pages()->currentWidget() : nullptr);
}

void MainWindow::showGuide(const QString& section) {
    GuideViewer::showAt(this, *m_prompter, section.isEmpty() ? guideSection() : section);
}

void MainWindow::fillUserLists() {
    const PalmDesktop users;
    QStringList names;
    for (int i = 0; i < users.userCount(); ++i) {
        names << m_codePage.fromAnsi(users.userName(i));
    }
    for (WindowTask* t : m_tasks) {
        if (SavePage* save = t->savePage()) {
            save->setPalmUsers(names, names.isEmpty() ? -1 : users.lastUserIndex());
        }
    }
}

void MainWindow::clearUsed() {
    for (WindowTask* t : m_tasks) {
        t->listCleared();
    }
}

void MainWindow::openDialogFolderUsed(const QString& folder) {
    if (m_shown != nullptr) {
        m_shown->setLastFolder(folder);
    }
}

void MainWindow::FListClick() {
    for (WindowTask* t : m_tasks) {
        t->listClicked(*m_sourceList);
    }
}

void MainWindow::selectionMoved() {
    for (WindowTask* t : m_tasks) {
        t->selectionMoved(*m_sourceList);
    }
}

void MainWindow::ProcessParam(const QString& argument) {
    app::ProcessParam(*this, argument);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (busy() && !m_prompter->message(MsgStillRunning, PromptKind::Warning)) {
        event->ignore();
        return;
    }
    if (busy()) {
        m_cancelled = true;
    }
    finishRun();
    event->accept();
}

void MainWindow::finishRun() {
    m_runFinished = true;
    if (saveSettings) {
        saveSettings();
    }
    // Files a task was still making (staged, archived, half written) go with the window, however it
    // ends: closed while a task runs, or by a termination signal.
    removeRegisteredPaths();
}

void MainWindow::endRunNow() {
    // No question: a termination signal leaves no time for an answer. A running task stops at its
    // next step once control is back in it.
    if (busy()) {
        m_cancelled = true;
    }
    finishRun();
}

} // namespace folidex::app
