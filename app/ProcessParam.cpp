#include "app/ProcessParam.h"

#include "app/AnsiText.h"
#include "app/EbookPages.h"
#include "app/MainWindow.h"
#include "app/PageKit.h"
#include "app/QuickEditPage.h"
#include "app/SingleInstance.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "app/TransferChooser.h"
#include "shellext/HandOverList.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QWindow>
#include <optional>
#include <string>
#include <vector>

namespace folidex::app {

namespace {

void pressTask(MainWindow& window, int skinButton) {
    window.skin->setPressed(skinButton, true);
    window.skinPressed(skinButton, Qt::LeftButton);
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
        pressTask(window, SkinConvert);
        window.p1->p1r2->setChecked(true);
        window.p1->editor->replaceByClipboard();
        window.BNextClick();
        return;
    }
    if (argument == QLatin1String("S")) {
        if (window.setupFirst) {
            window.setupFirst();
        }
        window.prompter().inform(QStringLiteral("Setup for first run complete."), QStringLiteral("Setup complete"));
        const QString folder = programFolder();
        QFile::remove(folder + QStringLiteral("regsvr32.exe"));
        QFile::remove(folder + QStringLiteral("reg.bat"));
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }

    // Read below the window, without Qt, so that the reader can be fuzzed on its own.
    const std::optional<std::vector<std::string>> lines = shellext::readHandOverList(toNativePath(argument));
    if (!lines) {
        window.prompter().error(QStringLiteral("Cannot open file %1").arg(argument));
        return;
    }
    for (const std::string& line : *lines) {
        window.sourceList->AddF(fromNativePath(line));
    }
    if (QFileInfo(argument).fileName().startsWith(QLatin1Char('0'))) {
        pressTask(window, SkinConvert);
        window.p1->p1r1->setChecked(true);
    } else {
        pressTask(window, SkinBinary);
        window.p30->p30r1->setChecked(true);
    }
    window.BNextClick();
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
