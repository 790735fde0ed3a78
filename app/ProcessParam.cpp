#include "app/ProcessParam.h"

#include "app/AnsiText.h"
#include "app/MainWindow.h"
#include "app/PageKit.h"
#include "app/QuickEditPage.h"
#include "app/SingleInstance.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/HeaderTask.h"
#include "app/tasks/TransferChooser.h"
#include "books/DatabaseKind.h"
#include "ebook/SourceKind.h"
#include "shellext/ContextMenu.h"
#include "shellext/HandOverList.h"
#include "shellext/Setup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QWindow>
#include <optional>
#include <string>
#include <vector>

namespace folidex::app {

namespace {

void pressTask(MainWindow& window, int skinButton) {
    window.skin().setPressed(skinButton, true);
    window.skinPressed(skinButton, Qt::LeftButton);
}

// The e-book pages at "Save files to" (files) or at the editor (quick).
void openEbookPages(MainWindow& window, bool quick) {
    pressTask(window, SkinConvert);
    window.task<EbookTask>().setQuick(quick);
    window.BNextClick();
}

// The file-transfer chooser set to a task, and Next to it.
void openTransfer(MainWindow& window, TaskId task) {
    pressTask(window, SkinBinary);
    window.task<TransferChooser>().choose(task);
    window.BNextClick();
}

// Where an item opened from the desktop goes: a book or a document by its name to the e-book pages
// (a .epub is a ZIP, whose bytes could pass for any database), a database by its type and creator.
enum class OpenTarget { Ebook, Retrieval, FileRetrieval, Header };

OpenTarget openTarget(const QString& path) {
    const std::string native = toNativePath(path);
    if (sourceKindOf(native) != SourceKind::Text) {
        return OpenTarget::Ebook;
    }
    switch (openTaskOfFile(native)) {
    case OpenTask::Retrieval:
        return OpenTarget::Retrieval;
    case OpenTask::FileRetrieval:
        return OpenTarget::FileRetrieval;
    case OpenTask::Header:
        break;
    }
    return OpenTarget::Header;
}

// The desktop opened files with the program: each goes to the task of its kind. Several of one
// kind share that task; a mix, or any other database, goes to the header page, which shows the
// first database among them.
void openByKind(MainWindow& window, const QStringList& paths) {
    std::optional<OpenTarget> shared;
    QString firstDatabase;
    for (const QString& path : paths) {
        const OpenTarget target = openTarget(path);
        shared = !shared || *shared == target ? target : OpenTarget::Header;
        if (target != OpenTarget::Ebook && firstDatabase.isEmpty()) {
            firstDatabase = path;
        }
    }
    if (shared == OpenTarget::Ebook) {
        openEbookPages(window, false);
    } else if (shared == OpenTarget::Retrieval) {
        pressTask(window, SkinExtract);
    } else if (shared == OpenTarget::FileRetrieval) {
        openTransfer(window, TaskId::Unstore);
    } else {
        pressTask(window, SkinView);
        if (!firstDatabase.isEmpty()) {
            window.sourceList().FList->setCurrentRow(window.sourceList().FindF(firstDatabase));
            window.task<HeaderTask>().GetPDBInfo(firstDatabase);
        }
    }
}

} // namespace

QString programFolder() {
    return withSeparator(QCoreApplication::applicationDirPath());
}

bool isHandOverListFile(const QString& path) {
    return shellext::isHandOverListName(toNativePath(QFileInfo(path).fileName()));
}

void ProcessParam(MainWindow& window, const QString& argument) {
    if (argument == QLatin1String("Q")) {
        window.task<EbookTask>().editor().replaceByClipboard();
        openEbookPages(window, true);
        return;
    }
    if (argument == QLatin1String("S")) {
        if (window.setupFirst) {
            window.setupFirst();
        }
        window.prompter().inform(QStringLiteral("Setup for first run complete."), QStringLiteral("Setup complete"));
        shellext::setupCleanup(toNativePath(programFolder()));
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }

    // Read below the window, without Qt, so that the reader can be fuzzed on its own.
    const std::optional<std::vector<std::string>> lines = shellext::readHandOverList(toNativePath(argument));
    if (!lines) {
        window.prompter().error(QStringLiteral("Cannot open file %1").arg(argument));
        return;
    }
    QStringList paths;
    for (const std::string& line : *lines) {
        const QString path = fromNativePath(line);
        window.sourceList().AddF(path);
        if (window.sourceList().FindF(path) >= 0) {
            paths.append(path);
        }
    }
    const QString name = QFileInfo(argument).fileName();
    if (isHandOverListFile(argument) && name.startsWith(QLatin1Char(shellext::kOpenVerbDigit))) {
        openByKind(window, paths);
    } else if (name.startsWith(QLatin1Char('0'))) {
        openEbookPages(window, false);
    } else {
        openTransfer(window, TaskId::Store);
    }
    // A hand-over list belongs to us once read; any other file is the user's and stays.
    if (isHandOverListFile(argument)) {
        QFile::remove(argument);
    }
}

void RestoreRequest(MainWindow& window) {
    // The window manager may have iconified the window without the window knowing it (a modal box
    // opened over the minimized window, or minimized by the task bar): an unexposed window is taken
    // for minimized too. Minimized and back makes the system map it again whatever state it believes
    // the window to be in; activation alone is deferred until a map that would never come.
    QWindow* handle = window.windowHandle();
    const bool hidden = window.isMinimized() || (handle != nullptr && window.isVisible() && !handle->isExposed());
    if (hidden) {
        if (!window.isMinimized()) {
            window.setWindowState(window.windowState() | Qt::WindowMinimized);
        }
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    window.activateWindow();
    // A question that was open stays the one to answer: it comes to the front over the window.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &window) {
        if (modal->isMinimized()) {
            modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
        }
        modal->show();
        modal->raise();
        modal->activateWindow();
    }
}

void serveHandOvers(SingleInstance& instance, MainWindow& window) {
    QObject::connect(&instance, &SingleInstance::argumentReceived, &window, [&window](const QByteArray& argument) {
        ProcessParam(window, fromNativePath(std::string_view(argument.constData(), std::size_t(argument.size()))));
    });
    QObject::connect(&instance, &SingleInstance::restoreRequested, &window, [&window] { RestoreRequest(window); });
}

} // namespace folidex::app
