// The retrieval page writes text files, EPUB books or HTML pages as chosen, and walks the folders in
// the list: each book below a folder is written below the chosen folder in the same layout, every
// other database is named and passed over, and a folder counts as done when one of its books was
// written and none failed.
#include "GuiTest.h"
#include "app/SkinObject.h"
#include "app/SourceList.h"
#include "core/DocLayout.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

QByteArray docBook(const std::string& text, const char* typeCreator = nullptr) {
    std::string book = BuildDocDatabase(text, "Book", {});
    if (typeCreator != nullptr) {
        book.replace(60, 8, typeCreator); // the header's type and creator
    }
    return QByteArray(book.data(), qsizetype(book.size()));
}

// A collection: two books in nested folders and an eReader book beside one of them.
struct Collection {
    QTemporaryDir dir;
    QString root = dir.filePath("books");
    QString out = dir.filePath("out");
    QString single; // a book listed on its own
    Collection() {
        QDir(dir.path()).mkpath("books/shelf/row");
        QDir(dir.path()).mkdir("out");
        writeFile(dir, "books/first.pdb", docBook("Chapter 1\n\nThe first book.\n"));
        writeFile(dir, "books/shelf/row/second.PRC", docBook("The second book.\n"));
        writeFile(dir, "books/shelf/novel.pdb", docBook("Not ours to read.", "ToGoToGo"));
        single = writeFile(dir, "single.pdb", docBook("A book on its own.\n"));
    }
};

// The retrieval's last page, with the list holding the collection's folder and its single book.
void prepare(Window& w, const Collection& c, const char* format) {
    w->sourceList().AddF(c.root);
    w->sourceList().AddF(c.single);
    w.press(SkinExtract);
    get<QLineEdit>(*w, "TxtDoc")->setText(c.out);
    get<QRadioButton>(*w, format)->click();
}

} // namespace

class RetrieveTaskTest : public QObject {
    Q_OBJECT
private slots:
    void theFormatChosenIsWrittenInTheFoldersLayout_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("begins");
        QTest::newRow("text") << "FormatText"
                              << ".pdb.txt" << QByteArray("The second book.");
        QTest::newRow("EPUB") << "FormatEpub"
                              << ".epub" << QByteArray("PK\x03\x04");
        QTest::newRow("HTML") << "FormatHtml"
                              << ".html" << QByteArray("<!DOCTYPE html>");
    }

    void theFormatChosenIsWrittenInTheFoldersLayout() {
        QFETCH(QString, format);
        QFETCH(QString, extension);
        QFETCH(QByteArray, begins);
        const Collection c;
        Window w;
        prepare(w, c, qPrintable(format));
        w.prompter->answers = {true};
        w->BConvertClick();

        const QString second = c.out + "/shelf/row/second" + (extension == ".pdb.txt" ? ".PRC.txt" : extension);
        QVERIFY2(readFile(second).startsWith(begins), qPrintable(second));
        for (const char* name : {"first", "single"}) {
            QVERIFY2(QFileInfo::exists(c.out + "/" + name + extension), name);
        }
        QVERIFY(!QFileInfo::exists(c.out + "/shelf/novel" + extension));
        // The iSilo book is named in its own box and in the results; the walk's books each have
        // their row, and the folder and the single book are the two entries done.
        const ShownBox& results = w.prompter->shown.back();
        QCOMPARE(results.rows.size(), std::size_t(4));
        const auto skipped = std::find_if(results.rows.begin(), results.rows.end(),
                                          [](const ResultRow& r) { return r.outcome == RowOutcome::Skipped; });
        QVERIFY(skipped != results.rows.end());
        QVERIFY2(skipped->text.contains("iSilo book"), qPrintable(skipped->text));
        QVERIFY2(results.text.startsWith("2 "), qPrintable(results.text));
        QCOMPARE(w->sourceList().count(), 0);
    }

    // A book below a folder that cannot be written stops the window's run as any entry does: the
    // results lead with it, naming the file, and the list keeps every entry.
    void aFailedBookBelowAFolderStopsTheRun() {
        const Collection c;
        // A folder where one book's page should go: the write fails whoever runs the test.
        QDir(c.out).mkpath("first.html");
        Window w;
        prepare(w, c, "FormatHtml");
        w->BConvertClick();
        const ShownBox& results = w.prompter->shown.back();
        QCOMPARE(results.kind, PromptKind::Error);
        QVERIFY2(results.text.contains(c.out + "/first.html"), qPrintable(results.text));
        QVERIFY2(results.text.contains("0 of 2 entries converted"), qPrintable(results.text));
        QCOMPARE(w->sourceList().count(), 2);
    }

    // A folder with no book below it, only other databases, was passed over, not converted, and is no
    // failure: the run does not say it is complete, and Yes leaves that folder in the list.
    void aFolderWithoutBooksIsPassedOver() {
        const Collection c;
        QDir(c.dir.path()).mkdir("others");
        writeFile(c.dir, "others/memo.pdb", docBook("Memo", "DATAmemo"));
        Window w;
        w->sourceList().AddF(c.dir.filePath("others"));
        prepare(w, c, "FormatEpub");
        w.prompter->answers = {true};
        w->BConvertClick();
        const ShownBox& results = w.prompter->shown.back();
        QCOMPARE(results.kind, PromptKind::Question);
        QVERIFY2(results.text.startsWith("2 of 3 entries converted; 1 passed over."), qPrintable(results.text));
        QVERIFY(!results.caption.contains("complete"));
        QCOMPARE(w->sourceList().count(), 1);
        QVERIFY(w->sourceList().caption(0).startsWith(c.dir.filePath("others")));
    }

    // A book whose record list points past its end is no empty text: the run fails at it, naming the
    // file and what is wrong, and writes nothing for it.
    void aDamagedBookFailsNamingWhatIsWrong() {
        const Collection c;
        QByteArray damaged = docBook(std::string(9000, 'x'));
        damaged[78 + 8 * 2] = 0x7F; // record 2 far past the end
        const QString path = writeFile(c.dir, "damaged.pdb", damaged);
        Window w;
        w->sourceList().AddF(path);
        w.press(SkinExtract);
        get<QLineEdit>(*w, "TxtDoc")->setText(c.out);
        get<QRadioButton>(*w, "FormatText")->click();
        w->BConvertClick();
        const ShownBox& results = w.prompter->shown.back();
        QCOMPARE(results.kind, PromptKind::Error);
        QCOMPARE(results.rows.size(), std::size_t(1));
        QCOMPARE(results.rows[0].outcome, RowOutcome::Failed);
        QVERIFY2(results.rows[0].text.contains("\"" + path + "\" is not a whole Palm database: record 2 lies outside"),
                 qPrintable(results.rows[0].text));
        QVERIFY(QDir(c.out).isEmpty());
    }
};

FOLIDEX_GUI_TEST(RetrieveTaskTest);
#include "RetrieveTaskTest.moc"
