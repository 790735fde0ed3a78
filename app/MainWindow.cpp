#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/EbookPages.h"
#include "app/FileFilters.h"
#include "app/Glyphs.h"
#include "app/HeaderPage.h"
#include "app/MergePages.h"
#include "app/PageKit.h"
#include "app/ProcessParam.h"
#include "app/Prompter.h"
#include "app/QtTaskHost.h"
#include "app/QuickEdit.h"
#include "app/QuickEditPage.h"
#include "app/RetrievePages.h"
#include "app/SkinObject.h"
#include "app/SkinPictures.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "app/StoragePages.h"
#include "app/TaskRunner.h"
#include "app/TransferChooser.h"
#include "app/UnstorePage.h"
#include "core/Version.h"
#include "platform/Cleanup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextStream>
#include <QUrl>

namespace folidex::app {

namespace {

constexpr QPoint kPageArea(131, 1);

QString panelStyle() {
    return QStringLiteral(
        "QFrame#Main { background: #99CCFF; }"
        "QLabel { background: transparent; color: #10233F; }"
        "QLineEdit, QComboBox, QPlainTextEdit { background: #FFFFFF; color: #10233F;"
        "  border: 1px solid #5B86B8; border-radius: 2px; padding: 0 2px; selection-background-color: #0A246A; }"
        "QLineEdit:disabled, QComboBox:disabled { background: #99CCFF; color: #34496A; border-color: #7FA6CF; }"
        "QLineEdit[readOnly=\"true\"] { background: #EEF5FC; }"
        "QComboBox::drop-down { border: none; width: 14px; }"
        "QListWidget { background: #FFFFFF; border: 1px solid #5B86B8; color: #10233F; }"
        "QListWidget::item:selected { background: #0A246A; color: #FFFFFF; }"
        "QPushButton, QToolButton { background: #EAF3FD; color: #10233F; border: 1px solid #5B86B8;"
        "  border-radius: 3px; padding: 0 4px; }"
        "QPushButton:hover, QToolButton:hover { background: #FFFFFF; border-color: #2F80ED; }"
        "QPushButton:pressed, QToolButton:pressed, QToolButton:checked { background: #C3DDF7; }"
        "QPushButton:focus, QToolButton:focus { border-color: #0A246A; }"
        "QPushButton:disabled, QToolButton:disabled { background: #B4D6F9; color: #34496A; border-color: #86ABD2; }"
        // Disabled captions stay readable on the panel's light blue (contrast above 4.5:1).
        "QRadioButton:disabled, QCheckBox:disabled, QLabel:disabled { color: #34496A; }"
        "");
}

QString longHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace

MainWindow::MainWindow(std::unique_ptr<Prompter> prompter, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_prompter(std::move(prompter)) {
    if (!m_prompter) {
        m_prompter = std::make_unique<Prompter>();
    }
    m_prompter->setOwner(this);
    setObjectName("Form1");
    setAttribute(Qt::WA_TranslucentBackground, false);
    setFixedSize(511, 308);
    setWindowTitle(QStringLiteral("Folidex v ") + versionText());

    skin = new SkinWidget(this);
    skin->setObjectName("Skin");
    skin->setGeometry(0, 0, kSkinWidth, kSkinHeight);
    const SkinPictures pictures = paintSkinPictures(devicePixelRatioF() < 1.5 ? 1.0 : 2.0, versionText());
    skin->setPictures(pictures.background, pictures.active);
    setMask(maskRegion(pictures.mask));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x10, 0x23, 0x40));
    setPalette(palette);
    setAutoFillBackground(true);

    buildPanel();

    Tooltips = new QLabel(QStringLiteral(" "), this);
    Tooltips->setObjectName("Tooltips");
    Tooltips->setGeometry(182, 253, 291, 14);
    Tooltips->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Tooltips->setStyleSheet(QStringLiteral("background: transparent; color: #D3E5F8;"));
    Tooltips->setAttribute(Qt::WA_TransparentForMouseEvents);

    CoverLB = new QLabel(this);
    CoverLB->setObjectName("CoverLB");
    CoverLB->setGeometry(1, 53, 50, 212);
    CoverLB->setStyleSheet(QStringLiteral("background: transparent;"));
    CoverLB->hide();

