// Runs the window's test classes: all of them, or the one named by the first argument.
#include "GuiTest.h"
#include "app/AppLook.h"
#include "app/EbookPages.h"
#include "app/HeaderPage.h"
#include "app/MergePages.h"
#include "app/RetrievePages.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/StoragePages.h"
#include "app/TransferChooser.h"
#include "app/UnstorePage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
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

void forEachPage(Window& w, const std::function<void(const QString& state, QWidget* scope)>& visit) {
    MainWindow& window = *w.window;
    visit(QStringLiteral("welcome"), &window);
    const auto walk = [&](QStackedWidget* group, const QString& name) {
        for (int page = 0;; ++page) {
            visit(QStringLiteral("%1 page %2").arg(name).arg(page), &window);
            if (!window.BNext->isEnabled() || group->currentIndex() == group->count() - 1) {
                break;
            }
            window.BNextClick();
        }
    };
    w.press(SkinConvert);
    w.release(SkinConvert);
    window.p1->p1r2->setChecked(true);
    window.p1->L3->click(); // the folder field and its browse button enabled
    walk(window.p1, QStringLiteral("e-book"));
    w.press(SkinExtract);
    w.release(SkinExtract);
    walk(window.p2, QStringLiteral("retrieval"));
    w.press(SkinBinary);
    w.release(SkinBinary);
    visit(QStringLiteral("file transfer"), &window);
    window.BNextClick();
    walk(window.p3, QStringLiteral("storage"));
    w.press(SkinBinary);
    w.release(SkinBinary);
    window.p30->p30r2->setChecked(true);
    window.BNextClick();
    walk(window.p4, QStringLiteral("binary retrieval"));
    w.press(SkinView);
    w.release(SkinView);
    visit(QStringLiteral("header"), &window);
    window.p5->setAttributesOpen(true);
    visit(QStringLiteral("header attributes"), window.p5->attributesBox);
    window.p5->setAttributesOpen(false);
    w.press(SkinFile);
    w.release(SkinFile);
    walk(window.p6, QStringLiteral("merge"));
}

QList<QWidget*> inputControls(QWidget* scope) {
    const auto isInput = [](QWidget* widget) {
        return qobject_cast<QAbstractButton*>(widget) != nullptr || qobject_cast<QLineEdit*>(widget) != nullptr ||
               qobject_cast<QComboBox*>(widget) != nullptr || qobject_cast<QAbstractItemView*>(widget) != nullptr ||
               qobject_cast<QPlainTextEdit*>(widget) != nullptr;
    };
    const auto insideComposite = [scope](QWidget* widget) {
        for (QWidget* up = widget->parentWidget(); up != nullptr && up != scope->window(); up = up->parentWidget()) {
            if (qobject_cast<QComboBox*>(up) != nullptr || qobject_cast<QAbstractScrollArea*>(up) != nullptr ||
                qobject_cast<QCalendarWidget*>(up) != nullptr || qobject_cast<QAbstractSpinBox*>(up) != nullptr) {
                return true;
            }
        }
        return false;
    };
    QList<QWidget*> controls;
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        if (widget->isVisible() && isInput(widget) && !insideComposite(widget)) {
            controls << widget;
        }
    }
    return controls;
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
