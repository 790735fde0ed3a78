// Convert on the e-book pages runs the engine's batch: a dropped text file converted with the
// window's defaults gives the same database as folidex-cli with its defaults; the busy state and
// the progress strip during the closing question; the answer empties the list or the editor.
#include "app/tasks/EbookTask.h"

#include "GuiTest.h"
#include "app/AnsiText.h"
#include "app/PageKit.h"
#include "app/QuickEdit.h"
#include "app/QuickEditPage.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

QByteArray sampleText() {
    QByteArray text = "The Long Road\r\n\r\n";
    for (int i = 0; i < 200; ++i) {
        text += "Line " + QByteArray::number(i) + " of the road,\twith a tab  and <b>tags</b> &amp; entities.\r\n";
        if (i % 7 == 0) {
            text += "\r\n";
        }
    }
    return text;
}

// A hard-wrapped novel in chapters: every option of the book's shape changes something in it.
QByteArray chapters() {
    QByteArray text = "The Long Road\r\n\r\n";
    for (int chapter = 1; chapter <= 3; ++chapter) {
        text += "Chapter " + QByteArray::number(chapter) + "\r\n\r\n";
        for (int paragraph = 0; paragraph < 12; ++paragraph) {
            text += "It was a long road, and the walkers on it were tired of the dust and\r\n"
                    "the heat of the day, so they sat down by the well for an hour or two.\r\n"
                    "Then they went on again.\r\n\r\n";
        }
    }
    return text;
}

// Sets a control by its name: a check box or radio button checked, a drop-down list's choice number,
// an edit's text.
void setControl(MainWindow& window, const QString& name, const QString& value) {
    QWidget* control = window.findChild<QWidget*>(name);
    QVERIFY2(control != nullptr, qPrintable(name));
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        selectListChoice(list, value.toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value);
    } else {
        qobject_cast<QAbstractButton*>(control)->setChecked(true);
    }
}

QString cli() {
    const QString path = QDir(qEnvironmentVariable("FOLIDEX_BIN_DIR")).filePath("folidex-cli");
    return QFileInfo(path).isExecutable() ? path : QString();
}

} // namespace

