// Convert on the e-book pages runs the engine's batch: a dropped text file converted with the
// window's defaults gives the same database as folidex-cli with its defaults; the busy state and
// the progress strip during the closing question; the answer empties the list or the editor.
#include "app/tasks/EbookTask.h"

#include "GuiTest.h"
#include "app/AnsiText.h"
#include "app/QuickEdit.h"
#include "app/QuickEditPage.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"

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
        setChosenCodePage({});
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
