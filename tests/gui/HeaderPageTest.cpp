// The header page: a header shown and saved back (the round trip), the fields that must not change,
// the attributes box, if1's keys, and keeping the page with the selected entry.
#include "GuiTest.h"
#include "app/SkinObject.h"
#include "app/SourceList.h"
#include "app/tasks/HeaderTask.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

void putBE(QByteArray& bytes, int offset, quint32 value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * (size - 1 - i))) & 0xFF);
    }
}

// A database header of 78 bytes, a record list of one entry and 4 data bytes.
QByteArray database(const QByteArray& name, quint16 attributes, qint32 created) {
    QByteArray bytes(78 + 8 + 2 + 4, '\0');
    bytes.replace(0, name.size(), name);
    putBE(bytes, 32, attributes, 2);
    putBE(bytes, 34, 0x0102, 2); // version
    putBE(bytes, 36, static_cast<quint32>(created), 4);
    putBE(bytes, 40, 999993600 + 3600, 4); // a time of day that a save drops
    putBE(bytes, 44, 0, 4);
    putBE(bytes, 48, 7, 4);
    putBE(bytes, 52, 0x11223344, 4); // info offsets, seed, next list: never touched
    putBE(bytes, 56, 0x55667788, 4);
    bytes.replace(60, 8, "TEXtREAd");
    putBE(bytes, 68, 0x99AABBCC, 4);
    putBE(bytes, 72, 0xDDEEFF00, 4);
    putBE(bytes, 76, 1, 2);
    putBE(bytes, 78, 88, 4);
    bytes.replace(88, 4, "data");
    return bytes;
}

struct Page {
    QTemporaryDir dir;
    Window w;
    HeaderTask* p5;
    Page() {
        w.press(SkinView);
        p5 = &w->task<HeaderTask>();
    }
    QString add(const QString& name, const QByteArray& bytes) {
        const QString path = writeFile(dir, name, bytes);
        w->sourceList().AddF(path);
        return path;
    }
    void click(int row) {
        w->sourceList().FList->clearSelection();
        w->sourceList().FList->setCurrentRow(row);
        w->FListClick();
    }
};

} // namespace

class HeaderPageTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip() {
        Page page;
        const QByteArray original = database("  Hello\0\0", 0x8108, 86400);
        const QString path = page.add("book.PRC", original);
        page.click(0);
        HeaderTask& p5 = *page.p5;
        QVERIFY(p5.isEnabled());
        QCOMPARE(get<QLineEdit>(*page.w, "NewTitle")->text(), QStringLiteral("Hello"));
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(get<QCheckBox>(*page.w, qPrintable(QStringLiteral("ac%1").arg(i + 1)))->isChecked(),
                     i == 3 || i == 8 || i == 15);
        }
        QCOMPARE(HeaderTask::dayOf(get<QLineEdit>(*page.w, "Dt1")), QDate(1970, 1, 2));
        QCOMPARE(HeaderTask::dayOf(get<QLineEdit>(*page.w, "Dt2")), QDate(2001, 9, 9));
        QCOMPARE(HeaderTask::dayOf(get<QLineEdit>(*page.w, "Dt3")), QDate(1970, 1, 1));
        QCOMPARE(get<QLineEdit>(*page.w, "if1")->text(), QStringLiteral("7"));
        QCOMPARE(get<QLineEdit>(*page.w, "if2")->text(), QStringLiteral("TEXt"));
        QCOMPARE(get<QLineEdit>(*page.w, "if3")->text(), QStringLiteral("REAd"));
        QCOMPARE(get<QLineEdit>(*page.w, "nr1")->text(), QStringLiteral("1"));
        QCOMPARE(get<QLabel>(*page.w, "ipKind")->text(), QStringLiteral("Kind: DOC book"));

        // Saving unchanged writes the same bytes back, less the time of day of the modification date.
        get<QPushButton>(*page.w, "BtnC3")->click();
        QCOMPARE(page.w.prompter->shown.back().text, QStringLiteral("Save modification successfully."));
        QCOMPARE(page.w.prompter->shown.back().caption, QStringLiteral("Complete"));
        QVERIFY(!p5.isEnabled());
        QVERIFY(get<QLineEdit>(*page.w, "NewTitle")->text().isEmpty());
        QByteArray expected = original;
        expected.replace(0, 32, QByteArray("Hello") + QByteArray(27, '\0'));
        putBE(expected, 40, 999993600, 4);
        QCOMPARE(readFile(path).toHex(), expected.toHex());

        // Edited fields land at their places; the rest stays byte for byte.
        page.click(0);
        get<QLineEdit>(*page.w, "NewTitle")->setText(" Ten chars ");
        get<QCheckBox>(*page.w, qPrintable(QStringLiteral("ac%1").arg(0 + 1)))->setChecked(true);
        get<QCheckBox>(*page.w, qPrintable(QStringLiteral("ac%1").arg(15 + 1)))->setChecked(false);
        p5.chooseDate = [](int& year, int& month, int& day) {
            year = 2001;
            month = 9;
            day = 9;
        };
        get<QToolButton>(*page.w, "BtnDt1")->click();
        get<QLineEdit>(*page.w, "if1")->setText("42");
        get<QLineEdit>(*page.w, "if2")->setText("Zz");
        get<QPushButton>(*page.w, "BtnC3")->click();
        expected.replace(0, 32, QByteArray("Ten chars") + QByteArray(23, '\0'));
        putBE(expected, 32, 0x0109, 2);
        putBE(expected, 36, 999993600, 4);
        putBE(expected, 48, 42, 4);
        expected.replace(60, 4, QByteArray("Zz\0\0", 4));
        QCOMPARE(readFile(path).toHex(), expected.toHex());
    }

    void emptyModificationNumberWritesNothing() {
        Page page;
        const QByteArray original = database("Book", 0, 0);
        const QString path = page.add("a.pdb", original);
        page.click(0);
        get<QLineEdit>(*page.w, "NewTitle")->setText("Changed");
        get<QLineEdit>(*page.w, "if1")->clear();
        get<QPushButton>(*page.w, "BtnC3")->click();
        QCOMPARE(readFile(path), original);
        QCOMPARE(page.w.prompter->shown.back().kind, PromptKind::Error);
        QVERIFY(page.p5->isEnabled());
        QCOMPARE(get<QLineEdit>(*page.w, "NewTitle")->text(), QStringLiteral("Changed"));
    }

    void entriesOfOtherKindsClear() {
        Page page;
        page.add("a.pdb", database("Book", 0, 0));
        page.add("b.txt", "text");
        page.click(0);
        QVERIFY(page.p5->isEnabled());
        page.click(1);
        QVERIFY(!page.p5->isEnabled());
        QVERIFY(get<QLineEdit>(*page.w, "NewTitle")->text().isEmpty());
        QVERIFY(get<QLabel>(*page.w, "ipKind")->text().isEmpty());
    }

    void keyboardSelectionFollows() {
        Page page;
        const QString a = page.add("a.pdb", database("First", 0, 0));
        const QString b = page.add("b.txt", "text");
        const QString c = page.add("c.pdb", database("Second", 0, 0));
        page.click(0);
        QCOMPARE(page.p5->shownPath(), a);
        // Arrow keys move the selection without a click.
        page.w->sourceList().FList->setCurrentRow(2);
        QCOMPARE(page.p5->shownPath(), c);
        QCOMPARE(get<QLineEdit>(*page.w, "NewTitle")->text(), QStringLiteral("Second"));
        page.w->sourceList().FList->setCurrentRow(1);
        QVERIFY(!page.p5->isEnabled());
        QVERIFY(page.p5->shownPath().isEmpty());
        Q_UNUSED(b);
    }

    void missingFileLeavesThePage() {
        Page page;
        const QString path = page.add("a.pdb", database("Book", 0, 0));
        page.click(0);
        QFile::remove(path);
        page.click(0);
        QCOMPARE(get<QLineEdit>(*page.w, "NewTitle")->text(), QStringLiteral("Book"));
        get<QPushButton>(*page.w, "BtnC3")->click();
        QVERIFY(!page.p5->isEnabled());
        QVERIFY(page.w.prompter->shown.empty());
    }

    void modificationKeys() {
        Page page;
        page.add("a.pdb", database("Book", 0, 0));
        page.click(0);
        QLineEdit* if1 = get<QLineEdit>(*page.w, "if1");
        if1->setFocus();
        if1->end(false);
        QTest::keyClicks(if1, "a1-2");
        QCOMPARE(if1->text(), QStringLiteral("712"));
        QTest::keyClick(if1, Qt::Key_Backspace);
        QCOMPARE(if1->text(), QStringLiteral("71"));
        QTest::keyClicks(if1, "23456789");
        QCOMPARE(if1->text(), QStringLiteral("712345678"));
        QTest::keyClick(if1, Qt::Key_Home);
        QTest::keyClick(if1, Qt::Key_Delete);
        QCOMPARE(if1->text(), QStringLiteral("12345678"));
    }

    // Bytes that only have a header's length, and a book whose record lies past its end: the page
    // says what keeps the file from being a whole database, shows no field and saves nothing.
    void implausibleFileIsNamedNotShown_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QByteArray noise(100, '\0');
        for (int i = 0; i < noise.size(); ++i) {
            noise[i] = static_cast<char>(i * 151 + 7);
        }
        QTest::newRow("noise") << noise << "random.pdb\" is not a Palm database: its record list runs past";
        QByteArray pastEnd = database("Book", 0, 0);
        putBE(pastEnd, 78, 5000, 4);
        QTest::newRow("record past the end")
            << pastEnd << "random.pdb\" is not a whole Palm database: record 0 lies outside the file";
    }
    void implausibleFileIsNamedNotShown() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        const QByteArray noise = bytes;
        Page page;
        const QString path = page.add("random.pdb", noise);
        page.click(0);
        QVERIFY(!page.p5->isEnabled());
        QVERIFY(page.p5->shownPath().isEmpty());
        QVERIFY(get<QLineEdit>(*page.w, "nr1")->text().isEmpty());
        QVERIFY2(get<QLabel>(*page.w, "ipText")->text().contains(said),
                 qPrintable(get<QLabel>(*page.w, "ipText")->text()));
        get<QPushButton>(*page.w, "BtnC3")->click();
        QCOMPARE(readFile(path), noise);
        QVERIFY(page.w.prompter->shown.empty());
        // A real database after it shows again, with the page's own prompt.
        page.add("b.pdb", database("Book", 0, 0));
        page.click(1);
        QVERIFY(page.p5->isEnabled());
        QCOMPARE(get<QLabel>(*page.w, "ipText")->text(),
                 QStringLiteral("Please click on left listbox to see/modify file's information"));
    }

    void attributesBox() {
        Page page;
        page.add("a.pdb", database("Book", 0, 0));
        page.click(0);
        QVERIFY(!page.p5->attributesOpen());
        QCOMPARE(page.p5->attributesBox()->height(), 23);
        get<QToolButton>(*page.w, "AttributesToggle")->click();
        QCOMPARE(page.p5->attributesBox()->height(), 174);
        get<QToolButton>(*page.w, "AttributesToggle")->click();
        QCOMPARE(page.p5->attributesBox()->height(), 23);
    }
};

FOLIDEX_GUI_TEST(HeaderPageTest);
#include "HeaderPageTest.moc"
