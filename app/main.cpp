// folidex: the window application. One copy runs per user: a later start hands its first argument
// to the running copy, asks it to come to the front and ends with status 0 without a window.
#include <QApplication>
#include <QFile>

#include <optional>

#include "app/AppLook.h"
#include "app/MainWindow.h"
#include "app/ProcessParam.h"
#include "app/Settings.h"
#include "app/SingleInstance.h"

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
    window.saveSettings = [&window] { folidex::app::SaveINI(window); };
    // Hand-overs wait in the socket until the event loop runs, after the start-up below.
    folidex::app::serveHandOvers(instance, window);
    if (argument) {
        folidex::app::ProcessParam(window, QFile::decodeName(*argument));
    }
    // Settings load after the start-up argument, so the pages it chose stay and the stored options
    // apply on top of them.
    folidex::app::LoadINI(window);
    window.show();
    return QApplication::exec();
}
