// The window at the size the desktop asks for: the scale of a desktop font, the steps chosen by hand
// and kept in the settings, every control back where it was after a round of sizes, and the skin's
// objects under the mouse wherever the scale puts them.
#include "app/WindowScale.h"

#include "GuiTest.h"
#include "app/Settings.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "platform/Registry.h"
#include "platform/SettingsKey.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

// A part of a control that places its parts itself, when it is next shown (a list's scroll bar).
bool isPart(const QWidget* widget) {
    for (const QWidget* up = widget->parentWidget(); up != nullptr && !up->isWindow(); up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(up) != nullptr || qobject_cast<const QComboBox*>(up) != nullptr) {
            return true;
        }
    }
    return false;
}

// Each control's place and font, to compare two windows by.
QStringList layoutOf(QWidget& window) {
    QStringList lines;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window || isPart(widget)) {
            continue;
        }
        const QRect g = widget->geometry();
        lines << QStringLiteral("%1 %2 %3,%4 %5x%6 %7px")
                     .arg(widget->metaObject()->className(), widget->objectName())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(QFontInfo(widget->font()).pixelSize());
    }
    lines.sort(); // raising a page reorders the children
    return lines;
}

} // namespace

class WindowScaleTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void init() {
        qputenv("FOLIDEX_REGISTRY", QFile::encodeName(m_dir.filePath("registry.reg")));
        QFile::remove(m_dir.filePath("registry.reg"));
    }

    void scaleOfTheDesktopFont_data() {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("9 pt, as laid out") << 9.0 << 1.0;
        QTest::newRow("10 pt") << 10.0 << 1.125;
        QTest::newRow("12 pt") << 12.0 << 1.375;
        QTest::newRow("16 pt") << 16.0 << 1.75;
        QTest::newRow("20 pt") << 20.0 << 2.25;
        QTest::newRow("5 pt: the smallest size") << 5.0 << 0.75;
        QTest::newRow("48 pt: the largest size") << 48.0 << 3.0;
    }
    void scaleOfTheDesktopFont() {
        QFETCH(qreal, points);
        QFETCH(qreal, scale);
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QCOMPARE(desktopScale(font), scale);
        QCOMPARE(chosenScale(0, font), scale);
        QCOMPARE(chosenScale(200, font), 2.0);
    }

    void stepsByHand_data() {
        QTest::addColumn<qreal>("shown");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("step");
        QTest::newRow("larger from 100%") << 1.0 << 1 << 125;
        QTest::newRow("smaller from 100%") << 1.0 << -1 << 75;
        QTest::newRow("larger from a desktop's 137.5%") << 1.375 << 1 << 150;
        QTest::newRow("smaller from a desktop's 137.5%") << 1.375 << -1 << 125;
        QTest::newRow("no larger than the largest") << 3.0 << 1 << 300;
        QTest::newRow("no smaller than the smallest") << 0.75 << -1 << 75;
    }
    void stepsByHand() {
        QFETCH(qreal, shown);
        QFETCH(int, direction);
        QFETCH(int, step);
        QCOMPARE(nextSizeStep(shown, direction), step);
    }

    // Scaled up and back, every control is where a window made at that size puts it.
    void everyControlComesBackToItsPlace() {
        // The same steps, with a round of sizes in between: the pages of the header and the e-book
        // task moved into place, the list widened and back.
        const auto walk = [](Window& w, const std::function<void()>& between) {
            w.press(SkinView);
            w.release(SkinView);
            between();
            w.press(SkinConvert);
            w.release(SkinConvert);
            w->sourceList().toggleWidth();
            w->sourceList().toggleWidth();
        };
        Window fresh;
        walk(fresh, [] {});
        Window w;
        walk(w, [&] { w->setSizeChoice(225); });
        w->setSizeChoice(100);
        QCOMPARE(layoutOf(*w.window), layoutOf(*fresh.window));
    }

    void keysChooseTheSizeAndTheSettingsKeepIt() {
        Window w;
        showActive(*w.window);
        QTest::keyClick(w.window.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(w->sizeChoice(), 125);
        QCOMPARE(w->size(), QSize(639, 385));
        QCOMPARE(get(*w, "Main")->geometry(), QRect(75, 56, 513, 250));
        QTest::keyClick(w.window.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(w->sizeChoice(), 150);
        QTest::keyClick(w.window.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(w->sizeChoice(), 125);
        SaveINI(*w);
        QCOMPARE(Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey).readDword("Window_Size").value, 125u);

        Window next;
        QCOMPARE(next->size(), QSize(511, 308));
        LoadINI(*next);
        QCOMPARE(next->size(), QSize(639, 385));
        showActive(*next.window);
        QTest::keyClick(next.window.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(next->sizeChoice(), 0);
        QCOMPARE(next->size(), QSize(511, 308));
    }

    // At twice the size, the skin's pictures are painted for it, its outline is twice as large, and a
    // click lands on the object drawn under the mouse.
    void theSkinAtTwiceTheSize() {
        Window w;
        w->setSizeChoice(200);
        showActive(*w.window);
        QCOMPARE(w->skin().size(), QSize(1000, 600));
        QCOMPARE(w->mask().boundingRect().size(), QSize(1000, 600));
        const QRect file = scaledRect(findSkinObject(SkinFile)->place, 2.0);
        QTest::mouseClick(&w->skin(), Qt::LeftButton, {}, file.center());
        QCOMPARE(w->activeTask(), TaskId::Merge);
        QTest::mouseMove(&w->skin(), scaledRect(findSkinObject(SkinClose)->place, 2.0).center());
        QCOMPARE(w->skin().hint(), QStringLiteral("Close|Exit Folidex"));
        // Outside every object: nothing is pressed.
        QTest::mouseClick(&w->skin(), Qt::LeftButton, {}, file.bottomRight() + QPoint(4, 20));
        QCOMPARE(w->activeTask(), TaskId::Merge);
    }
};

FOLIDEX_GUI_TEST(WindowScaleTest);
#include "WindowScaleTest.moc"
