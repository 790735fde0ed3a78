// The window as a screen reader and a keyboard user meet it: the accessibility tree of every page has
// a name for every control (its caption or hint) and a description beside it; the focus shows as a
// ring that stands out from the control; highlighted entries of lists and drop-down lists are
// readable.
#include "GuiTest.h"
#include "app/Guide.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "app/tasks/EbookTask.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <map>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

bool isControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// Every control of the tree under an accessible that a user can reach (not invisible), with a note
// for each that has no name or no description.
void walk(QAccessibleInterface* node, const QString& state, QStringList& faults, int& controls, int depth = 0) {
    if (node == nullptr || depth > 40 || node->state().invisible) {
        return;
    }
    if (isControl(node->role())) {
        ++controls;
        const QObject* object = node->object();
        const QString what = QStringLiteral("%1: %2 %3")
                                 .arg(state, object ? object->metaObject()->className() : "?",
                                      object ? object->objectName() : QString());
        if (node->text(QAccessible::Name).trimmed().isEmpty()) {
            faults << what + QStringLiteral(" has no accessible name");
        } else if (node->text(QAccessible::Description).trimmed().isEmpty() &&
                   node->role() != QAccessible::RadioButton && node->role() != QAccessible::CheckBox) {
            // A check box or radio button says what it is by its caption alone.
            faults << what + QStringLiteral(" has no description");
        }
    }
    // The entries of a list are its data, not its controls.
    if (node->role() == QAccessible::List || node->role() == QAccessible::Tree) {
        return;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        walk(node->child(i), state, faults, controls, depth + 1);
    }
}

