// The window loses nothing either: it asks before an output replaces a file its task does not make,
// a merge of an empty list writes nothing, a source is deleted only when its book holds all of it,
// a book waiting in the install queue is never replaced, and what a task was making goes when the
// window does; a damaged storage database writes nothing.
#include "GuiTest.h"
#include "app/PageKit.h"
#include "app/RunResults.h"
#include "app/SkinObject.h"
#include "app/SourceList.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/MergeTask.h"
#include "app/tasks/RetrieveTask.h"
#include "app/tasks/StoreTask.h"
#include "app/tasks/TransferChooser.h"
#include "app/tasks/UnstoreTask.h"
#include "core/DocCodec.h"
#include "core/DocLayout.h"
#include "platform/Cleanup.h"
#include "platform/OutputFile.h"
#include "platform/PrivateFolder.h"
#include "platform/Registry.h"
#include "transfer/StoreFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

// The length is passed with the pointer because a database holds zero bytes, and a QByteArray
// built from the pointer alone would end at the first one. The install queue test calls this again
// with the same text to compare bytes, so equal input has to give equal output.
QByteArray docBookBytes(const char* text) {
    const std::string book = BuildDocDatabase(text, "Book", {});
    return QByteArray(book.data(), qsizetype(book.size()));
}

} // namespace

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
            // The name the retrieval is expected to choose: .txt is added to the full source name.
            // It has to match exactly, or the planted file would not be in the way and no question
            // would come.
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
        // The file in the way is planted before the run, and its text later tells whether it was
        // replaced.
        writeFile(dir, QFileInfo(output).fileName(), "the user's own");

        Window w;
        w->sourceList().AddF(source);
        w.press(task);
        if (task == SkinExtract) {
            ExtractOptions o = w->task<RetrieveTask>().options();
            // The folder holds the planted file, so the output lands on it. The e-book rows set no
            // folder: their book is expected beside its source, which is the same place.
            o.saveTo = (dir.path() + "/").toStdString();
            w->task<RetrieveTask>().setOptions(o);
        } else if (task == SkinBinary) {
            w.release(SkinBinary);
            get<QRadioButton>(*w, "p30r2")->setChecked(true); // retrieval of stored files
            w->BNextClick();
            w->task<UnstoreTask>().setOptions({(dir.path() + "/").toStdString()});
        }
        // Answers are used up in order, so the one under test has to come first.
        w.prompter->answers = {answer, false}; // the question, then No to clearing the list
        w->BConvertClick();

        // The first question of the run is about the file: nothing is written before it.
        const auto question = std::find_if(w.prompter->shown.begin(), w.prompter->shown.end(),
                                           [](const ShownBox& box) { return box.kind == PromptKind::Question; });
        // A failed QVERIFY leaves the test here, so the iterator is not dereferenced below when no
        // question was asked.
        QVERIFY(question != w.prompter->shown.end());
        QVERIFY2(question->text.contains(output), qPrintable(question->text));
        // One comparison serves both answers: after No the text must be unchanged (true == true),
        // after Yes it must differ (false == false).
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
        // Said, not silently ignored.
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QVERIFY(w.prompter->shown[0].text.startsWith(QStringLiteral("Add files to the list first")));
        QCOMPARE(readFile(package), QByteArray("the user's package"));
    }

    // Delete original files takes a source only when its book holds all of it: a character with no
    // form in the code page keeps the source, and its row says why.
    void aSourceIsDeletedOnlyWhenItsBookHoldsAllOfIt() {
        QTemporaryDir dir;
        const QString russian = writeFile(dir, "ru.txt", "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 war\n");
        const QString english = writeFile(dir, "en.txt", "War and peace.\n");
        Window w;
        w->sourceList().AddF(russian);
        w->sourceList().AddF(english);
        w.press(SkinConvert);
        selectEncoding(get<QComboBox>(*w, "DevCP"), "CP1252");
        EbookOptions o = w->task<EbookTask>().options();
        o.conversion.deleteOriginal = true;
        w->task<EbookTask>().setOptions(o);
        w->BConvertClick();
        QVERIFY(QFile::exists(dir.filePath("ru_txt.PDB")));
        QVERIFY(QFile::exists(dir.filePath("en_txt.PDB")));
        QVERIFY(QFile::exists(russian));
        QVERIFY(!QFile::exists(english));
        QVERIFY(!w.prompter->shown.empty());
        const std::vector<ResultRow>& rows = w.prompter->shown.back().rows;
        QCOMPARE(rows.size(), std::size_t(2));
        QVERIFY2(rows[0].text.contains("Kept") && rows[0].text.contains("had no form in CP1252"),
                 qPrintable(rows[0].text));
        QVERIFY2(!rows[1].text.contains("Kept"), qPrintable(rows[1].text));
    }

    // "Auto install to" of each task that installs: what it queues under a name already waiting in
    // the user's Install folder takes a free name; the one waiting is never replaced.
    void theInstallQueueKeepsWhatWaitsInIt_data() {
        QTest::addColumn<int>("task");
        QTest::addColumn<QString>("waitingName");
        // Each name is the one the task would give its own output, so the run has to meet a taken
        // name. Rows carry a TaskId, not a button, because storing and retrieving stored files
        // share SkinBinary.
        QTest::newRow("e-book") << int(TaskId::Ebook) << "story_txt.PDB";
        QTest::newRow("storage") << int(TaskId::Store) << "Archive.zip.pdb";
        QTest::newRow("merge") << int(TaskId::Merge) << "Package.pdb";
    }

    void theInstallQueueKeepsWhatWaitsInIt() {
        QFETCH(int, task);
        QFETCH(QString, waitingName);
        QTemporaryDir dir;
        const QString palm = dir.filePath("Palm");
        const QString install = palm + "/BobF/Install/";
        QVERIFY(QDir().mkpath(install));
        writeFile(dir, "registry.reg",
                  "Windows Registry Editor Version 5.00\n\n"
                  "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n\"Path\"=\"" +
                      QFile::encodeName(palm) +
                      "\"\n\n[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager]\n");
        // users.dat: a count, twelve bytes, then the user Bob (number 3) in folder BobF.
        writeFile(dir, "Palm/users.dat",
                  QByteArray("\x01", 1) + QByteArray(12, '\0') + QByteArray("\x03\0\0\0", 4) +
                      "\x03"
                      "Bob"
                      "\x04"
                      "BobF" +
                      QByteArray(1, '\0'));
        const QString waiting = writeFile(dir, "Palm/BobF/Install/" + waitingName, docBookBytes("Waiting."));
        const QString source = TaskId(task) == TaskId::Ebook ? writeFile(dir, "story.txt", "The second story.")
                                                             : writeFile(dir, "book.pdb", docBookBytes("A book."));
        const Destination toBob{DestinationKind::PalmDesktopUser, {}, 0};
        const QByteArray registry = qgetenv("FOLIDEX_REGISTRY");
        qputenv("FOLIDEX_REGISTRY", QFile::encodeName(dir.filePath("registry.reg")));
        {
            Window w;
            QCOMPARE(get<QComboBox>(*w, "UList1")->count(), 1);
            w->sourceList().AddF(source);
            if (TaskId(task) == TaskId::Ebook) {
                w.press(SkinConvert);
                EbookOptions o = w->task<EbookTask>().options();
                o.destination = toBob;
                w->task<EbookTask>().setOptions(o);
            } else if (TaskId(task) == TaskId::Store) {
                w->task<TransferChooser>().choose(TaskId::Store);
                w.press(SkinBinary);
                w->BNextClick();
                StoreOptions o = w->task<StoreTask>().options();
                o.destination = toBob;
                w->task<StoreTask>().setOptions(o);
            } else {
                w.press(SkinFile);
                MergeOptions o = w->task<MergeTask>().options();
                o.destination = toBob;
                w->task<MergeTask>().setOptions(o);
            }
            w->BConvertClick();
            QVERIFY(!w.prompter->shown.empty());
            const std::vector<ResultRow>& rows = w.prompter->shown.back().rows;
            QVERIFY(!rows.empty());
            QVERIFY2(rows.back().outcome == RowOutcome::Queued || rows.back().outcome == RowOutcome::Included,
                     qPrintable(rows.back().text));
        }
        qputenv("FOLIDEX_REGISTRY", registry);
        QCOMPARE(readFile(waiting), docBookBytes("Waiting."));
        const QStringList queued = QDir(install).entryList(QDir::Files);
        QCOMPARE(queued.size(), 2);
        if (TaskId(task) == TaskId::Ebook) {
            const QByteArray book = readFile(install + "story_txt1.PDB");
            QCOMPARE(DecodeDocBook(std::string(book.constData(), std::size_t(book.size()))),
                     std::string("The second story."));
        }
    }

    void leavingRemovesWhatATaskWasMaking() {
        QTemporaryDir dir;
        const std::string path = (dir.path() + "/working.htm").toStdString();
        OutputFile out(path, WhenTaken::Fail);
        out.write("half a book");
        // Kept in a variable until the test ends, so the removal checked below cannot come from
        // its destructor.
        TemporaryFile working = out.commitTemporary();
        QVERIFY(QFile::exists(QString::fromStdString(path)));
        Window w;
        // This window has run no task and was not told of the file, so ending the run must also
        // reach files registered outside it.
        w->endRunNow();
        QVERIFY(!QFile::exists(QString::fromStdString(path)));
    }

    // The window, as it starts, removes what a killed run left: its private folder in the temporary
    // folder, and the working file of a settings change beside the settings file.
    void startingRemovesWhatAKilledRunLeft() {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("tmp");
        QDir(dir.path()).mkdir("settings");
        const QByteArray oldTmp = qgetenv("TMPDIR");
        const QByteArray oldRegistry = qgetenv("FOLIDEX_REGISTRY");
        qputenv("TMPDIR", QFile::encodeName(dir.filePath("tmp")));
        qputenv("FOLIDEX_REGISTRY", QFile::encodeName(dir.filePath("settings/registry.reg")));
        const pid_t pid = ::fork();
        if (pid == 0) {
            const PrivateFolder staging;
            testing::killAtPoint(2); // the settings change's working file is made and written
            Registry::openKey(RegistryRoot::CurrentUser, "Software\\Test", true).writeString("a", "b");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        QCOMPARE(QDir(dir.filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
        QCOMPARE(
            QDir(dir.filePath("settings")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
        {
            Window w;
            QCOMPARE(QDir(dir.filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
            QCOMPARE(QDir(dir.filePath("settings")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList({"registry.reg.lock"}));
        }
        qputenv("TMPDIR", oldTmp);
        qputenv("FOLIDEX_REGISTRY", oldRegistry);
    }

    // A storage database with a record outside the file holds no whole stored file: its row fails
    // naming it and what is wrong, and the file of the stored name stays as it was, even after Yes.
    void aDamagedStorageDatabaseFailsAndReplacesNothing() {
        QTemporaryDir dir;
        std::string stored = buildStorageDatabase(std::string(50000, 'x'), "kept.bin", 0);
        putBE(stored, kRecordListOffset + RecordEntry::Size, 0x20000, 4); // record 1 past the end
        const QString path = writeFile(dir, "damaged.pdb", QByteArray(stored.data(), qsizetype(stored.size())));
        const QString kept = writeFile(dir, "kept.bin", "the user's own");
        Window w;
        w->sourceList().AddF(path);
        w.press(SkinBinary);
        w.release(SkinBinary);
        get<QRadioButton>(*w, "p30r2")->setChecked(true);
        w->BNextClick();
        w->task<UnstoreTask>().setOptions({(dir.path() + "/").toStdString()});
        w.prompter->answers = {true, false}; // Yes to any question of replacing, No to clearing the list
        w->BConvertClick();
        const ShownBox& results = w.prompter->shown.back();
        QCOMPARE(results.kind, PromptKind::Error);
        QCOMPARE(results.rows.size(), std::size_t(1));
        QCOMPARE(results.rows[0].outcome, RowOutcome::Failed);
        QVERIFY2(results.rows[0].text.contains("\"" + path + "\" is not a whole Palm database: record 1 lies outside"),
                 qPrintable(results.rows[0].text));
        QCOMPARE(readFile(kept), QByteArray("the user's own"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included here, after the full
// declaration.
FOLIDEX_GUI_TEST(NothingLostTest);
#include "NothingLostTest.moc"
