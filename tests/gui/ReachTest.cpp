// Every control in reach: on every page each control's centre takes the mouse (no label or panel
// lies over it, nothing clips it), Tab reaches every enabled control, and the skin objects and the
// list have their keys.
#include "GuiTest.h"
#include "app/DateDialog.h"
#include "app/Guide.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "app/UpDown.h"
#include "app/WindowScale.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/HeaderTask.h"
#include "app/tasks/MergeTask.h"
#include "app/tasks/RetrieveTask.h"
#include "app/tasks/TransferChooser.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

QString nameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The labels with words that a scope shows.
QList<QLabel*> textsOf(QWidget* scope) {
    QList<QLabel*> texts;
    for (QLabel* label : scope->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().trimmed().isEmpty()) {
            texts << label;
        }
    }
    return texts;
}

// What Tab must reach for a control: an up-down's arrows are worked through the up-down itself.
QWidget* focusTarget(QWidget* control) {
    if (auto* upDown = qobject_cast<UpDown*>(control->parentWidget())) {
        return upDown;
    }
    return control;
}

} // namespace

class ReachTest : public QObject {
    Q_OBJECT
private slots:
    // Under every desktop font: a label made or measured in the desktop's font instead of the window's
    // own face would grow over the controls beside it.
    void everyControlTakesTheClickAtItsCentre_data() { desktopFontRows(); }
    void everyControlTakesTheClickAtItsCentre() {
        QFETCH(QString, family);
        QFETCH(qreal, points);
        if (!fontInstalled(family)) {
            QSKIP("the family is not installed");
        }
        const DesktopFont desktop(points, family);
        Window w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        QStringList faults;
        int checked = 0;
        forEachPage(w, [&](const QString& state, QWidget* scope) {
            const QList<QLabel*> texts = textsOf(scope);
            for (QLabel* text : texts) {
                if (!text->parentWidget()->rect().contains(text->geometry())) {
                    faults << QStringLiteral("%1: %2 reaches out of %3")
                                  .arg(state, nameOf(text), nameOf(text->parentWidget()));
                }
            }
            for (QWidget* control : inputControls(scope)) {
                // No text lies over any part of it, above it or below: a label without a background
                // hides nothing from visibleRegion, but its words and the control's are drawn over
                // each other.
                const QRect place(control->mapTo(w.window.get(), QPoint()), control->size());
                for (QLabel* text : texts) {
                    if (!text->isAncestorOf(control) &&
                        QRect(text->mapTo(w.window.get(), QPoint()), text->size()).intersects(place)) {
                        faults << QStringLiteral("%1: %2 lies over %3").arg(state, nameOf(text), nameOf(control));
                    }
                }
                if (control->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                    continue; // a skin object's key: the skin under it takes the mouse
                }
                ++checked;
                const QPoint centre = control->mapTo(w.window.get(), control->rect().center());
                QWidget* hit = w->childAt(centre);
                if (hit != control && !control->isAncestorOf(hit)) {
                    faults << QStringLiteral("%1: %2 is covered by %3")
                                  .arg(state, nameOf(control), hit ? nameOf(hit) : QStringLiteral("nothing"));
                }
                // Nothing lies over any part of it and no parent clips it.
                if (control->visibleRegion() != QRegion(control->rect())) {
                    faults << QStringLiteral("%1: %2 is partly hidden").arg(state, nameOf(control));
                }
            }
        });
        // The skin's objects, where the scale puts them: nothing of the window lies over them.
        for (const SkinObject& object : skinObjects()) {
            const QPoint centre = scaledRect(object.place, scaleOf(w.window.get())).center();
            if (object.kind != SkinKind::Progress && w->childAt(centre) != &w->skin()) {
                faults << QStringLiteral("skin object %1 is covered").arg(object.id);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QVERIFY(checked > 150);
    }

    void dateDialogControlsTakeTheClick() {
        DateDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QWidget*> controls = inputControls(&dialog);
        QVERIFY(controls.size() >= 9);
        for (QWidget* control : controls) {
            QWidget* hit = dialog.childAt(control->mapTo(&dialog, control->rect().center()));
            QVERIFY2(hit == control || control->isAncestorOf(hit), qPrintable(nameOf(control)));
        }
    }

    // The case through the real event path: a click on the centre of the folder field gives
    // it the keyboard, and what is typed lands there.
    void folderFieldTakesClickAndKeys() {
        Window w;
        showActive(*w.window);
        w.press(SkinConvert);
        w->BNextClick();
        QCOMPARE(w->task(TaskId::Ebook).pages()->currentIndex(), 2);
        const QPoint l3 =
            get<QRadioButton>(*w, "L3")->mapTo(w.window.get(), QPoint(8, get<QRadioButton>(*w, "L3")->height() / 2));
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, l3);
        QVERIFY(get<QRadioButton>(*w, "L3")->isChecked());
        QLineEdit* folder = get<QLineEdit>(*w, "Folder1");
        QVERIFY(folder->isEnabled());
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                          folder->mapTo(w.window.get(), folder->rect().center()));
        QTRY_VERIFY(folder->hasFocus());
        folder->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "/srv/books/");
        QCOMPARE(folder->text(), QStringLiteral("/srv/books/"));
    }

    // From the list, Tab walks the list's buttons, the page and the navigation buttons, and reaches
    // every enabled control of every page (a radio group through its selected button, whose arrow
    // keys move the choice).
    void tabReachesEveryEnabledControl() {
        Window w;
        showActive(*w.window);
        QStringList faults;
        forEachPage(w, [&](const QString& state, QWidget* scope) {
            w->task<HeaderTask>().setEnabled(
                true); // the header page waits for a database; its fields are reachable then
            QWidget* start = scope == w.window.get() ? static_cast<QWidget*>(w->sourceList().FList) : scope;
            QList<QWidget*> order;
            QWidget* first = nullptr;
            if (scope != w.window.get()) {
                get<QToolButton>(*w, "AttributesToggle")->setFocus(Qt::TabFocusReason);
                first = get<QToolButton>(*w, "AttributesToggle");
            } else {
                start->setFocus(Qt::TabFocusReason);
                first = start;
            }
            QCOMPARE(QApplication::focusWidget(), first);
            for (int i = 0; i < 200; ++i) {
                order << QApplication::focusWidget();
                // In the editor Tab types a tab; Ctrl+Tab leaves it.
                const bool editor = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()) != nullptr;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                                editor ? Qt::ControlModifier : Qt::NoModifier);
                if (QApplication::focusWidget() == first) {
                    break;
                }
            }
            const QSet<QWidget*> reached(order.begin(), order.end());
            for (QWidget* control : inputControls(scope)) {
                QWidget* target = focusTarget(control);
                if (!target->isEnabled() || reached.contains(target)) {
                    continue;
                }
                auto* radio = qobject_cast<QRadioButton*>(target);
                if (radio != nullptr && radio->autoExclusive()) {
                    const auto siblings =
                        radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
                    if (std::any_of(siblings.begin(), siblings.end(),
                                    [&](QRadioButton* r) { return reached.contains(r); })) {
                        continue;
                    }
                }
                faults << QStringLiteral("%1: Tab never reaches %2").arg(state, nameOf(target));
            }
            const bool navigation =
                !get<QPushButton>(*w, "BNext")->isHidden() &&
                (get<QPushButton>(*w, "BPrevious")->isEnabled() || get<QPushButton>(*w, "BNext")->isEnabled() ||
                 get<QPushButton>(*w, "BConvert")->isEnabled());
            if (scope == w.window.get() && navigation) {
                // The list and its buttons come first, then the page and the navigation buttons, then
                // the skin's other buttons, and the task buttons last, before the list again.
                QCOMPARE(order.value(1), static_cast<QWidget*>(w->sourceList().SpeedButton8));
                QStringList tail;
                for (qsizetype i = std::max<qsizetype>(0, order.size() - 13); i < order.size(); ++i) {
                    tail << nameOf(order[i]);
                }
                const QStringList skinOrder = {"SkinKey7",  "SkinKey8",  "SkinKey9",  "SkinKey10",
                                               "SkinKey11", "SkinKey12", "SkinKey14", "SkinKey1",
                                               "SkinKey2",  "SkinKey3",  "SkinKey4",  "SkinKey5"};
                if (tail.mid(1) != skinOrder || !QStringList({"BPrevious", "BNext", "BConvert"}).contains(tail[0])) {
                    faults << QStringLiteral("%1: Tab ends with %2").arg(state, tail.join(' '));
                }
            }
            w->task<HeaderTask>().setEnabled(false);
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void upDownTakesArrowKeys() {
        Window w;
        showActive(*w.window);
        w.press(SkinConvert);
        w->task(TaskId::Ebook).pages()->setCurrentIndex(5);
        get<UpDown>(*w, "UD1")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(get<UpDown>(*w, "UD1"), Qt::Key_Up);
        QTest::keyClick(get<UpDown>(*w, "UD1"), Qt::Key_Up);
        QTest::keyClick(get<UpDown>(*w, "UD1"), Qt::Key_Down);
        QCOMPARE(get<QLabel>(*w, "LF31")->text(), QStringLiteral("2"));
    }

    // Keys of the skin objects act as a left click on them.
    void skinObjectKeys() {
        Window w;
        showActive(*w.window);
        const struct {
            Qt::Key key;
            int task;
            QWidget* group;
        } tasks[] = {{Qt::Key_1, 1, w->task(TaskId::Ebook).pages()},
                     {Qt::Key_2, 2, w->task(TaskId::Retrieve).pages()},
                     {Qt::Key_3, 30, w->task(TaskId::Transfer).pages()},
                     {Qt::Key_4, 30, w->task(TaskId::Header).pages()},
                     {Qt::Key_5, 5, w->task(TaskId::Merge).pages()}};
        for (const auto& task : tasks) {
            QTest::keyClick(w.window.get(), task.key, Qt::ControlModifier);
            QCOMPARE(int(w->activeTask()), task.task);
            QVERIFY(!task.group->isHidden());
            QVERIFY(w->skin().isPressed(task.key - Qt::Key_0));
        }
        QTest::keyClick(w.window.get(), Qt::Key_F1);
        QVERIFY(GuideViewer::of(w.window.get()) != nullptr);

        bool aboutShown = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                aboutShown = modal->objectName() == QLatin1String("Form3");
                modal->close();
            }
        });
        QTest::keyClick(w.window.get(), Qt::Key_F1, Qt::ControlModifier);
        QVERIFY(aboutShown);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));

        QTest::keyClick(w.window.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(w->skin().switchOn());
        QTest::keyClick(w.window.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(!w->skin().switchOn());

        // While a task runs the task keys do nothing, as the cover keeps the mouse out.
        w->SetEnable(false);
        QTest::keyClick(w.window.get(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(int(w->activeTask()), 5);
        w->SetEnable(true);

        QTest::keyClick(w.window.get(), Qt::Key_M, Qt::ControlModifier);
        QTRY_VERIFY(w->isMinimized());
    }

    void listKeys() {
        QTemporaryDir dir;
        Window w;
        showActive(*w.window);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            w->sourceList().AddF(writeFile(dir, name, "x"));
        }
        QListWidget* list = w->sourceList().FList;
        list->setFocus();
        list->item(1)->setSelected(true);
        w.prompter->answers = {false, true};
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(w->sourceList().count(), 3);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(w->sourceList().captions(), QStringList({dir.filePath("a.txt"), dir.filePath("c.txt")}));
        QCOMPARE(w.prompter->shown.size(), std::size_t(2));
        QCOMPARE(w.prompter->shown[1].id, int(MsgDeleteSelected));
        // The list's buttons work by Space once Tab has reached them.
        w->sourceList().BtnSort->setFocus(Qt::TabFocusReason);
        w->sourceList().FList->insertItem(0, w->sourceList().FList->takeItem(1));
        QTest::keyClick(w->sourceList().BtnSort, Qt::Key_Space);
        QCOMPARE(w->sourceList().caption(0), dir.filePath("a.txt"));
    }
};

FOLIDEX_GUI_TEST(ReachTest);
#include "ReachTest.moc"