    m_tasks = std::make_unique<TaskRunner>(*this);
    m_tasks->fillUserLists();

    connect(skin, &SkinWidget::objectPressed, this,
            [this](int id, QPoint, QRect, Qt::MouseButton button) { skinPressed(id, button); });
    connect(skin, &SkinWidget::objectReleased, this,
            [this](int id, QPoint, QRect, Qt::MouseButton button) { skinReleased(id, button); });
    connect(skin, &SkinWidget::hintChanged, this, [this](const QString& hint) {
        if (skin->underMouse()) {
            DisplayHint(hint);
        }
    });
    qApp->installEventFilter(this);
    addSkinShortcuts();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
}

void MainWindow::buildPanel() {
    Main = new QFrame(this);
    Main->setObjectName("Main");
    Main->setGeometry(60, 45, 410, 200);
    Main->setFrameShape(QFrame::NoFrame);
    Main->setStyleSheet(panelStyle());
    Main->setProperty("tag", 0);

    Label20 = makeLabel(Main, "Label20",
                        QStringLiteral("Thanks for choicing Folidex as your e-Book maker and file storage tool. "
                                       "\n\n\nNow you can select the functions you want on the left panel, and "
                                       "button-tips will appear at bottom-right side of the window."),
                        QRect(140, 4, 261, 153), true);

    // Made before the pages, so Tab walks the list and its buttons, then the page, then Previous,
    // Next and Convert.
    sourceList = new SourceList(Main, *m_prompter);

    p1 = new EbookPages(*m_prompter, Main);
    p2 = new RetrievePages(Main);
    p30 = new TransferChooser(Main);
    p3 = new StoragePages(Main);
    p4 = new UnstorePage(Main);
    p6 = new MergePages(Main);
    p5 = new HeaderPage(*m_prompter, Main);
    for (QWidget* group : std::initializer_list<QWidget*>{p1, p2, p30, p3, p4, p6}) {
        group->setGeometry(QRect(kPageArea, QSize(279, 180)));
    }
    p5->setGeometry(QRect(kPageArea, QSize(279, 199)));
    for (QStackedWidget* group : std::initializer_list<QStackedWidget*>{p1, p2, p3, p4, p6}) {
        connect(group, &QStackedWidget::currentChanged, this, [this, group] { p1PageChanged(group); });
    }
    // The editor takes the title field's font.
    p1->editor->MEdit->setFont(p1->editor->MEditTitle->font());

    BPrevious = makeButton(Main, "BPrevious", QStringLiteral("Previous"), QRect(137, 183, 90, 17));
    BPrevious->setIcon(glyphIcon(Glyph::Previous, 12));
    BNext = makeButton(Main, "BNext", QStringLiteral("Next"), QRect(228, 183, 90, 17));
    BNext->setIcon(glyphIcon(Glyph::Next, 12));
    BNext->setLayoutDirection(Qt::RightToLeft);
    BConvert = makeButton(Main, "BConvert", QStringLiteral("Convert"), QRect(319, 183, 90, 17));
    BConvert->setIcon(glyphIcon(Glyph::Convert, 12));
    setHint(BConvert, QStringLiteral("Start process"));
    for (QPushButton* button : {BPrevious, BNext, BConvert}) {
        button->setIconSize(QSize(12, 12));
        button->setEnabled(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    connect(BPrevious, &QPushButton::clicked, this, &MainWindow::BPreviousClick);
    connect(BNext, &QPushButton::clicked, this, &MainWindow::BNextClick);
    connect(BConvert, &QPushButton::clicked, this, &MainWindow::BConvertClick);

    sourceList->JDF1->raise();
    connect(sourceList, &SourceList::clicked, this, &MainWindow::FListClick);
    connect(sourceList, &SourceList::selectionMoved, this, &MainWindow::selectionMoved);
    connect(sourceList, &SourceList::clearUsed, this, [this] {
        if (!p5->isHidden()) {
            p5->ClearInfoP();
        }
    });

    HidePAll();
}

int MainWindow::ActiveTask() const {
    return Main->property("tag").toInt();
}

void MainWindow::HidePAll() {
    for (QWidget* group : std::initializer_list<QWidget*>{p1, p2, p3, p30, p4, p5, p6}) {
        group->hide();
    }
}

QString MainWindow::versionText() {
    return QString::fromLatin1(kVersion);
}

void MainWindow::setNavigationVisible(bool visible) {
    for (QPushButton* button : {BPrevious, BNext, BConvert}) {
        button->setVisible(visible);
    }
}

void MainWindow::showGroup(QStackedWidget* group, int task) {
    HidePAll();
    Label20->hide();
    setNavigationVisible(true);
    group->move(kPageArea);
    group->setCurrentIndex(0);
    p1PageChanged(group);
    group->show();
    sourceList->JDF1->raise();
    Main->setProperty("tag", task);
    updateFileFilter();
}

void MainWindow::showHeaderPage() {
    HidePAll();
    Label20->hide();
    p5->move(kPageArea);
    p5->show();
    p5->raise();
    setNavigationVisible(false);
    sourceList->JDF1->raise();
    updateFileFilter();
}

void MainWindow::updateFileFilter() {
    if (!p5->isHidden()) {
        sourceList->setFileFilter(SetOFile(false, false, true), true);
        return;
    }
    switch (ActiveTask()) {
    case 1:
        sourceList->setFileFilter(SetOFile(true, false, false), true);
        break;
    case 3:
        sourceList->setFileFilter(SetOFile(false, true, false), true);
        break;
    case 30:
        sourceList->setFileFilter(SetOFile(false, false, false), true);
        break;
    case 2:
    case 4:
    case 5:
        sourceList->setFileFilter(SetOFile(false, false, true), true);
        break;
    default:
        break;
    }
}

void MainWindow::p1PageChanged(QStackedWidget* group) {
    const int index = group->currentIndex();
    BPrevious->setEnabled(index != 0);
    BNext->setEnabled(index != group->count() - 1);
    if (group == p1 || group == p2) {
        BConvert->setEnabled(true);
    } else {
        BConvert->setEnabled(!BNext->isEnabled());
    }
}

void MainWindow::BNextClick() {
    const auto next = [](QStackedWidget* group, int index) {
        if (index >= 0 && index < group->count()) {
            group->setCurrentIndex(index);
        }
    };
    switch (ActiveTask()) {
    case 1:
        if (p1->p1r1->isChecked() && p1->currentIndex() == 0) {
            next(p1, 2);
        } else {
            next(p1, p1->currentIndex() + 1);
        }
        break;
    case 2:
        next(p2, p2->currentIndex() + 1);
        break;
    case 3:
        next(p3, p3->currentIndex() + 1);
        break;
    case 4:
        next(p4, p4->currentIndex() + 1);
        break;
    case 5:
        next(p6, p6->currentIndex() + 1);
        break;
    case 30:
        if (p30->p30r1->isChecked()) {
            showGroup(p3, 3);
        } else {
            showGroup(p4, 4);
        }
        break;
    default:
        break;
    }
}

void MainWindow::BPreviousClick() {
    const auto back = [](QStackedWidget* group) {
        if (group->currentIndex() > 0) {
            group->setCurrentIndex(group->currentIndex() - 1);
        }
    };
    switch (ActiveTask()) {
    case 1:
        if (p1->currentIndex() > 0) {
            p1->setCurrentIndex(p1->p1r1->isChecked() && p1->currentIndex() == 2 ? 0 : p1->currentIndex() - 1);
        }
        break;
    case 2:
        back(p2);
        break;
    case 3:
        back(p3);
        break;
    case 4:
        back(p4);
        break;
    case 5:
        back(p6);
        break;
    default:
        break;
    }
}

void MainWindow::SetEnable(bool enabled) {
    Main->setEnabled(enabled);
    CoverLB->setVisible(!enabled);
    CoverLB->raise();
}

bool MainWindow::busy() const {
    return !CoverLB->isHidden();
}

void MainWindow::DisplayHint(const QString& hint) {
    const QString text = longHint(hint);
    Tooltips->setText(text.isEmpty() ? QStringLiteral(" ") : text);
}

QString MainWindow::hintFor(const QWidget* widget) const {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w == skin) {
            return skin->hint();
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
        return true; // pop-up hints are off: the hint line is the only place hints appear
    }
    return QWidget::eventFilter(watched, event);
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
}

void MainWindow::clickSkinObject(int id) {
    // The cover over the task buttons keeps the keyboard out as it keeps the mouse out.
    const SkinObject* object = findSkinObject(id);
    if (object == nullptr || (busy() && object->group == 1)) {
        return;
    }
    skin->pressAt(object->place.center(), Qt::LeftButton);
    skin->releaseAt(object->place.center(), Qt::LeftButton);
}

void MainWindow::skinPressed(int id, Qt::MouseButton button) {
    if (button != Qt::LeftButton) {
        return;
    }
    switch (id) {
    case SkinConvert:
        showGroup(p1, 1);
        break;
    case SkinExtract:
        showGroup(p2, 2);
        break;
    case SkinBinary:
        HidePAll();
        Label20->hide();
        setNavigationVisible(true);
        p30->move(kPageArea);
        p30->show();
        sourceList->JDF1->raise();
        Main->setProperty("tag", 30);
        BPrevious->setEnabled(false);
        BNext->setEnabled(true);
        BConvert->setEnabled(false);
        updateFileFilter();
        break;
    case SkinView:
        showHeaderPage();
        break;
    case SkinFile:
        showGroup(p6, 5);
        break;
    case SkinOnTop: {
        const bool wasVisible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, skin->switchOn());
        if (wasVisible) {
            show();
        }
        break;
    }
    default:
        break;
    }
}

void MainWindow::skinReleased(int id, Qt::MouseButton button) {
    if (button != Qt::LeftButton) {
        return;
    }
    switch (id) {
    case SkinHelp:
        m_prompter->inform(QStringLiteral("Help file is not available while BETA version."),
                           QStringLiteral("Beta version"));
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

void MainWindow::BConvertClick() {
    if (busy()) {
        return;
    }
    if (!p1->isHidden()) {
        runTask([this](QtTaskHost& host) { m_tasks->runEbook(host); });
    } else if (!p2->isHidden()) {
        runTask([this](QtTaskHost& host) { m_tasks->runRetrieve(host); });
    } else if (!p3->isHidden()) {
        runTask([this](QtTaskHost& host) { m_tasks->runStorage(host); });
    } else if (!p4->isHidden()) {
        runTask([this](QtTaskHost& host) { m_tasks->runUnstore(host); });
    } else if (!p6->isHidden()) {
        runTask([this](QtTaskHost& host) { m_tasks->runMerge(host); });
    }
}

void MainWindow::runTask(const std::function<void(QtTaskHost&)>& task) {
    QtTaskHost host(*skin, *m_prompter, m_cancelled);
    SetEnable(false);
    host.setProgress(0);
    try {
        task(host);
    } catch (const TaskCancelled&) {
        // The window was closed while the task ran: it stops at its next step.
    } catch (const std::exception& e) {
        m_prompter->error(QString::fromLocal8Bit(e.what()));
    }
    host.setProgress(0);
    SetEnable(true);
}

void MainWindow::FListClick() {
    const int index = sourceList->firstSelected();
    if (index < 0) {
        return;
    }
    if (!p5->isHidden() && sourceList->iconNumber(index) == 1) {
        p5->GetPDBInfo(sourceList->caption(index));
    } else {
        p5->ClearInfoP();
    }
}

void MainWindow::selectionMoved() {
    // Keeps the header page and the selection together: the page never shows another database
    // than the selected entry, so Save can only write the one that is shown.
    if (p5->isHidden() || !p5->isEnabled()) {
        return;
    }
    const int index = sourceList->firstSelected();
    if (index < 0 || sourceList->caption(index) == p5->shownPath()) {
        return;
    }
    if (sourceList->iconNumber(index) == 1) {
        p5->GetPDBInfo(sourceList->caption(index));
    } else {
        p5->ClearInfoP();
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
