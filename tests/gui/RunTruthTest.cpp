// Every run ends with the truth: the results view lists each entry's outcome from the report, a run
// with an entry skipped, failed or not reached never says complete, and the pages refuse what would
// write somewhere the user did not mean (an empty or missing folder, an install with no user, an
// empty editor). A folder typed into a field is that folder, with or without its final separator.
#include "GuiTest.h"
#include "app/QuickEdit.h"
#include "app/QuickEditPage.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/TransferChooser.h"
#include "books/DatabaseKind.h"
#include "core/DocLayout.h"
#include "transfer/StoreFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

QByteArray docBook(const char* text) {
    const std::string book = BuildDocDatabase(text, "Book", {});
    return QByteArray(book.data(), qsizetype(book.size()));
}

QByteArray storedFile(const char* bytes, const char* name) {
    const std::string stored = buildStorageDatabase(bytes, name, 0);
    return QByteArray(stored.data(), qsizetype(stored.size()));
}

// Shows a task's last page (through the file-transfer chooser for the storage tasks).
void showTask(Window& w, TaskId id) {
    WindowTask& task = w->task(id);
    if (task.skinButton() == 0) {
        w->task<TransferChooser>().choose(id);
        w.press(SkinBinary);
        w->BNextClick();
    } else {
        w.press(task.skinButton());
    }
    task.pages()->setCurrentIndex(task.pages()->count() - 1);
}

struct FolderCase {
    TaskId task;
    const char* choice; // the radio button that chooses the folder, or ""
    const char* field;
    QString source; // the file the run takes, made in the test's folder
    QByteArray bytes;
    QString output; // what the run writes into the folder
};

QList<FolderCase> folderCases() {
    return {
        {TaskId::Retrieve, "", "TxtDoc", "book.pdb", docBook("Some text."), "book.pdb.txt"},
        {TaskId::Ebook, "L3", "Folder1", "story.txt", "A story.", "story_txt.PDB"},
        {TaskId::Store, "ZIPL3", "ZIPL2F", "notes.txt", "notes", "Archive.zip.pdb"},
        {TaskId::Unstore, "", "ToFileDir", "kept.pdb", storedFile("hello", "hello.txt"), "hello.txt"},
        {TaskId::Merge, "MSR2", "MSText", "book.pdb", docBook("Merged."), "Package.pdb"},
    };
}

} // namespace

