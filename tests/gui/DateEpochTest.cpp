// The dates of the databases a task writes count from the epoch its page chooses: the e-book, the
// storage and the merge pages each give the run date in it.
#include "GuiTest.h"
#include "app/PageKit.h"
#include "app/SkinObject.h"
#include "app/SourceList.h"
#include "app/tasks/TransferChooser.h"
#include "core/DocLayout.h"
#include "core/PalmDate.h"
#include "platform/Files.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

// Reads four bytes, highest first: 00 00 01 02 gives 258. The caller must make sure that offset +
// 4 bytes exist. The cast to an unsigned byte matters where char is signed, since a byte of 80 hex
// or more would otherwise fill the higher bits with ones.
std::uint32_t bigEndian(const QByteArray& bytes, int offset) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes.at(offset + i));
    }
    return value;
}

} // namespace

class DateEpochTest : public QObject {
    Q_OBJECT
private slots:
    // Makes six rows, three tasks by two epochs. Each names the combo box that holds the epoch,
    // the source file to write and the database expected from it.
    void datesCountFromTheEpochChosen_data() {
        QTest::addColumn<int>("task");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("epoch");
        // The merge takes databases as input, so its source must be a real one and not plain text
        // as for the other two.
        const std::string book = BuildDocDatabase("Merged text.", "Book", {});
        const struct {
            TaskId task;
            const char* list;
            const char* source;
            QByteArray bytes;
            const char* output;
        } tasks[] = {
            {TaskId::Ebook, "DateEpoch", "story.txt", "A story.", "story_txt.PDB"},
            {TaskId::Store, "StoreDateEpoch", "notes.txt", "Some notes.", "Archive.zip.pdb"},
            {TaskId::Merge, "MergeDateEpoch", "book.pdb", QByteArray(book.data(), qsizetype(book.size())),
             "Package.pdb"},
        };
        for (const auto& t : tasks) {
            for (const DateEpoch epoch : {DateEpoch::Unix1970, DateEpoch::Palm1904}) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(t.list, choiceWord(epoch).data())))
                    << int(t.task) << t.list << t.source << t.bytes << t.output << choiceNumber(epoch);
            }
        }
    }

    void datesCountFromTheEpochChosen() {
        QFETCH(int, task);
        QFETCH(QString, list);
        QFETCH(QString, source);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, output);
        QFETCH(int, epoch);
        QTemporaryDir dir;
        Window w;
        w->sourceList().AddF(writeFile(dir, source, bytes));
        WindowTask& shown = w->task(TaskId(task));
        // A task without a skin button of its own is reached through the transfer chooser: choose
        // it there, open the binary page and go on with Next.
        if (shown.skinButton() == 0) {
            w->task<TransferChooser>().choose(shown.id());
            w.press(SkinBinary);
            w->BNextClick();
        } else {
            w.press(shown.skinButton());
        }
        shown.pages()->setCurrentIndex(shown.pages()->count() - 1);
        // The storage and the merge write into a folder.
        for (const char* folder : {"ZIPL2F", "MSText"}) {
            // Both fields are filled whichever task runs, so that every row can look for its
            // output in the same directory.
            get<QLineEdit>(*w, folder)->setText(dir.path());
        }
        selectListChoice(get<QComboBox>(*w, qPrintable(list)), epoch);
        w->BConvertClick();

        const QByteArray written = readFile(dir.filePath(output));
        // The dates take up bytes 36 to 43, so a missing or short file has to fail here, before
        // bigEndian reads past its end.
        QVERIFY2(written.size() > 78, qPrintable(output));
        const auto today = static_cast<std::uint32_t>(runDate(SystemClock(), choiceFromNumber<DateEpoch>(epoch)));
        QCOMPARE(bigEndian(written, 36), today); // created
        QCOMPARE(bigEndian(written, 40), today); // modified
        // Guards against both epochs giving the same number. From 1904 to 1970 is 2082844800
        // seconds, so a present-day count from 1904 is above 2147483648 and has the top bit set,
        // while one from 1970 stays below it until 2038.
        QCOMPARE((today & 0x80000000U) != 0, epoch == choiceNumber(DateEpoch::Palm1904));
    }
};

FOLIDEX_GUI_TEST(DateEpochTest);
#include "DateEpochTest.moc"
