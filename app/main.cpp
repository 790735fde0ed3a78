// folidex: the window application. One copy runs per user: a later start hands its first argument
// to the running copy, asks it to come to the front and ends with status 0 without a window.
#include "app/AnsiText.h"
#include "app/AppLook.h"
#include "app/MainWindow.h"
#include "app/ProcessParam.h"
#include "app/RunEnd.h"
#include "app/Settings.h"
#include "app/SingleInstance.h"
#include "shellext/Setup.h"

#include <QApplication>
#include <QFile>
#include <optional>

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    // The argument's own bytes travel: a path is handed over exactly as the file system spells it.
    std::optional<QByteArray> argument;
    if (argc > 1) {
        argument = QByteArray(argv[1]);
    }
    folidex::app::SingleInstance instance;
    if (instance.start(argument) == folidex::app::SingleInstance::Role::HandedOver) {
        return 0;
    }

    folidex::app::applyApplicationLook();
    folidex::app::MainWindow window;
    const std::string programFolder = folidex::app::toNativePath(folidex::app::programFolder());
    const auto setupPlace = folidex::shellext::SetupLocations::forProgramFolder(programFolder);
    // A setup that fails says nothing; it runs again at the next start.
    window.setupFirst = [setupPlace] { folidex::shellext::SetupFirst(setupPlace); };
    window.saveSettings = [&window, programFolder] {
        folidex::app::SaveINI(window);
        folidex::shellext::setupCleanup(programFolder);
    };
    // Hand-overs wait in the socket until the event loop runs, after the start-up below.
    folidex::app::serveHandOvers(instance, window);
    if (argument) {
        folidex::app::ProcessParam(window, folidex::app::fromNativePath(
                                               std::string_view(argument->constData(), std::size_t(argument->size()))));
    }
    if (folidex::shellext::setupNeeded(setupPlace)) {
        window.setupFirst();
    }
    // Settings load after the start-up argument, so the pages it chose stay and the stored options
    // apply on top of them.
    folidex::app::LoadINI(window);
    // SIGTERM, SIGHUP, SIGINT and the session's end save the settings as a normal close does.
    folidex::app::RunEnd runEnd(window);
    window.show();
    return QApplication::exec();
}