class RunTruthTest : public QObject {
    Q_OBJECT
private slots:
    // "/home/me/texts" is that folder, as "/home/me/texts/" is, on every page that takes a folder.
    void aTypedFolderIsAFolder_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("separator");
        for (int i = 0; i < folderCases().size(); ++i) {
            const QString name = QString::fromLatin1(folderCases()[i].field);
            QTest::newRow(qPrintable(name + " without separator")) << i << false;
            QTest::newRow(qPrintable(name + " with separator")) << i << true;
        }
    }

    void aTypedFolderIsAFolder() {
        QFETCH(int, index);
        QFETCH(bool, separator);
        const FolderCase c = folderCases()[index];
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("out");
        Window w;
        w->sourceList().AddF(writeFile(dir, c.source, c.bytes));
        showTask(w, c.task);
        if (*c.choice != '\0') {
            get<QRadioButton>(*w, c.choice)->click();
        }
        get<QLineEdit>(*w, c.field)->setText(dir.filePath("out") + (separator ? "/" : ""));
        w->BConvertClick();
        QVERIFY2(QFileInfo::exists(dir.filePath("out/" + c.output)),
                 qPrintable(QDir(dir.filePath("out")).entryList().join(' ')));
        QVERIFY(!QFileInfo::exists(dir.filePath(c.output)));
        QCOMPARE(w.prompter->shown.back().rows.at(0).outcome, RowOutcome::Written);
    }

    // An empty folder field, or one naming no folder, is refused with a box; nothing is written, in
    // the working folder least of all.
    void anEmptyOrMissingFolderIsRefused_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("folder");
        for (int i = 0; i < folderCases().size(); ++i) {
            const QString name = QString::fromLatin1(folderCases()[i].field);
            QTest::newRow(qPrintable(name + " empty")) << i << "";
            QTest::newRow(qPrintable(name + " missing")) << i << "missing";
        }
    }

    void anEmptyOrMissingFolderIsRefused() {
        QFETCH(int, index);
        QFETCH(QString, folder);
        const FolderCase c = folderCases()[index];
        QTemporaryDir dir;
        QTemporaryDir working;
        const QString before = QDir::currentPath();
        QDir::setCurrent(working.path());
        Window w;
        w->sourceList().AddF(writeFile(dir, c.source, c.bytes));
        showTask(w, c.task);
        if (*c.choice != '\0') {
            get<QRadioButton>(*w, c.choice)->click();
        }
        get<QLineEdit>(*w, c.field)->setText(folder.isEmpty() ? folder : dir.filePath(folder));
        w->BConvertClick();
        QDir::setCurrent(before);
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].kind, PromptKind::Error);
        QCOMPARE(w.prompter->shown[0].caption, folder.isEmpty() ? QString("No folder") : QString("No such folder"));
        QVERIFY(QDir(working.path()).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({c.source}));
        QVERIFY(!w->busy());
    }

    // "Auto install to" with no Palm Desktop user is refused, as on the command line: no book lands
    // beside its source unannounced.
    void installWithoutUsersIsRefused_data() {
        QTest::addColumn<int>("task");
        QTest::addColumn<QString>("choice");
        QTest::newRow("e-book") << int(TaskId::Ebook) << "L1";
        QTest::newRow("storage") << int(TaskId::Store) << "ZIPAI";
        QTest::newRow("merge") << int(TaskId::Merge) << "MSR1";
    }

    void installWithoutUsersIsRefused() {
        QFETCH(int, task);
        QFETCH(QString, choice);
        QTemporaryDir dir;
        Window w;
        QCOMPARE(get<QComboBox>(*w, "UList1")->count(), 0);
        const QString source = writeFile(dir, "story.pdb", docBook("A story."));
        w->sourceList().AddF(source);
        showTask(w, TaskId(task));
        get<QRadioButton>(*w, qPrintable(choice))->click();
        w->BConvertClick();
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].caption, QStringLiteral("No Palm Desktop user"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"story.pdb"}));
    }

    // Quick Convert pressed with nothing in the editor: the editor is shown and nothing is written.
    void quickConvertOfAnEmptyEditorShowsTheEditor() {
        QTemporaryDir dir;
        Window w;
        w->sourceList().AddF(writeFile(dir, "listed.txt", "x"));
        w.press(SkinConvert);
        w->task<EbookTask>().setQuick(true);
        w->task<EbookTask>().editor().MEdit->setPlainText(" \n\t");
        w->BConvertClick();
        QCOMPARE(w->task(TaskId::Ebook).pages()->currentIndex(), 1);
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].caption, QStringLiteral("Quick Convert"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"listed.txt"}));
    }

    // A source gone since it was listed is a failed entry naming it; the others are done, the count
    // is of those done, Yes removes only them, and nothing says complete.
    void aMissingSourceIsAFailedEntry() {
        QTemporaryDir dir;
        const QString a = writeFile(dir, "a.txt", "First.");
        const QString gone = writeFile(dir, "gone.txt", "Gone.");
        const QString b = writeFile(dir, "b.txt", "Second.");
        Window w;
        for (const QString& path : {a, gone, b}) {
            w->sourceList().AddF(path);
        }
        QFile::remove(gone);
        w.press(SkinConvert);
        w.prompter->answers = {true};
        w->BConvertClick();
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        const ShownBox& box = w.prompter->shown[0];
        QCOMPARE(box.kind, PromptKind::Question);
        QCOMPARE(box.text, QStringLiteral("2 of 3 entries converted; 1 failed.\nRemove the 2 entries converted from "
                                          "the list?"));
        QVERIFY(!box.caption.contains("complete"));
        QCOMPARE(box.rows.size(), std::size_t(3));
        QCOMPARE(box.rows[1].outcome, RowOutcome::Failed);
        QVERIFY2(box.rows[1].text.contains(gone), qPrintable(box.rows[1].text));
        QCOMPARE(box.rows[0].text, "Written to " + dir.filePath("a_txt.PDB"));
        QCOMPARE(box.rows[0].folder, dir.path() + "/");
        QCOMPARE(w->sourceList().captions(), QStringList({gone}));
    }

    // A mixed list for file retrieval: the stored files come out, and every other entry is named
    // with why it was passed over, in the results alone: no box for each file on the way.
    void fileRetrievalNamesEveryOtherEntry() {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("out");
        const QString stored = writeFile(dir, "kept.pdb", storedFile("hello", "hello.txt"));
        const QString book = writeFile(dir, "book.pdb", docBook("A book."));
        const QString text = writeFile(dir, "notes.txt", "notes");
        Window w;
        for (const QString& path : {stored, book, text}) {
            w->sourceList().AddF(path);
        }
        showTask(w, TaskId::Unstore);
        get<QLineEdit>(*w, "ToFileDir")->setText(dir.filePath("out"));
        w->BConvertClick();
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        const ShownBox& results = w.prompter->shown[0];
        QCOMPARE(results.text, QStringLiteral("1 of 3 entries converted; 2 skipped.\nRemove the 1 entries converted "
                                              "from the list?"));
        QCOMPARE(results.rows.size(), std::size_t(3));
        for (const ResultRow& row : results.rows) {
            QVERIFY2(row.outcome == RowOutcome::Written || row.text.contains(row.path), qPrintable(row.text));
        }
        QCOMPARE(results.rows[0].text, "Written to " + dir.filePath("out/hello.txt"));
        QCOMPARE(results.rows[1].text,
                 "\"" + book + "\" is a DOC book, not a file stored by Folidex: nothing to take out of it");
        QCOMPARE(readFile(dir.filePath("out/hello.txt")), QByteArray("hello"));
    }

    // A merge with a database that cannot be merged: the row of that file fails, saying why; the
    // others were not tried, and no row fails for the package, which was never begun.
    void aMergeFailsOnTheFileThatFailed() {
        QTemporaryDir dir;
        const QString first = writeFile(dir, "first.pdb", docBook("One."));
        const QString bad = writeFile(dir, "bad.pdb", "too short for a header");
        const QString last = writeFile(dir, "last.pdb", docBook("Two."));
        Window w;
        for (const QString& path : {first, bad, last}) {
            w->sourceList().AddF(path);
        }
        showTask(w, TaskId::Merge);
        get<QLineEdit>(*w, "MSText")->setText(dir.path());
        w->BConvertClick();
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        const ShownBox& results = w.prompter->shown[0];
        QCOMPARE(results.kind, PromptKind::Error);
        QVERIFY2(results.text.endsWith("0 of 3 entries converted; 1 failed, 2 not tried."), qPrintable(results.text));
        QCOMPARE(results.rows.size(), std::size_t(3));
        for (const ResultRow& row : results.rows) {
            if (row.path == bad) {
                QCOMPARE(row.outcome, RowOutcome::Failed);
                QVERIFY2(row.text.contains(bad) && row.text.contains("not a Palm database"), qPrintable(row.text));
            } else {
                QVERIFY2(row.path == first || row.path == last, qPrintable(row.path));
                QCOMPARE(row.outcome, RowOutcome::NotDone);
            }
        }
        QVERIFY(!QFileInfo::exists(dir.filePath("Package.pdb")));
    }

    // Convert with nothing in the list says so on every task that takes the list, and the focus goes
    // where files are added.
    void convertWithAnEmptyListSaysSo_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < folderCases().size(); ++i) {
            QTest::newRow(folderCases()[i].field) << i;
        }
    }
    void convertWithAnEmptyListSaysSo() {
        QFETCH(int, index);
        const FolderCase c = folderCases()[index];
        QTemporaryDir dir;
        Window w;
        showActive(*w.window);
        showTask(w, c.task);
        get<QLineEdit>(*w, c.field)->setText(dir.path());
        w->BConvertClick();
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QVERIFY2(w.prompter->shown[0].text.startsWith("Add files to the list first"),
                 qPrintable(w.prompter->shown[0].text));
        QVERIFY(w->sourceList().BtnAddFile->hasFocus());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // A retrieval that meets a database of another kind shows no box on the way: the results tell it,
    // in the words and with the full path of the file.
    void retrievalTellsOtherKindsInItsResultsAlone() {
        QTemporaryDir dir;
        const QString book = writeFile(dir, "book.pdb", docBook("Some text."));
        const QString stored = writeFile(dir, "stored.pdb", storedFile("hello", "hello.txt"));
        Window w;
        w->sourceList().AddF(book);
        w->sourceList().AddF(stored);
        showTask(w, TaskId::Retrieve);
        get<QLineEdit>(*w, "TxtDoc")->setText(dir.path());
        w->BConvertClick();
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        const ShownBox& results = w.prompter->shown[0];
        QCOMPARE(results.rows.size(), std::size_t(2));
        QCOMPARE(results.rows[1].outcome, RowOutcome::Skipped);
        QCOMPARE(results.rows[1].text,
                 "\"" + stored + "\" is a stored file; Folidex reads " + QString::fromLatin1(readableBookKinds()));
    }

    // A merge with an entry that takes no part: the rest go into the package, and it says so.
    void aMergeTellsWhatWentIn() {
        QTemporaryDir dir;
        const QString book = writeFile(dir, "book.pdb", docBook("A book."));
        const QString text = writeFile(dir, "notes.txt", "notes");
        Window w;
        w->sourceList().AddF(book);
        w->sourceList().AddF(text);
        showTask(w, TaskId::Merge);
        get<QLineEdit>(*w, "MSText")->setText(dir.path());
        w->BConvertClick();
        const ShownBox& results = w.prompter->shown.back();
        QCOMPARE(results.text, QStringLiteral("1 of 2 entries merged; 1 skipped.\nRemove the 1 entries merged from the "
                                              "list?"));
        QCOMPARE(results.rows.size(), std::size_t(3));
        QCOMPARE(results.rows[2].outcome, RowOutcome::Included);
        QCOMPARE(results.rows[2].text, "Taken into " + dir.filePath("Package.pdb"));
    }

    // A failure stops the run: the results lead with it, and the entries after it are not done.
    // An archive of several books: one e-book each, and one book that fails keeps the archive in the
    // list, its failure stopping the run as any does.
    void anArchiveIsDoneOnlyWhenEveryBookOfItIs() {
        QTemporaryDir dir;
        const QByteArray book = "<?xml version=\"1.0\"?><FictionBook><body><p>One.</p></body></FictionBook>";
        const QString first = writeFile(dir, "first.fb2", book);
        const QString second = writeFile(dir, "second.fb2", "<FictionBook><body><p>x</body>");
        const QString archive = dir.filePath("stories.fb2.zip");
        QCOMPARE(QProcess::execute("zip", {"-q", "-j", archive, first, second}), 0);
        Window w;
        w->sourceList().AddF(archive);
        w.press(SkinConvert);
        w->BConvertClick();
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        const ShownBox& box = w.prompter->shown[0];
        QCOMPARE(box.kind, PromptKind::Error);
        QVERIFY2(box.text.contains("its book \"second.fb2\""), qPrintable(box.text));
        QVERIFY2(box.text.endsWith("The run stopped there: 0 of 1 entries converted; 1 failed."), qPrintable(box.text));
        QCOMPARE(box.rows.size(), std::size_t(2));
        QCOMPARE(box.rows[0].text, "Written to " + dir.filePath("stories.fb2_zip-first.PDB"));
        QCOMPARE(box.rows[1].outcome, RowOutcome::Failed);
        QCOMPARE(w->sourceList().captions(), QStringList({archive}));
    }

    void aFailureStopsTheRunAndSaysSo() {
        QTemporaryDir dir;
        const QString a = writeFile(dir, "a.txt", "text");
        const QString b = writeFile(dir, "b.txt", "text");
        // A folder where the e-book should go: the write fails whoever runs the test.
        QDir(dir.path()).mkdir("a_txt.PDB");
        Window w;
        w->sourceList().AddF(a);
        w->sourceList().AddF(b);
        w.press(SkinConvert);
        w->BConvertClick();
        QVERIFY(!w->busy());
        QCOMPARE(w->skin().progress(), 0);
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        const ShownBox& box = w.prompter->shown[0];
        QCOMPARE(box.kind, PromptKind::Error);
        QVERIFY2(box.text.contains("a_txt.PDB"), qPrintable(box.text));
        QCOMPARE(box.rows.size(), std::size_t(2));
        QCOMPARE(box.rows[0].outcome, RowOutcome::Failed);
        QCOMPARE(box.rows[1].outcome, RowOutcome::NotDone);
        QCOMPARE(w->sourceList().count(), 2);
        QVERIFY(!QFileInfo::exists(dir.filePath("b_txt.PDB")));
    }

    // A folder in the list is "books/" to the user wherever it is named: in the list's tooltip, and
    // in the results and messages of a task that passes it over.
    void aFolderIsNamedAsTheUserSeesIt_data() {
        QTest::addColumn<int>("task");
        QTest::addColumn<QString>("choice");
        QTest::newRow("store each file") << int(TaskId::Store) << "File2PDB";
        QTest::newRow("file retrieval") << int(TaskId::Unstore) << "";
        QTest::newRow("merge") << int(TaskId::Merge) << "";
    }
    void aFolderIsNamedAsTheUserSeesIt() {
        QFETCH(int, task);
        QFETCH(QString, choice);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("books");
        const QString shown = dir.filePath("books") + "/";
        Window w;
        w->sourceList().AddF(dir.filePath("books"));
        QCOMPARE(w->sourceList().FList->item(0)->toolTip(), shown);
        showTask(w, TaskId(task));
        if (!choice.isEmpty()) {
            get<QRadioButton>(*w, qPrintable(choice))->click();
        }
        w->BConvertClick();
        QVERIFY(!w.prompter->shown.empty());
        int folderRows = 0;
        for (const ShownBox& box : w.prompter->shown) {
            QVERIFY2(!(box.text + box.detail).contains("*.*"), qPrintable(box.text + box.detail));
            for (const ResultRow& row : box.rows) {
                QVERIFY2(!(row.entry + row.path + row.text).contains("*.*"), qPrintable(row.text));
                if (row.entry == QLatin1String("books/")) {
                    ++folderRows;
                    QCOMPARE(row.path, shown);
                    QVERIFY2(row.text.contains(shown), qPrintable(row.text));
                }
            }
        }
        QCOMPARE(folderRows, 1);
    }
};

FOLIDEX_GUI_TEST(RunTruthTest);
#include "RunTruthTest.moc"
