// Runs the window's test classes: all of them, or the one named by the first argument.
#include "GuiTest.h"
#include "app/AppLook.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <map>
#include <string>

namespace folidex::app::test {

namespace {
std::map<std::string, TestFactory>& registry() {
    static std::map<std::string, TestFactory> tests;
    return tests;
}
} // namespace

void registerTest(const char* name, TestFactory factory) {
    registry()[name] = std::move(factory);
}

Window::Window() {
    auto scripted = std::make_unique<ScriptedPrompter>();
    prompter = scripted.get();
    window = std::make_unique<MainWindow>(std::move(scripted));
}

void Window::press(int id) {
    window->skin->pressAt(findSkinObject(id)->place.center(), Qt::LeftButton);
}

void Window::release(int id) {
    window->skin->releaseAt(findSkinObject(id)->place.center(), Qt::LeftButton);
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
    return path;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace folidex::app::test

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    folidex::app::applyApplicationLook();
    auto& tests = folidex::app::test::registry();
    int failed = 0;
    QStringList args = QApplication::arguments();
    QString only;
    if (args.size() > 1 && !args[1].startsWith(QLatin1Char('-'))) {
        only = args.takeAt(1);
    }
    for (auto& [name, factory] : tests) {
        if (!only.isEmpty() && only != QString::fromStdString(name)) {
            continue;
        }
        std::unique_ptr<QObject> test = factory();
        failed += QTest::qExec(test.get(), args);
    }
    return failed == 0 ? 0 : 1;
}
