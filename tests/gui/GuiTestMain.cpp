// Runs the window's test classes: all of them, or the one named by the first argument.
#include "GuiTest.h"
#include "app/AppLook.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/HeaderTask.h"
#include "app/tasks/TransferChooser.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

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
    window->skin().pressAt(findSkinObject(id)->place.center(), Qt::LeftButton);
}

void Window::release(int id) {
    window->skin().releaseAt(findSkinObject(id)->place.center(), Qt::LeftButton);
}

void forEachPage(Window& w, const std::function<void(const QString& state, QWidget* scope)>& visit) {
    MainWindow& window = *w.window;
    visit(QStringLiteral("welcome"), &window);
    auto* next = w.get<QPushButton>("BNext");
    const auto walk = [&](WindowTask& task) {
        QStackedWidget* group = task.pages();
        const QString name = group->objectName();
        for (int page = 0;; ++page) {
            visit(QStringLiteral("%1 page %2").arg(name).arg(page), &window);
            if (!next->isEnabled() || task.nextTask() || group->currentIndex() == group->count() - 1) {
                break;
            }
            window.BNextClick();
        }
    };
    // Every choice that opens more of a page: the editor, the folder field, each file-transfer task.
    window.task<EbookTask>().setQuick(true);
    w.get<QRadioButton>("L3")->click();
    for (WindowTask* task : window.tasks()) {
        if (task->skinButton() == 0) {
            window.task<TransferChooser>().choose(task->id());
            w.press(SkinBinary);
            w.release(SkinBinary);
            window.BNextClick();
        } else {
            w.press(task->skinButton());
            w.release(task->skinButton());
        }
        walk(*task);
        if (task->id() == TaskId::Header) {
            auto& header = window.task<HeaderTask>();
            header.setAttributesOpen(true);
            visit(QStringLiteral("header attributes"), header.attributesBox());
            header.setAttributesOpen(false);
        }
    }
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

void showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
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

double contrast(QColor a, QColor b) {
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    double la = luminance(a);
    double lb = luminance(b);
    if (la < lb) {
        std::swap(la, lb);
    }
    return (la + 0.05) / (lb + 0.05);
}

double textContrast(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    const QColor background =
        QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first);
    double best = 1;
    for (const auto& [rgb, count] : counts) {
        best = std::max(best, contrast(background, QColor::fromRgb(rgb)));
    }
    return best;
}

QImage shownImage(QWidget* control) {
    QWidget* window = control->window();
    QRect area = control->rect();
    // A radio button's or check box's caption without its indicator, which stands out on its own.
    if (auto* button = qobject_cast<QAbstractButton*>(control);
        button != nullptr &&
        (qobject_cast<QRadioButton*>(button) != nullptr || qobject_cast<QCheckBox*>(button) != nullptr)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
        area = button->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                               &option, button);
    }
    return window->grab(QRect(control->mapTo(window, area.topLeft()), area.size())).toImage();
}

DesktopFont::DesktopFont(qreal points, const QString& family) : m_before(QApplication::font()) {
    QFont font = m_before;
    if (!family.isEmpty()) {
        font.setFamily(family);
    }
    font.setPointSizeF(points);
    QApplication::setFont(font);
}

DesktopFont::~DesktopFont() {
    QApplication::setFont(m_before);
}

void desktopFontRows() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("points");
    for (const QString& family :
         {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")}) {
        for (const qreal points : {9.0, 12.0, 16.0, 20.0}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2 pt").arg(family).arg(points))) << family << points;
        }
    }
}

bool fontInstalled(const QString& family) {
    return QFontDatabase::hasFamily(family);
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
