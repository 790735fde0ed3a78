// Settings kept between runs: the first start, odd stored values, every value after a close, and a
// registry that cannot be used. Each test works on a registry file of its own in a temporary folder.
#include "app/Settings.h"

#include "GuiTest.h"
#include "app/AnsiText.h"
#include "app/PageKit.h"
#include "app/UpDown.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/RetrieveTask.h"
#include "app/tasks/StoreTask.h"
#include "app/tasks/UnstoreTask.h"
#include "platform/Registry.h"
#include "platform/SettingsKey.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <variant>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

RegistryKey settingsKey() {
    return Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey, true);
}

// "Name=value" checks against the window's controls by object name: checked/unchecked, the text, or
// the enabled state.
void verifyControls(MainWindow& window, const QString& checks) {
    for (const QString& check : checks.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = check.section(QLatin1Char('.'), 0, 0);
        const QString rest = check.section(QLatin1Char('.'), 1);
        const QString property = rest.section(QLatin1Char('='), 0, 0);
        const QString expected = rest.section(QLatin1Char('='), 1);
        auto* widget = window.findChild<QWidget*>(name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        QString actual;
        if (property == QLatin1String("checked")) {
            actual = qobject_cast<QAbstractButton*>(widget)->isChecked() ? "yes" : "no";
        } else if (property == QLatin1String("text")) {
            auto* edit = qobject_cast<QLineEdit*>(widget);
            auto* list = qobject_cast<QComboBox*>(widget);
            actual = edit ? edit->text() : list ? list->currentText() : qobject_cast<QLabel*>(widget)->text();
        } else if (property == QLatin1String("enabled")) {
            actual = widget->isEnabled() ? "yes" : "no";
        }
        QVERIFY2(actual == expected, qPrintable(check + QStringLiteral(" but is ") + actual));
    }
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void init() {
        qputenv("FOLIDEX_REGISTRY", QFile::encodeName(m_dir.filePath("registry.reg")));
        Registry::deleteKey(RegistryRoot::CurrentUser, kSettingsKey);
    }

    void firstStart() {
        Window w;
        LoadINI(*w.window);
        verifyControls(*w.window, "f1r2.checked=yes;F2r0.checked=yes;F31.checked=yes;"
                                  "f4r0.checked=yes;f5r0.checked=yes;L2.checked=yes;ZIPL3.checked=yes;"
                                  "C4C2R1.checked=yes;C4C2R1.enabled=no;"
                                  "O1.checked=yes;O2.checked=yes;O3.checked=yes;O4.checked=yes;O5.checked=no;"
                                  "O6.checked=yes;o7.checked=yes;o8.checked=no;udt.checked=no;aad.checked=no;"
                                  "C4C2.checked=no;Folder1.text=;ZIPL2F.text=;ToFileDir.text=;TxtDoc.text=;"
                                  "LF31.text=1;LF32.text=5;Folder1.enabled=no;Compression.text=Standard;"
                                  "Compression.enabled=yes;BookmarksAuto.checked=yes;BookmarkPattern.text=;"
                                  "BookmarkPattern.enabled=no;Reflow.checked=no;DateEpoch.text=1970 (Unix);"
                                  "StoreDateEpoch.text=1970 (Unix);MergeDateEpoch.text=1970 (Unix)");
        QVERIFY(Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey).isOpen());
        QVERIFY(w.prompter->shown.empty());
    }

    void storedValues_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value"); // a number is a DWORD, a text a string
        QTest::addColumn<QString>("checks");
        QTest::newRow("Doc_L 7 is Auto install to")
            << "Doc_L" << QVariant(7u) << "L1.checked=yes;L2.checked=no;UList1.enabled=yes;Folder1.enabled=no";
        QTest::newRow("Doc_L 2 enables the folder") << "Doc_L" << QVariant(2u) << "L3.checked=yes;Folder1.enabled=yes";
        QTest::newRow("File_T7 keeps its directory part")
            << "File_T7" << QVariant("/out/Books") << "ToFileDir.text=/out/";
        QTest::newRow("File_T7 with no separator") << "File_T7" << QVariant("Books") << "ToFileDir.text=";
        QTest::newRow("Doc_O31 beyond the up-down's range") << "Doc_O31" << QVariant(25u) << "LF31.text=25";
        QTest::newRow("Doc_O32 below the range") << "Doc_O32" << QVariant(0u) << "LF32.text=0";
        QTest::newRow("Doc_CO5 as a string is passed over") << "Doc_CO5" << QVariant("1") << "O5.checked=no";
        QTest::newRow("Doc_CO1 0 unchecks, and the compression goes with it")
            << "Doc_CO1" << QVariant(0u) << "O1.checked=no;Compression.enabled=no";
        QTest::newRow("Doc_CO8 any non-zero checks") << "Doc_CO8" << QVariant(42u) << "o8.checked=yes";
        QTest::newRow("Doc_O1 outside its choices") << "Doc_O1" << QVariant(9u) << "f1r0.checked=yes";
        QTest::newRow("Doc_O2 outside, None already selected") << "Doc_O2" << QVariant(5u) << "F2r0.checked=yes";
        QTest::newRow("Doc_O4 outside its choices") << "Doc_O4" << QVariant(0xFFFFFFFFu) << "f4r0.checked=yes";
        QTest::newRow("Doc_O5 3") << "Doc_O5" << QVariant(3u) << "f5r3.checked=yes";
        QTest::newRow("Doc_O1 as a string changes nothing") << "Doc_O1" << QVariant("3") << "f1r2.checked=yes";
        QTest::newRow("Doc_O3 2") << "Doc_O3" << QVariant(2u) << "F33.checked=yes";
        QTest::newRow("Doc_O3 9 is None") << "Doc_O3" << QVariant(9u) << "F31.checked=yes";
        QTest::newRow("Doc_LF of another type leaves the edit")
            << "Doc_LF" << QVariant(3u) << "Folder1.text=" + defaultFolder();
        QTest::newRow("File_L1 beside the source gives way to the folder")
            << "File_L1" << QVariant(1u) << "ZIPL3.checked=yes;ZIPL2F.enabled=yes";
        QTest::newRow("File_L1 0") << "File_L1" << QVariant(0u) << "ZIPAI.checked=yes;UList2.enabled=yes";
        QTest::newRow("File_C2 enables the directions") << "File_C2" << QVariant(1u) << "C4C2R1.enabled=yes";
        QTest::newRow("File_C3 no") << "File_C3" << QVariant(0u) << "C4C2R2.checked=yes";
        QTest::newRow("Doc_O6 1 keeps bytes") << "Doc_O6" << QVariant(1u) << "SrcEnc.text=Keep bytes";
        QTest::newRow("Doc_O6 outside its choices") << "Doc_O6" << QVariant(7u) << "SrcEnc.text=Automatic";
        QTest::newRow("Doc_CP") << "Doc_CP" << QVariant("CP1251") << "DevCP.text=CP1251";
        QTest::newRow("File_C4 1 is UTF-8") << "File_C4" << QVariant(1u) << "TxtEnc.text=UTF-8";
        QTest::newRow("File_C5 1 is EPUB, in UTF-8")
            << "File_C5" << QVariant(1u) << "FormatEpub.checked=yes;TxtEnc.enabled=no;aad.enabled=no";
        QTest::newRow("File_C5 outside its choices") << "File_C5" << QVariant(3u) << "FormatText.checked=yes";
        QTest::newRow("File_C6 removes TealDoc tags") << "File_C6" << QVariant(1u) << "StripTags.checked=yes";
        QTest::newRow("Doc_O7 1 is the best compression")
            << "Doc_O7" << QVariant(1u) << "Compression.text=Best (smallest)";
        QTest::newRow("Doc_O7 outside its choices") << "Doc_O7" << QVariant(5u) << "Compression.text=Standard";
        QTest::newRow("Doc_O8 4 takes the pattern")
            << "Doc_O8" << QVariant(4u) << "BookmarksLines.checked=yes;BookmarkPattern.enabled=yes";
        QTest::newRow("Doc_O8 outside its choices") << "Doc_O8" << QVariant(9u) << "BookmarksAuto.checked=yes";
        QTest::newRow("Doc_O9 1 is the Palm OS epoch") << "Doc_O9" << QVariant(1u) << "DateEpoch.text=1904 (Palm OS)";
        QTest::newRow("Doc_O10 2 is a Plucker book")
            << "Doc_O10" << QVariant(2u) << "FormatPlucker.checked=yes;Device.enabled=yes";
        QTest::newRow("Doc_O11 5 is the high-resolution handheld")
            << "Doc_O11" << QVariant(5u) << "Device.text=Colour, high resolution";
        QTest::newRow("File_D5 outside its choices") << "File_D5" << QVariant(2u) << "MergeDateEpoch.text=1970 (Unix)";
    }

    void storedValues() {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QString, checks);
        RegistryKey key = settingsKey();
        if (value.typeId() == QMetaType::QString) {
            key.writeString(name.toStdString(), value.toString().toStdString());
        } else {
            key.writeDword(name.toStdString(), value.toUInt());
        }
        Window w;
        LoadINI(*w.window);
        verifyControls(*w.window, checks);
    }

    void everyValueAfterClose() {
        {
            Window w;
            w->saveSettings = [&w] { SaveINI(*w.window); };
            LoadINI(*w.window);
            for (const char* name : {"f1r3", "F2r1", "F33", "f4r2", "f5r1", "L3"}) {
                get<QRadioButton>(*w, name)->setChecked(true);
            }
            get<UpDown>(*w, "UD1")->setPosition(7);
            get<UpDown>(*w, "UD2")->setPosition(30);
            for (const char* name : {"O1", "O2", "O3", "O4", "O5", "O6", "o7", "o8"}) {
                get<QCheckBox>(*w, name)->setChecked(!get<QCheckBox>(*w, name)->isChecked());
            }
            get<QLineEdit>(*w, "Folder1")->setText("/books/");
            get<QRadioButton>(*w, "ZIPAI")->setChecked(true);
            get<QLineEdit>(*w, "ZIPL2F")->setText("/store/");
            get<QLineEdit>(*w, "ToFileDir")->setText("/files/");
            get<QLineEdit>(*w, "TxtDoc")->setText("/texts/");
            get<QCheckBox>(*w, "udt")->setChecked(true);
            get<QCheckBox>(*w, "aad")->setChecked(true);
            get<QCheckBox>(*w, "C4C2")->setChecked(true);
            get<QRadioButton>(*w, "C4C2R2")->setChecked(true);
            selectEncoding(get<QComboBox>(*w, "SrcEnc"), "KOI8-R");
            selectEncoding(get<QComboBox>(*w, "DevCP"), "CP1253");
            selectEncoding(get<QComboBox>(*w, "TxtEnc"), "utf-8");
            get<QRadioButton>(*w, "FormatHtml")->setChecked(true);
            get<QCheckBox>(*w, "StripTags")->setChecked(true);
            get<QComboBox>(*w, "Compression")->setCurrentIndex(1);
            get<QRadioButton>(*w, "BookmarksLines")->setChecked(true);
            get<QLineEdit>(*w, "BookmarkPattern")->setText(QString::fromUtf8("^(Глава|Chapter) "));
            get<QCheckBox>(*w, "Reflow")->setChecked(true);
            get<QRadioButton>(*w, "FormatZtxt")->setChecked(true);
            get<QComboBox>(*w, "Device")->setCurrentIndex(2);
            for (const char* name : {"DateEpoch", "StoreDateEpoch", "MergeDateEpoch"}) {
                get<QComboBox>(*w, name)->setCurrentIndex(1);
            }
            QVERIFY(w->close());
        }
        const RegistryKey key = settingsKey();
        const std::pair<const char*, std::uint32_t> numbers[] = {
            {"Doc_O1", 3},  {"Doc_O2", 1},  {"Doc_O3", 2},  {"Doc_O31", 7}, {"Doc_O32", 30}, {"Doc_O4", 2},
            {"Doc_O5", 1},  {"Doc_CO1", 0}, {"Doc_CO2", 0}, {"Doc_CO3", 0}, {"Doc_CO4", 0},  {"Doc_CO5", 1},
            {"Doc_CO6", 0}, {"Doc_CO7", 0}, {"Doc_CO8", 1}, {"Doc_L", 2},   {"File_T10", 1}, {"File_L1", 0},
            {"File_C1", 1}, {"File_C2", 1}, {"File_C3", 0}, {"Doc_O6", 2},  {"File_C4", 1},  {"Doc_O7", 1},
            {"Doc_O8", 4},  {"Doc_CO9", 1}, {"Doc_O9", 1},  {"File_D3", 1}, {"File_D5", 1},  {"File_C5", 2},
            {"File_C6", 1}, {"Doc_O10", 1}, {"Doc_O11", 2}};
        for (const auto& [name, value] : numbers) {
            const RegistryDword read = key.readDword(name);
            QVERIFY2(read.ok(), name);
            QVERIFY2(read.value == value, name);
        }
        const std::pair<const char*, const char*> texts[] = {
            {"Doc_LF", "/books/"},
            {"File_T5", "/store/"},
            {"File_T7", "/files/"},
            {"File_T9", "/texts/"},
            {"Doc_O6N", "KOI8-R"},
            {"Doc_CP", "CP1253"},
            {"Doc_O8N", "^(\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0|Chapter) "}};
        for (const auto& [name, text] : texts) {
            QCOMPARE(key.readString(name).text, std::string(text));
        }

        Window again;
        LoadINI(*again.window);
        verifyControls(*again.window,
                       "f1r3.checked=yes;F2r1.checked=yes;F33.checked=yes;"
                       "LF31.text=7;LF32.text=30;f4r2.checked=yes;f5r1.checked=yes;"
                       "O1.checked=no;O5.checked=yes;o8.checked=yes;L3.checked=yes;"
                       "Folder1.text=/books/;ZIPAI.checked=yes;ZIPL2F.text=/store/;"
                       "ToFileDir.text=/files/;TxtDoc.text=/texts/;udt.checked=yes;aad.checked=yes;"
                       "C4C2.checked=yes;C4C2R2.checked=yes;C4C2R2.enabled=yes;SrcEnc.text=KOI8-R;"
                       "DevCP.text=CP1253;TxtEnc.text=UTF-8;FormatHtml.checked=yes;StripTags.checked=yes;"
                       "Compression.text=Best (smallest);"
                       "BookmarksLines.checked=yes;BookmarkPattern.enabled=yes;Reflow.checked=yes;"
                       "DateEpoch.text=1904 (Palm OS);StoreDateEpoch.text=1904 (Palm OS);"
                       "MergeDateEpoch.text=1904 (Palm OS)");
        QCOMPARE(get<QLineEdit>(*again, "BookmarkPattern")->text(), QString::fromUtf8("^(Глава|Chapter) "));
        QCOMPARE(again->codePage().chosen(), std::string("CP1253"));
    }

    // A group with no button selected writes no value; the value stored before stays as it was.
    void groupsWithoutSelection() {
        RegistryKey key = settingsKey();
        key.writeDword("Doc_L", 2);
        Window w;
        for (QRadioButton* button :
             {get<QRadioButton>(*w, "F31"), get<QRadioButton>(*w, "F32"), get<QRadioButton>(*w, "F33"),
              get<QRadioButton>(*w, "L1"), get<QRadioButton>(*w, "L2"), get<QRadioButton>(*w, "L3"),
              get<QRadioButton>(*w, "ZIPAI"), get<QRadioButton>(*w, "ZIPL2"), get<QRadioButton>(*w, "ZIPL3")}) {
            if (button->group() != nullptr) {
                button->group()->setExclusive(false);
            }
            button->setAutoExclusive(false);
            button->setChecked(false);
        }
        SaveINI(*w.window);
        QCOMPARE(key.readDword("Doc_O3").status, RegistryStatus::Missing);
        QCOMPARE(key.readDword("File_L1").status, RegistryStatus::Missing);
        QCOMPARE(key.readDword("Doc_L").value, 2u);
        QVERIFY(key.readDword("Doc_O1").ok());
        QVERIFY(key.readDword("File_C3").ok());
    }

    // The registry file cannot be made: loading keeps the initial states without a word; saving
    // reports it in one box and the window still closes.
    void unusableRegistry() {
        const QString blocker = m_dir.filePath("not-a-folder");
        writeFile(m_dir, "not-a-folder", "x");
        qputenv("FOLIDEX_REGISTRY", QFile::encodeName(blocker + "/registry.reg"));
        Window w;
        w->saveSettings = [&w] { SaveINI(*w.window); };
        LoadINI(*w.window);
        verifyControls(*w.window, "Folder1.text=" + defaultFolder() + ";L2.checked=yes;f1r2.checked=yes");
        QVERIFY(w.prompter->shown.empty());
        QVERIFY(w->close());
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].kind, PromptKind::Error);
        QVERIFY(w.prompter->shown[0].text.contains("Doc_O1"));
        QVERIFY(w.prompter->shown[0].text.contains("Software\\Orvanta\\Folidex"));
        QVERIFY(w.prompter->shown[0].text.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR)))); // and why
    }
};

FOLIDEX_GUI_TEST(SettingsTest);
#include "SettingsTest.moc"
