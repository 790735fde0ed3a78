// The window loses nothing either: it asks before an output replaces a file its task does not make,
// a merge of an empty list writes nothing, and what a task was making goes when the window does.
#include "GuiTest.h"
#include "app/SkinObject.h"
#include "app/SourceList.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/MergeTask.h"
#include "app/tasks/RetrieveTask.h"
#include "app/tasks/TransferChooser.h"
#include "app/tasks/UnstoreTask.h"
#include "core/DocLayout.h"
#include "platform/Cleanup.h"
#include "platform/OutputFile.h"
#include "transfer/StoreFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>
#include <algorithm>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

class NothingLostTest : public QObject {
    Q_OBJECT
private slots:
    void anOutputOverAnotherFileIsAskedFirst_data() {
        QTest::addColumn<int>("task");
        QTest::addColumn<bool>("answer");
        QTest::newRow("retrieval, No") << int(SkinExtract) << false;
        QTest::newRow("retrieval, Yes") << int(SkinExtract) << true;
        QTest::newRow("e-book, No") << int(SkinConvert) << false;
        QTest::newRow("e-book, Yes") << int(SkinConvert) << true;
        QTest::newRow("stored file, No") << int(SkinBinary) << false;
        QTest::newRow("stored file, Yes") << int(SkinBinary) << true;
    }

    void anOutputOverAnotherFileIsAskedFirst() {
        QFETCH(int, task);
        QFETCH(bool, answer);
        QTemporaryDir dir;
        QString source;
        QString output;
        if (task == SkinExtract) {
            const std::string book = BuildDocDatabase("The text.", "Book", {});
            source = writeFile(dir, "book.pdb", QByteArray(book.data(), qsizetype(book.size())));
            output = dir.filePath("book.pdb.txt");
        } else if (task == SkinBinary) {
            // A received database whose stored file has the name of one of the user's own.
            const std::string stored = buildStorageDatabase("alias ls=rm\n", ".bashrc", 0);
            source = writeFile(dir, "received.pdb", QByteArray(stored.data(), qsizetype(stored.size())));
            output = dir.filePath(".bashrc");
        } else {
            source = writeFile(dir, "story.txt", "The story.");
            output = dir.filePath("story_txt.PDB");
        }
        writeFile(dir, QFileInfo(output).fileName(), "the user's own");

        Window w;
        w->sourceList().AddF(source);
        w.press(task);
        if (task == SkinExtract) {
            ExtractOptions o = w->task<RetrieveTask>().options();
            o.saveTo = (dir.path() + "/").toStdString();
            w->task<RetrieveTask>().setOptions(o);
        } else if (task == SkinBinary) {
            w.release(SkinBinary);
            get<QRadioButton>(*w, "p30r2")->setChecked(true); // retrieval of stored files
            w->BNextClick();
            w->task<UnstoreTask>().setOptions({(dir.path() + "/").toStdString()});
        }
        w.prompter->answers = {answer, false}; // the question, then No to clearing the list
        w->BConvertClick();

        // The first question of the run is about the file: nothing is written before it.
        const auto question = std::find_if(w.prompter->shown.begin(), w.prompter->shown.end(),
                                           [](const ShownBox& box) { return box.kind == PromptKind::Question; });
        QVERIFY(question != w.prompter->shown.end());
        QVERIFY2(question->text.contains(output), qPrintable(question->text));
        QCOMPARE(readFile(output) == "the user's own", !answer);
        // No error box either way: the user chose.
        for (const ShownBox& box : w.prompter->shown) {
            QVERIFY2(box.kind != PromptKind::Error, qPrintable(box.text));
        }
    }

    void mergeOfAnEmptyListWritesNothing() {
        QTemporaryDir dir;
        const QString package = writeFile(dir, "Package.pdb", "the user's package");
        Window w;
        w.press(SkinFile); // the merge task
        MergeOptions o = w->task<MergeTask>().options();
        o.destination = {DestinationKind::IntoFolder, (dir.path() + "/").toStdString(), -1};
        w->task<MergeTask>().setOptions(o);
        w->BConvertClick();
        QVERIFY(w.prompter->shown.empty());
        QCOMPARE(readFile(package), QByteArray("the user's package"));
    }

    void leavingRemovesWhatATaskWasMaking() {
        QTemporaryDir dir;
        const std::string path = (dir.path() + "/working.htm").toStdString();
        OutputFile out(path, WhenTaken::Fail);
        out.write("half a book");
        TemporaryFile working = out.commitTemporary();
        QVERIFY(QFile::exists(QString::fromStdString(path)));
        Window w;
        w->endRunNow();
        QVERIFY(!QFile::exists(QString::fromStdString(path)));
    }
};

FOLIDEX_GUI_TEST(NothingLostTest);
#include "NothingLostTest.moc"
