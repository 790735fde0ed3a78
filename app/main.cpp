// folidex: the window application. One copy runs per user: a later start hands its first argument
// to the running copy, asks it to come to the front and ends with status 0 without a window.
#include "app/AnsiText.h"
#include "app/AppLook.h"
#include "app/MainWindow.h"
#include "app/ProcessParam.h"
#include "app/RunEnd.h"
#include "app/Settings.h"
#include "app/SingleInstance.h"
#include "core/Version.h"
#include "shellext/Setup.h"

#include <QApplication>
#include <QFile>
#include <cstring>
#include <iostream>
#include <optional>

namespace {

constexpr const char* kHelp =
    "Usage: folidex [Q | S | LIST-FILE]\n"
    "Folidex makes and handles Palm database files (.pdb, .prc), above all Palm DOC e-books: it makes\n"
    "e-books from text, HTML and documents, turns them back into text, stores files in databases and\n"
    "takes them out, merges databases and edits their headers.\n"
    "\n"
    "One copy runs per user: a later start hands its argument to the running copy, brings it to the\n"
    "front and ends.\n"
    "\n"
    "  Q          open the quick-convert editor with the text of the clipboard\n"
    "  S          run the first-run setup again (the file managers' entries), then quit\n"
    "  LIST-FILE  a file of paths, one a line, as folidex-shellext writes them: the paths go to the\n"
    "             source list and the pages of their task open\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "folidex-cli runs the same tasks from the command line.\n";

} // namespace

int main(int argc, char** argv) {
    // Answered before any window system is needed, so they work without a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kHelp;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "folidex " << folidex::kVersion << "\n";
        return 0;
    }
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
    window.setupFirst = [setupPlace] { folidex::shellext::runFirstRunSetup(setupPlace); };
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
