// The quick-convert editor: word wrap, paste-over with its question, open and save (CR LF), drops,
// undo and redo, automatic indent.
#include "app/QuickEdit.h"

#include "GuiTest.h"
#include "app/AnsiText.h"
#include "app/QuickEditPage.h"
#include "app/tasks/EbookTask.h"
#include "ebook/SourceKind.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

class QuickEditTest : public QObject {
    Q_OBJECT
private slots:
    void start() {
        Window w;
        QuickEditPage& page = w->task<EbookTask>().editor();
        QCOMPARE(page.MEditTitle->text(), QStringLiteral("Untitled"));
        QCOMPARE(page.MEditTitle->maxLength(), 31);
        QCOMPARE(page.MEdit->geometry(), QRect(4, 44, 271, 132));
        QCOMPARE(page.MB9->geometry(), QRect(173, 24, 20, 17));
        QCOMPARE(page.MEdit->font(), page.MEditTitle->font());
        QVERIFY(!page.MEdit->wordWrap());
        QCOMPARE(page.MEdit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(page.MEdit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void wordWrapToggle() {
        Window w;
        QuickEditPage& page = w->task<EbookTask>().editor();
        page.MB1->click();
        QVERIFY(page.MB1->isChecked());
        QVERIFY(page.MEdit->wordWrap());
        QCOMPARE(page.MEdit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        page.MB1->click();
        QVERIFY(!page.MEdit->wordWrap());
        QCOMPARE(page.MEdit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void pasteOver_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("result");
        QTest::newRow("no keeps the text") << false << "new"
                                           << "old text";
        QTest::newRow("yes replaces") << true << "new\ntext"
                                      << "new\ntext";
        QTest::newRow("yes with an empty clipboard") << true << ""
                                                     << "";
    }

    void pasteOver() {
        QFETCH(bool, answer);
        QFETCH(QString, clipboard);
        QFETCH(QString, result);
        Window w;
        QuickEditPage& page = w->task<EbookTask>().editor();
        page.MEdit->setPlainText("old text");
        QApplication::clipboard()->setText(clipboard);
        w.prompter->answers = {answer};
        page.MB8->click();
        QCOMPARE(page.MEdit->toPlainText(), result);
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].text,
                 QStringLiteral("Clear current content and paste from clipboard, are you sure?"));
        QCOMPARE(w.prompter->shown[0].caption, QStringLiteral("Confirmation"));
        QCOMPARE(w.prompter->shown[0].kind, PromptKind::Question);
    }

    void cutCopyPasteUndoRedo() {
        Window w;
        QuickEditPage& page = w->task<EbookTask>().editor();
        page.MEdit->setPlainText("abc");
        page.MEdit->selectAll();
        page.MB3->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
        page.mb2->click();
        QCOMPARE(page.MEdit->toPlainText(), QString());
        page.MB4->click();
        QCOMPARE(page.MEdit->toPlainText(), QStringLiteral("abc"));
        page.MB5->click();
        QCOMPARE(page.MEdit->toPlainText(), QString());
        page.MB6->click();
        QCOMPARE(page.MEdit->toPlainText(), QStringLiteral("abc"));
    }

    void openAndSave() {
        QTemporaryDir dir;
        const QString source = writeFile(dir, "in.txt", "line one\r\nline two\nline three");
        Window w;
        QuickEditPage& page = w->task<EbookTask>().editor();
        QVERIFY(page.loadFile(source));
        QCOMPARE(page.MEdit->toPlainText(), QStringLiteral("line one\nline two\nline three"));
        const QString target = writeFile(dir, "out", "an older, longer file that is replaced");
        QVERIFY(page.saveFile(target));
        QCOMPARE(readFile(target), QByteArray("line one\r\nline two\r\nline three"));
        QCOMPARE(page.editorBytes(), std::string("line one\r\nline two\r\nline three"));
        QVERIFY(w.prompter->shown.empty());
    }

    // A Unicode file opens as UTF-8 and is saved so; any other file is in the device code page.
    void openAndSaveKeepTheFilesEncoding_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("saved");
        const QString greeting = QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                   "e \xE2\x80\x94 \xD0\x9F\xD1\x80\xD0\xB8");
        QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                             "e \xE2\x80\x94 \xD0\x9F\xD1\x80\xD0\xB8")
                               << greeting
                               << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                             "e \xE2\x80\x94 \xD0\x9F\xD1\x80\xD0\xB8");
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                                           "e")
                                             << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                                  "e")
                                             << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                           "e");
        QTest::newRow("UTF-16LE with its mark")
            << QByteArray("\xFF\xFEG\0\xFC\0", 6) << QString::fromUtf8("G\xC3\xBC") << QByteArray("G\xC3\xBC");
        QTest::newRow("windows-1252") << QByteArray("Gr\xFC\xDF"
                                                    "e \x97")
                                      << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                           "e \xE2\x80\x94")
                                      << QByteArray("Gr\xFC\xDF"
                                                    "e \x97");
        QTest::newRow("ASCII") << QByteArray("plain") << QStringLiteral("plain") << QByteArray("plain");
    }

    void openAndSaveKeepTheFilesEncoding() {
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        QFETCH(QByteArray, saved);
        qputenv("FOLIDEX_CODEPAGE", "CP1252");
        QTemporaryDir dir;
        Window w;
        QuickEditPage& page = w->task<EbookTask>().editor();
        QVERIFY(page.loadFile(writeFile(dir, "in.txt", file)));
        QCOMPARE(page.MEdit->toPlainText(), text);
        const QString target = dir.filePath("out.txt");
        QVERIFY(page.saveFile(target));
        QCOMPARE(readFile(target), saved);
        qunsetenv("FOLIDEX_CODEPAGE");
    }

    void openMissingKeepsText() {
        Window w;
        QuickEditPage& page = w->task<EbookTask>().editor();
        page.MEdit->setPlainText("keep");
        QVERIFY(!page.loadFile("/nonexistent/x.txt"));
        QCOMPARE(page.MEdit->toPlainText(), QStringLiteral("keep"));
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].text, QStringLiteral("File '/nonexistent/x.txt' cannot be opened for reading"));
    }

    // A file larger than any e-book is made of is refused by its size, unread (here a sparse one).
    void openTooLargeKeepsText() {
        QTemporaryDir dir;
        const QString huge = writeFile(dir, "huge.txt", "");
        QVERIFY(QFile(huge).resize(qint64(kSourceMax) + 1));
        Window w;
        QuickEditPage& page = w->task<EbookTask>().editor();
        page.MEdit->setPlainText("keep");
        QVERIFY(!page.loadFile(huge));
        QCOMPARE(page.MEdit->toPlainText(), QStringLiteral("keep"));
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QVERIFY2(w.prompter->shown[0].text.startsWith("File '" + huge + "' is too large for the editor: 1023 MB"),
                 qPrintable(w.prompter->shown[0].text));
    }

    void saveFailureKeepsText() {
        Window w;
        QuickEditPage& page = w->task<EbookTask>().editor();
        page.MEdit->setPlainText("keep");
        QVERIFY(!page.saveFile("/nonexistent/folder/x.txt"));
        QCOMPARE(page.MEdit->toPlainText(), QStringLiteral("keep"));
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QVERIFY(w.prompter->shown[0].text.contains("/nonexistent/folder/x.txt"));
    }

    void dropLoadsTheFirstFile() {
        QTemporaryDir dir;
        const QString first = writeFile(dir, "1.txt", "first");
        const QString second = writeFile(dir, "2.txt", "second");
        const QString third = writeFile(dir, "3.txt", "third");
        Window w;
        QuickEditPage& page = w->task<EbookTask>().editor();
        page.MEdit->setPlainText("before");
        page.loadDropped({first, second, third});
        QCOMPARE(page.MEdit->toPlainText(), QStringLiteral("first"));
    }

    void automaticIndent() {
        Window w;
        QuickEdit& edit = *w->task<EbookTask>().editor().MEdit;
        edit.setPlainText("    ab");
        edit.moveCursor(QTextCursor::End);
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClicks(&edit, "c");
        QCOMPARE(edit.toPlainText(), QStringLiteral("    ab\n    c"));
    }

    void quickHandOver() {
        Window w;
        w->task<EbookTask>().editor().MEdit->setPlainText("former");
        QApplication::clipboard()->setText("from the clipboard");
        w->ProcessParam("Q");
        QCOMPARE(w->task<EbookTask>().editor().MEdit->toPlainText(), QStringLiteral("from the clipboard"));
        QCOMPARE(int(w->activeTask()), 1);
        QCOMPARE(w->task(TaskId::Ebook).pages()->currentIndex(), 1);
    }
};

FOLIDEX_GUI_TEST(QuickEditTest);
#include "QuickEditTest.moc"
