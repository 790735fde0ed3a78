// folidex: the window application.
#include <QApplication>

#include "app/AppLook.h"
#include "app/MainWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    folidex::app::applyApplicationLook();

    folidex::app::MainWindow window;
    window.show();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        window.ProcessParam(arguments.at(1));
    }
    return QApplication::exec();
}
