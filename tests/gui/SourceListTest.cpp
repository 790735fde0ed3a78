// The source list: what AddF accepts and how it names and marks entries, delete, clear, sort,
// drops, the width toggle and the file filters of each page.
#include "app/SourceList.h"

#include "GuiTest.h"
#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/Settings.h"
#include "app/SkinObject.h"
#include "app/tasks/HeaderTask.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <fstream>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {
const QString sep = QDir::separator();
}

class SourceListTest : public QObject {
    Q_OBJECT
private slots:
    void icons_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::newRow("directory") << "/books/*.*" << 0;
        QTest::newRow("pdb in capitals") << "/a.PDB" << 1;
        QTest::newRow("prc") << "/a.prc" << 1;
        QTest::newRow("txt") << "/a.txt" << 2;
        QTest::newRow("text") << "/a.text" << 2;
        QTest::newRow("Html") << "/a.Html" << 3;
        QTest::newRow("htm") << "/a.htm" << 3;
        QTest::newRow("doc") << "/a.doc" << 4;
        QTest::newRow("RTF") << "/a.RTF" << 4;
        QTest::newRow("docx") << "/a.docx" << 4;
        QTest::newRow("ODT") << "/a.ODT" << 4;
        QTest::newRow("wpd") << "/a.wpd" << 4;
        QTest::newRow("epub") << "/a.Epub" << 6;
        QTest::newRow("jpeg") << "/a.jpeg" << 5;
        QTest::newRow("no extension") << "/README" << 5;
        QTest::newRow("dot only in the folder") << "/my.books/README" << 5;
    }

    void icons() {
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QCOMPARE(SourceList::iconFor(caption), icon);
    }

    void addF() {
        QTemporaryDir dir;
        const QString a = writeFile(dir, "a.PDB", "x");
        const QString upper = writeFile(dir, "X.TXT", "x");
        const QString lower = writeFile(dir, "x.txt", "x");
        QDir(dir.path()).mkdir("Books");
        const QString books = dir.filePath("Books");
        Window w;
        SourceList& list = w->sourceList();
        list.AddF(books);
        list.AddF(books + sep);
        list.AddF(a + QStringLiteral(" \t"));
        list.AddF(QStringLiteral("\t ") + a);
        list.AddF(dir.filePath("missing.txt"));
        list.AddF(QString());
        list.AddF(upper);
        list.AddF(lower);
        QCOMPARE(list.captions(), QStringList({books + sep + "*.*", a, upper, lower}));
        QCOMPARE(list.iconNumber(0), 0);
        QCOMPARE(list.iconNumber(1), 1);
        QCOMPARE(list.FindF(a), 1);
        QCOMPARE(list.FindF(a.toLower()), -1);
        QVERIFY(w.prompter->shown.empty());
    }

    // A name that is not UTF-8 (Latin-1 on disk) is found, listed and handed on as its bytes.
    void addFKeepsNameBytes() {
        QTemporaryDir dir;
        const std::string latin = QFile::encodeName(dir.path()).toStdString() + "/Na\xEFve.txt";
        { std::ofstream(latin) << "x"; }
        Window w;
        SourceList& list = w->sourceList();
        list.AddF(fromNativePath(latin));
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.nativeEntries(), std::vector<std::string>{latin});
    }

    void deleteSelected_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("yes") << true << QStringList({"c.txt"});
        QTest::newRow("no") << false << QStringList({"a.txt", "b.txt", "c.txt"});
    }

    void deleteSelected() {
        QFETCH(bool, answer);
        QFETCH(QStringList, left);
        QTemporaryDir dir;
        Window w;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            w->sourceList().AddF(writeFile(dir, name, "x"));
        }
        w->sourceList().FList->item(0)->setSelected(true);
        w->sourceList().FList->item(1)->setSelected(true);
        w.prompter->answers = {answer};
        w->sourceList().deleteSelected();
        QStringList names;
        for (const QString& caption : w->sourceList().captions()) {
            names << QFileInfo(caption).fileName();
        }
        QCOMPARE(names, left);
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].text, QStringLiteral("Delete selected file(s) from list,\nAre you sure?"));
        QCOMPARE(w.prompter->shown[0].caption, QStringLiteral("Delete"));
        QCOMPARE(w.prompter->shown[0].kind, PromptKind::Question);
    }

    void deleteAsksEvenWithoutSelection() {
        QTemporaryDir dir;
        Window w;
        w->sourceList().AddF(writeFile(dir, "a.txt", "x"));
        w.prompter->answers = {true};
        w->sourceList().deleteSelected();
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w->sourceList().count(), 1);
    }

    void emptyListAsksNothing() {
        Window w;
        w->sourceList().deleteSelected();
        w->sourceList().clearAll();
        QVERIFY(w.prompter->shown.empty());
    }

    void clear_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("yes") << true << 0;
        QTest::newRow("no") << false << 1;
    }

    void clear() {
        QFETCH(bool, answer);
        QFETCH(int, left);
        QTemporaryDir dir;
        Window w;
        w.press(SkinView);
        w->task<HeaderTask>().setEnabled(true);
        get<QLineEdit>(*w, "NewTitle")->setText("shown");
        w->sourceList().AddF(writeFile(dir, "a.txt", "x"));
        w.prompter->answers = {answer};
        w->sourceList().clearAll();
        QCOMPARE(w->sourceList().count(), left);
        // The question fits every page: nothing was retrieved here.
        QCOMPARE(w.prompter->shown[0].text, QStringLiteral("Clear the files list?"));
        QCOMPARE(w.prompter->shown[0].caption, QStringLiteral("Clear"));
        QCOMPARE(w.prompter->shown[0].kind, PromptKind::Question);
        // Whatever the answer, the header page is cleared.
        QVERIFY(get<QLineEdit>(*w, "NewTitle")->text().isEmpty());
        QVERIFY(!w->task<HeaderTask>().isEnabled());
    }

    void sort() {
        QTemporaryDir dir;
        Window w;
        for (const char* name : {"b.txt", "A.txt", "a.txt"}) {
            w->sourceList().AddF(writeFile(dir, name, "x"));
        }
        w->sourceList().sortEntries();
        QCOMPARE(QFileInfo(w->sourceList().caption(2)).fileName(), QStringLiteral("b.txt"));
        w->sourceList().AddF(writeFile(dir, "0.txt", "x"));
        QCOMPARE(QFileInfo(w->sourceList().caption(3)).fileName(), QStringLiteral("0.txt"));
    }

    void dropAddsInOrder() {
        QTemporaryDir dir;
        const QString b = writeFile(dir, "b.txt", "x");
        const QString a = writeFile(dir, "a.txt", "x");
        Window w;
        w->sourceList().addDropped({b, dir.filePath("gone.txt"), a});
        QCOMPARE(w->sourceList().captions(), QStringList({b, a}));
    }

    // The list shows names, so that they are not cut away behind their folders; the full path is the
    // entry's tooltip and description.
    void showsNamesWithTheirPaths() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("deep/folder/Books");
        const QString file = writeFile(dir, "deep/folder/A long story name.txt", "x");
        Window w;
        w->sourceList().AddF(file);
        w->sourceList().AddF(dir.filePath("deep/folder/Books"));
        const QListWidget* list = w->sourceList().FList;
        QCOMPARE(list->item(0)->text(), QStringLiteral("A long story name.txt"));
        QCOMPARE(list->item(0)->toolTip(), file);
        QCOMPARE(list->item(0)->data(Qt::AccessibleDescriptionRole).toString(), file);
        QCOMPARE(list->item(1)->text(), QStringLiteral("Books") + sep);
        QCOMPARE(w->sourceList().caption(1), dir.filePath("deep/folder/Books") + sep + "*.*");
    }

    // Files dropped anywhere on the window, not only on the list, go to the list.
    void dropsAnywhereOnTheWindow() {
        QTemporaryDir dir;
        const QString a = writeFile(dir, "a.txt", "x");
        Window w;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(a), QUrl("https://example.org/b.txt")});
        const QPoint onTheSkin = findSkinObject(SkinHelp)->place.center();
        QDragEnterEvent enter(onTheSkin, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(onTheSkin), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.window.get(), &drop);
        QCOMPARE(w->sourceList().captions(), QStringList({a}));
    }

    // Each task's dialogs start in the folder last used for it, kept in the settings.
    void dialogsStartInTheTasksLastFolder() {
        QTemporaryDir dir;
        const QByteArray registry = qgetenv("FOLIDEX_REGISTRY");
        qputenv("FOLIDEX_REGISTRY", QFile::encodeName(dir.filePath("registry.reg")));
        {
            Window w;
            w.press(SkinExtract);
            emit w->sourceList().folderUsed("/srv/books");
            w.press(SkinConvert);
            QCOMPARE(w->sourceList().startFolder(), QString());
            emit w->sourceList().folderUsed("/home/me/texts");
            // The storage pages, which the file-transfer chooser leads to.
            w.press(SkinBinary);
            w->BNextClick();
            QCOMPARE(w->shownTask()->id(), TaskId::Store);
            emit w->sourceList().folderUsed("/home/me/stored");
            SaveINI(*w.window);
        }
        Window again;
        LoadINI(*again.window);
        again.press(SkinExtract);
        QCOMPARE(again->sourceList().startFolder(), QStringLiteral("/srv/books"));
        again.press(SkinConvert);
        QCOMPARE(again->sourceList().startFolder(), QStringLiteral("/home/me/texts"));
        again.press(SkinBinary);
        again->BNextClick();
        QCOMPARE(again->sourceList().startFolder(), QStringLiteral("/home/me/stored"));
        qputenv("FOLIDEX_REGISTRY", registry);
    }

    void widthToggle() {
        Window w;
        QCOMPARE(w->sourceList().JDF1->geometry(), QRect(0, 0, 130, 181));
        w->sourceList().SpeedButton8->click();
        QCOMPARE(w->sourceList().JDF1->geometry(), QRect(0, 0, 410, 181));
        w->sourceList().SpeedButton8->click();
        QCOMPARE(w->sourceList().JDF1->width(), 130);
    }

    // Every dialog offers all it takes first; storage takes any file.
    void filters_data() {
        QTest::addColumn<int>("task");
        QTest::addColumn<QStringList>("offered");
        const QStringList palm = {"All supported files", "Palm Data Files(*.pdb;*.prc)", "All Files"};
        QTest::newRow("before any page") << 0
                                         << QStringList({"All supported files", "Text Files(*.txt;*.htm;*.html)",
                                                         "Archive Files(*.zip;*.rar;*.CAB)", "All Files"});
        QTest::newRow("e-book") << 1
                                << QStringList({"All supported files", "Text Files(*.txt;*.htm;*.html)",
                                                "EPUB Books(*.epub)", "Handheld Books(*.pdb;*.prc;*.mobi)",
                                                "RTF Files(*.rtf)", "MS Word Files(*.doc;*.docx)",
                                                "OpenDocument Text Files(*.odt)", "WordPerfect Files(*.wpd)",
                                                "All Files"});
        QTest::newRow("retrieval") << 2 << palm;
        QTest::newRow("chooser") << 3 << QStringList({"All Files"});
        QTest::newRow("header") << 4 << palm;
        QTest::newRow("merge") << 5 << palm;
        QTest::newRow("storage") << 33 << QStringList({"All Files", "Archive Files(*.zip;*.rar;*.CAB;*.exe)"});
        QTest::newRow("binary retrieval") << 34 << palm;
    }

    void filters() {
        QFETCH(int, task);
        QFETCH(QStringList, offered);
        Window w;
        if (task >= 1 && task <= 5) {
            w.press(task);
        } else if (task > 30) {
            w.press(3);
            if (task == 34) {
                w->findChild<QRadioButton*>("p30r2")->setChecked(true);
            }
            w->BNextClick();
        }
        QCOMPARE(filterDescriptions(w->sourceList().fileFilter()), offered);
    }

    void nameFilters() {
        // Each pattern matches its name in capitals too: a dialog may tell letter case apart.
        QCOMPARE(qtNameFilters(SetOFile(false, false, true)),
                 QStringList({"All supported files (*.pdb *.PDB *.prc *.PRC)",
                              "Palm Data Files(*.pdb;*.prc) (*.pdb *.PDB *.prc *.PRC)", "All Files (*)"}));
        QCOMPARE(SetOFile(false, true, true),
                 QStringLiteral("All supported files|*.pdb;*.prc;*.zip;*.rar;*.cab;*.exe|"
                                "Palm Data Files(*.pdb;*.prc)|*.pdb;*.prc|Archive Files(*.zip;*.rar;*.CAB;*.exe)|"
                                "*.zip;*.rar;*.cab;*.exe|All Files|*.*"));
    }
};

FOLIDEX_GUI_TEST(SourceListTest);
#include "SourceListTest.moc"