class EbookTaskTest : public QObject {
    Q_OBJECT
private slots:
    void droppedFileMatchesCli_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("keep the list") << false;
        QTest::newRow("clear the list") << true;
    }

    void droppedFileMatchesCli() {
        QFETCH(bool, answer);
        if (cli().isEmpty()) {
            QSKIP("folidex-cli is not built");
        }
        QTemporaryDir guiDir;
        QTemporaryDir cliDir;
        const QString guiSource = writeFile(guiDir, "story.txt", sampleText());
        const QString cliSource = writeFile(cliDir, "story.txt", sampleText());

        Window w;
        w->sourceList().addDropped({guiSource});
        w.press(SkinConvert);
        w->BNextClick();
        int progressAtQuestion = -1;
        bool busyAtQuestion = false;
        w.prompter->onMessage = [&] {
            progressAtQuestion = w->skin().progress();
            busyAtQuestion = w->busy();
        };
        w.prompter->answers = {answer};
        w->BConvertClick();

        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].text, QStringLiteral("1 files (directorys) convert complete.\n Clear the list?"));
        QCOMPARE(w.prompter->shown[0].caption, QStringLiteral("Convert complete"));
        QCOMPARE(progressAtQuestion, 1000);
        QVERIFY(busyAtQuestion);
        QVERIFY(!w->busy());
        QCOMPARE(w->skin().progress(), 0);
        QCOMPARE(w->sourceList().count(), answer ? 0 : 1);

        QCOMPARE(QProcess::execute(cli(), {"ebook", cliSource}), 0);
        const QByteArray fromWindow = readFile(guiDir.filePath("story_txt.PDB"));
        QVERIFY(fromWindow.size() > 100);
        QCOMPARE(fromWindow, readFile(cliDir.filePath("story_txt.PDB")));
    }

    void quickConvertMatchesCli() {
        if (cli().isEmpty()) {
            QSKIP("folidex-cli is not built");
        }
        QTemporaryDir guiDir;
        QTemporaryDir cliDir;
        Window w;
        // The book goes beside the list's last file, never into the program's working folder.
        w->sourceList().AddF(writeFile(guiDir, "listed.txt", "x"));
        w.press(SkinConvert);
        get<QRadioButton>(*w, "p1r2")->setChecked(true);
        w->BNextClick();
        w->task<EbookTask>().editor().MEditTitle->setText("  ");
        w->task<EbookTask>().editor().MEdit->setPlainText("Quick words\n\nand\tmore words");
        w.prompter->answers = {true};
        w->BConvertClick();
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].text, QStringLiteral("Quick convert complete.\n Clear the edit field?"));
        QCOMPARE(w.prompter->shown[0].rows.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].rows[0].text, QStringLiteral("Written to ") + guiDir.filePath("Untitled_.PDB"));
        QVERIFY(w->task<EbookTask>().editor().MEdit->toPlainText().isEmpty());

        QProcess process;
        process.setWorkingDirectory(cliDir.path());
        process.start(cli(), {"ebook", "--quick"});
        process.write("Quick words\r\n\r\nand\tmore words");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QByteArray fromWindow = readFile(guiDir.filePath("Untitled_.PDB"));
        QVERIFY(!fromWindow.isEmpty());
        QCOMPARE(fromWindow, readFile(cliDir.filePath("Untitled_.PDB")));
    }

    // A title the code page holds: the book's title in its bytes, the file name in UTF-8, the same
    // book as the command line's.
    void quickConvertNonAsciiTitle() {
        if (cli().isEmpty()) {
            QSKIP("folidex-cli is not built");
        }
        qputenv("FOLIDEX_CODEPAGE", "CP1252");
        QTemporaryDir guiDir;
        QTemporaryDir cliDir;
        Window w;
        w->sourceList().AddF(writeFile(guiDir, "listed.txt", "x"));
        w.press(SkinConvert);
        get<QRadioButton>(*w, "p1r2")->setChecked(true);
        w->BNextClick();
        const QString title = QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                                "e \xC3\x9C"
                                                "ber");
        w->task<EbookTask>().editor().MEditTitle->setText(title);
        w->task<EbookTask>().editor().MEdit->setPlainText(
            QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x94 \xE2\x80\xA6"));
        w.prompter->answers = {false};
        w->BConvertClick();
        const QString book = guiDir.filePath(title + "_.PDB");
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].rows.at(0).text, QStringLiteral("Written to ") + book);
        const QByteArray fromWindow = readFile(book);
        QCOMPARE(fromWindow.left(32), QByteArray("Gr\xF6\xDF"
                                                 "e \xDC"
                                                 "ber")
                                          .leftJustified(32, '\0'));

        QProcess process;
        process.setWorkingDirectory(cliDir.path());
        process.start(cli(), {"ebook", "--quick", "--title", title});
        process.write("Gr\xC3\xBC\xC3\x9F"
                      "e \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x94 \xE2\x80\xA6");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(fromWindow, readFile(QDir(cliDir.path()).filePath(title + "_.PDB")));
        qunsetenv("FOLIDEX_CODEPAGE");
    }

    // Each option of the book's shape reaches the engine: the window's book is the command line's with
    // the option's word, and not the one it makes without it.
    void optionsReachTheBook_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("controls"); // "name=value"
        QTest::addColumn<QStringList>("words");
        const QByteArray html = "<html><head><title>Guide</title></head><body><h1>Start</h1><p>First part.</p>"
                                "<h2>Middle</h2><p>Second part.</p><h3>End</h3><p>Last part.</p></body></html>";
        const QByteArray fb2 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><description><title-info>"
                               "<book-title>Tale</book-title></title-info></description><body>"
                               "<section><title><p>One</p></title><p>The first.</p></section>"
                               "<section><title><p>Two</p></title><p>The second.</p></section></body></FictionBook>";
        QTest::newRow("best compression")
            << "novel.txt" << chapters() << QStringList{"Compression=1"} << QStringList{"--compression", "best"};
        QTest::newRow("reflow") << "novel.txt" << chapters() << QStringList{"Reflow=1"} << QStringList{"--reflow"};
        QTest::newRow("bookmarks at the lines matching")
            << "novel.txt" << chapters() << QStringList{"BookmarksLines=1", "BookmarkPattern=^Chapter [0-9]"}
            << QStringList{"--bookmarks", "^Chapter [0-9]"};
        QTest::newRow("bookmarks at the headings")
            << "guide.html" << html << QStringList{"BookmarksHeadings=1"} << QStringList{"--bookmarks", "headings"};
        QTest::newRow("no bookmarks from contents")
            << "tale.fb2" << fb2 << QStringList{"BookmarksNone=1"} << QStringList{"--bookmarks", "none"};
        QTest::newRow("a zTXT book") << "novel.txt" << chapters() << QStringList{"FormatZtxt=1"}
                                     << QStringList{"--format", "ztxt"};
        QTest::newRow("a Plucker book for a high-resolution handheld")
            << "guide.html" << html << QStringList{"FormatPlucker=1", "Device=5"}
            << QStringList{"--format", "plucker", "--device", "hires"};
    }

    void optionsReachTheBook() {
        QFETCH(QString, source);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, controls);
        QFETCH(QStringList, words);
        if (cli().isEmpty()) {
            QSKIP("folidex-cli is not built");
        }
        QTemporaryDir guiDir;
        QTemporaryDir cliDir;
        QTemporaryDir plainDir;
        Window w;
        w->sourceList().AddF(writeFile(guiDir, source, bytes));
        w.press(SkinConvert);
        for (const QString& control : controls) {
            setControl(*w, control.section('=', 0, 0), control.section('=', 1));
        }
        w->BConvertClick();
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].rows.at(0).outcome, RowOutcome::Written);
        // The results name a book of another kind than DOC.
        const int format = words.indexOf("--format");
        if (format >= 0) {
            const QString kind = words.at(format + 1) == "ztxt" ? "a zTXT book" : "a Plucker book";
            QVERIFY2(w.prompter->shown[0].rows.at(0).text.endsWith(" as " + kind),
                     qPrintable(w.prompter->shown[0].rows.at(0).text));
        }
        const QString book = QFileInfo(source).completeBaseName() + "_" + QFileInfo(source).suffix() + ".PDB";

        QCOMPARE(QProcess::execute(cli(), QStringList{"ebook"} << words << writeFile(cliDir, source, bytes)), 0);
        QCOMPARE(QProcess::execute(cli(), {"ebook", writeFile(plainDir, source, bytes)}), 0);
        const QByteArray fromWindow = readFile(guiDir.filePath(book));
        QVERIFY(fromWindow.size() > 100);
        QCOMPARE(fromWindow, readFile(cliDir.filePath(book)));
        QVERIFY(fromWindow != readFile(plainDir.filePath(book)));
    }

    // A pattern the converter cannot use, or none, is refused before the run: the box says why, the
    // pattern is shown to be mended, and nothing is written.
    void unusablePatternIsRefused_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("said");
        QTest::newRow("no regular expression")
            << "(Chapter"
            << "The bookmark pattern \"(Chapter\" cannot be used: it is no extended regular expression";
        QTest::newRow("a back-reference, which no linear-time matcher takes")
            << "^(a+)+\\1$"
            << "The bookmark pattern \"^(a+)+\\1$\" cannot be used: it refers back to a group (\\1)";
        QTest::newRow("empty") << ""
                               << "No bookmark pattern is given";
    }

    void unusablePatternIsRefused() {
        QFETCH(QString, pattern);
        QFETCH(QString, said);
        QTemporaryDir dir;
        Window w;
        w->sourceList().AddF(writeFile(dir, "novel.txt", chapters()));
        w.press(SkinConvert);
        get<QRadioButton>(*w, "BookmarksLines")->click();
        QVERIFY(get<QLineEdit>(*w, "BookmarkPattern")->isEnabled());
        get<QLineEdit>(*w, "BookmarkPattern")->setText(pattern);
        w->BConvertClick();
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].kind, PromptKind::Error);
        QVERIFY2(w.prompter->shown[0].text.startsWith(said), qPrintable(w.prompter->shown[0].text));
        QCOMPARE(w->task<EbookTask>().currentWidget()->objectName(), QStringLiteral("p1p8"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"novel.txt"});
    }

    void errorEndsTheBatchInOneBox() {
        QTemporaryDir dir;
        const QString source = writeFile(dir, "a.txt", "text");
        // A folder where the e-book should go: the write fails whoever runs the test.
        QDir(dir.path()).mkdir("a_txt.PDB");
        Window w;
        w->sourceList().AddF(source);
        w.press(SkinConvert);
        w->BConvertClick();
        QVERIFY(!w->busy());
        QCOMPARE(w->skin().progress(), 0);
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].kind, PromptKind::Error);
        QVERIFY2(w.prompter->shown[0].text.contains("a_txt.PDB"), qPrintable(w.prompter->shown[0].text));
    }
};

FOLIDEX_GUI_TEST(EbookTaskTest);
#include "EbookTaskTest.moc"