// How many pixels of a control change when it takes the focus with a contrast of 3:1 or more between
// before and after (what a focus indicator needs).
int ringPixels(QWidget* control) {
    control->window()->setFocus();
    QApplication::processEvents();
    const QImage before = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage after = control->grab().toImage();
    int changed = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            if (contrast(before.pixelColor(x, y), after.pixelColor(x, y)) >= 3.0) {
                ++changed;
            }
        }
    }
    return changed;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    // Read from the window's accessibility tree on every page: no control without a name.
    void everyControlIsNamed() {
        Window w;
        showActive(*w.window);
        QStringList faults;
        int controls = 0;
        forEachPage(w, [&](const QString& state, QWidget* scope) {
            w->task(TaskId::Header).pages()->setEnabled(true); // its fields as they are with a database
            walk(QAccessible::queryAccessibleInterface(scope), state, faults, controls);
        });
        faults.removeDuplicates();
        for (const QString& fault : faults) {
            qWarning("%s", qPrintable(fault));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QVERIFY(controls > 300);
    }

    // The skin's buttons are in the tree with the names and hints of their objects, and the task
    // buttons and Always on top take the focus by Tab.
    void skinObjectsAreNamedButtons() {
        Window w;
        const QWidget* top = get(*w, "SkinKey11");
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(top));
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Always on top"));
        QCOMPARE(node->text(QAccessible::Description), QStringLiteral("Make Folidex always on top"));
        QCOMPARE(node->role(), QAccessible::CheckBox);
        // A task button is not taken for Convert, the button that runs the task.
        node = QAccessible::queryAccessibleInterface(get(*w, "SkinKey1"));
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Convert task"));
        QCOMPARE(node->text(QAccessible::Description), QStringLiteral("Make e-Book from TXT/HTML/DOC files"));
        for (const char* name : {"SkinKey1", "SkinKey5", "SkinKey11"}) {
            QVERIFY(get(*w, name)->focusPolicy() & Qt::TabFocus);
        }
        // Space on a task button's key acts as its click.
        showActive(*w.window);
        get(*w, "SkinKey2")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(get(*w, "SkinKey2"), Qt::Key_Space);
        QCOMPARE(w->activeTask(), TaskId::Retrieve);
        QTest::keyClick(get(*w, "SkinKey11"), Qt::Key_Space);
        QVERIFY(w->skin().switchOn());
        QVERIFY(get<QAbstractButton>(*w, "SkinKey11")->isChecked());
    }

    // Each kind of control shows the focus with a ring of enough contrast around it, at the desktop's
    // smallest and largest font sizes.
    void theFocusShows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("points");
        for (const qreal points : {9.0, 20.0}) {
            for (const char* name : {"SkinKey1", "SkinKey11", "BtnAddFile", "FList", "L3", "O1", "Folder1", "BNext"}) {
                QTest::addRow("%s at %g pt", name, points) << name << points;
            }
        }
    }

    void theFocusShows() {
        QFETCH(QString, name);
        QFETCH(qreal, points);
        const DesktopFont desktop(points);
        Window w;
        showActive(*w.window);
        w.press(SkinConvert);
        get<QRadioButton>(*w, "L3")->click();
        w->BNextClick();
        QWidget* control = get(*w, qPrintable(name));
        const int perimeter = control->width() + control->height();
        const int changed = ringPixels(control);
        QVERIFY2(changed >= perimeter,
                 qPrintable(QStringLiteral("%1 pixels changed, %2 wanted").arg(changed).arg(perimeter)));
    }

    // After Always on top the window keeps the keyboard, the focus is where it was, and Tab moves it on.
    void theFocusStaysAfterAlwaysOnTop() {
        Window w;
        showActive(*w.window);
        QListWidget* list = w->sourceList().FList;
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.window.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(w->skin().switchOn());
        QTRY_VERIFY(w->isActiveWindow());
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next != nullptr && next != list && next->window() == w.window.get());
        QVERIFY(next->hasFocus());
    }

    // After a run and its results the focus is on Convert again, where Enter started it; not on the
    // skin's Help, where the busy state had moved it.
    void theFocusComesBackAfterARun() {
        Window w;
        showActive(*w.window);
        QTemporaryDir dir;
        w->sourceList().AddF(writeFile(dir, "story.txt", "Once upon a time."));
        w.press(SkinConvert);
        w->BNextClick();
        get<QRadioButton>(*w, "L3")->click();
        get<QLineEdit>(*w, "Folder1")->setText(dir.path());
        auto* convert = get<QPushButton>(*w, "BConvert");
        convert->setFocus(Qt::TabFocusReason);
        QTest::keyClick(convert, Qt::Key_Return);
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QVERIFY(QFile::exists(dir.filePath("story_txt.PDB")));
        QVERIFY(convert->hasFocus());
    }

    // Space and Enter press the control that has the focus, and nothing else happens.
    void spaceAndEnterActOnTheFocusedControlOnly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("page");
        QTest::newRow("Enter on Previous") << "BPrevious" << int(Qt::Key_Return) << 0;
        QTest::newRow("Space on Previous") << "BPrevious" << int(Qt::Key_Space) << 0;
        QTest::newRow("Enter on a radio button") << "L3" << int(Qt::Key_Enter) << 2;
        QTest::newRow("Enter on the browse button") << "BtnB1" << int(Qt::Key_Return) << 2;
        QTest::newRow("Enter on the editor's title") << "Folder1" << int(Qt::Key_Return) << 2;
    }
    void spaceAndEnterActOnTheFocusedControlOnly() {
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(int, page);
        Window w;
        showActive(*w.window);
        w.press(SkinConvert);
        w->BNextClick();
        get<QRadioButton>(*w, "L3")->setChecked(false);
        get<QRadioButton>(*w, "L2")->setChecked(true);
        QWidget* control = get(*w, qPrintable(name));
        bool browsed = false;
        if (auto* browse = qobject_cast<QAbstractButton*>(control); browse != nullptr && name == "BtnB1") {
            get<QRadioButton>(*w, "L3")->click(); // the browse button is enabled with its folder
            QObject::disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
            connect(browse, &QAbstractButton::clicked, [&browsed] { browsed = true; });
            QVERIFY(browse->isEnabled());
        }
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key(key));
        QCOMPARE(w->task(TaskId::Ebook).pages()->currentIndex(), page);
        QVERIFY(w.prompter->shown.empty());
        QCOMPARE(get<QRadioButton>(*w, "L3")->isChecked(), name == "L3" || name == "BtnB1");
        QCOMPARE(browsed, name == "BtnB1");
        QVERIFY(GuideViewer::of(w.window.get()) == nullptr);
    }

    // A highlighted entry reads as well as the rest: in the file list, and in the drop-down lists.
    void highlightsAreReadable() {
        Window w;
        showActive(*w.window);
        QTemporaryDir dir;
        w->sourceList().AddF(writeFile(dir, "story.txt", "x"));
        QListWidget* list = w->sourceList().FList;
        list->item(0)->setSelected(true);
        const double listRatio = textContrast(list->viewport()->grab(list->visualItemRect(list->item(0))).toImage());
        QVERIFY2(listRatio >= 4.5, qPrintable(QStringLiteral("list: %1:1").arg(listRatio)));

        w.press(SkinConvert);
        w->task(TaskId::Ebook).pages()->setCurrentIndex(6);
        auto* combo = get<QComboBox>(*w, "SrcEnc");
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QTRY_VERIFY(view->isVisible());
        view->setCurrentIndex(view->model()->index(1, 0));
        QApplication::processEvents();
        const QRect item = view->visualRect(view->currentIndex());
        const double comboRatio = textContrast(view->viewport()->grab(item).toImage());
        combo->hidePopup();
        QVERIFY2(comboRatio >= 4.5, qPrintable(QStringLiteral("drop-down list: %1:1").arg(comboRatio)));
    }
};

FOLIDEX_GUI_TEST(AccessibilityTest);
#include "AccessibilityTest.moc"
