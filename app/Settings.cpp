#include "app/Settings.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/AnsiText.h"
#include "app/EbookPages.h"
#include "app/MainWindow.h"
#include "app/MergePages.h"
#include "app/PageKit.h"
#include "app/Prompter.h"
#include "app/RetrievePages.h"
#include "app/StoragePages.h"
#include "app/UnstorePage.h"
#include "app/UpDown.h"
#include "core/Error.h"
#include "platform/Registry.h"

namespace folidex::app {

namespace {

// A number as stored, or nothing when missing; "other type" is told apart so it can leave the
// control alone.
struct Number {
    RegistryStatus status;
    std::uint32_t value;
    bool missing() const { return status == RegistryStatus::Missing; }
    bool ok() const { return status == RegistryStatus::Ok; }
};

Number readNumber(const RegistryKey& key, const char* name) {
    const RegistryDword read = key.readDword(name);
    return {read.status, read.value};
}

// Selecting by code works as a click on a button that is not selected yet; one that is selected
// already stays as it is.
void select(QRadioButton* button) {
    if (!button->isChecked()) {
        button->setChecked(true);
    }
}

// An option group whose value lives in its title label's tag: buttons[n] carries tag n. A number
// outside the choices selects "None" (buttons[0]) and the option becomes 0, so no task ever sees a
// value it has no meaning for.
void loadOptionGroup(const RegistryKey& key, const char* name, QLabel* title,
                     std::initializer_list<QRadioButton*> buttons) {
    const Number stored = readNumber(key, name);
    if (!stored.ok()) {
        return;
    }
    const std::uint32_t value = stored.value < buttons.size() ? stored.value : 0;
    select(buttons.begin()[value]);
    setTag(title, static_cast<int>(value));
}

// A group with no value of its own: the stored number picks the button (0, 1, 2 for first, second,
// third); another number picks `other`; a missing value counts as `whenMissing`. Another type
// leaves the group alone.
void loadChoice(const RegistryKey& key, const char* name, std::uint32_t whenMissing, QRadioButton* first,
                QRadioButton* second, QRadioButton* third, QRadioButton* other) {
    const Number stored = readNumber(key, name);
    if (!stored.ok() && !stored.missing()) {
        return;
    }
    const std::uint32_t value = stored.missing() ? whenMissing : stored.value;
    select(value == 0 ? first : value == 1 ? second : value == 2 ? third : other);
}

void loadCheck(const RegistryKey& key, const char* name, QCheckBox* box) {
    const Number stored = readNumber(key, name);
    if (stored.ok()) {
        box->setChecked(stored.value != 0);
    }
}

void loadUpDown(const RegistryKey& key, const char* name, UpDown* upDown) {
    const Number stored = readNumber(key, name);
    if (stored.ok()) {
        upDown->setPosition(static_cast<int>(static_cast<std::int32_t>(stored.value)));
    }
}

// A missing text empties the edit; one of another type leaves it as it is.
std::optional<QString> readText(const RegistryKey& key, const char* name) {
    const RegistryString read = key.readString(name);
    if (read.ok()) {
        return fromNativePath(read.text);
    }
    if (read.status == RegistryStatus::Missing) {
        return QString();
    }
    return std::nullopt;
}

void loadEdit(const RegistryKey& key, const char* name, QLineEdit* edit) {
    if (const std::optional<QString> text = readText(key, name)) {
        edit->setText(*text);
    }
}

// The index of the selected button, or nothing when none is.
std::optional<std::uint32_t> selectedIndex(std::initializer_list<QRadioButton*> buttons) {
    std::uint32_t index = 0;
    for (QRadioButton* button : buttons) {
        if (button->isChecked()) {
            return index;
        }
        ++index;
    }
    return std::nullopt;
}

// Writes the values in order; the first one that fails ends the saving.
class Saver {
public:
    explicit Saver(RegistryKey& key) : m_key(key) {}

    void number(const char* name, std::uint32_t value) { m_key.writeDword(name, value); }
    void number(const char* name, std::optional<std::uint32_t> value) {
        if (value) {
            m_key.writeDword(name, *value);
        }
    }
    void flag(const char* name, bool on) { m_key.writeDword(name, on ? 1 : 0); }
    void text(const char* name, const QLineEdit* edit) { m_key.writeString(name, toNativePath(edit->text())); }

private:
    RegistryKey& m_key;
};

} // namespace

QString directoryOf(const QString& path) {
    // A colon ends a drive only where a backslash separates directories.
    const QString separators = QDir::separator() == QLatin1Char('\\') ? QStringLiteral("\\/:") : QStringLiteral("/");
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (separators.contains(path.at(i))) {
            return path.left(i + 1);
        }
    }
    return QString();
}

void LoadINI(MainWindow& window) {
    const RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey, true);
    if (!key) {
        return;
    }
    EbookPages& p1 = *window.p1;
    StoragePages& p3 = *window.p3;
    RetrievePages& p2 = *window.p2;

    loadOptionGroup(key, "Doc_O1", p1.F1, {p1.f1r0, p1.f1r1, p1.f1r2, p1.f1r3});
    loadOptionGroup(key, "Doc_O2", p1.F2, {p1.F2r0, p1.F2r1, p1.F2r2});
    loadChoice(key, "Doc_O3", 0, p1.F31, p1.F32, p1.F33, p1.F31);
    loadUpDown(key, "Doc_O31", p1.UD1);
    loadUpDown(key, "Doc_O32", p1.UD2);
    p1.LF31->setText(QString::number(p1.UD1->position()));
    p1.LF32->setText(QString::number(p1.UD2->position()));
    loadOptionGroup(key, "Doc_O4", p1.F4, {p1.f4r0, p1.f4r1, p1.f4r2});
    loadOptionGroup(key, "Doc_O5", p1.F5, {p1.f5r0, p1.f5r1, p1.f5r2, p1.f5r3});

    const char* checkNames[] = {"Doc_CO1", "Doc_CO2", "Doc_CO3", "Doc_CO4",
                                "Doc_CO5", "Doc_CO6", "Doc_CO7", "Doc_CO8"};
    QCheckBox* checks[] = {p1.O1, p1.O2, p1.O3, p1.O4, p1.O5, p1.O6, p1.o7, p1.o8};
    for (std::size_t i = 0; i < std::size(checks); ++i) {
        loadCheck(key, checkNames[i], checks[i]);
    }

    loadChoice(key, "Doc_L", 1, p1.L1, p1.L2, p1.L3, p1.L1);
    p1.L1Click();

    loadEdit(key, "Doc_LF", p1.Folder1);
    loadEdit(key, "File_T5", p3.ZIPL2F);
    if (const std::optional<QString> text = readText(key, "File_T7")) {
        window.p4->ToFileDir->setText(directoryOf(*text));
    }
    loadEdit(key, "File_T9", p2.TxtDoc);

    loadCheck(key, "File_T10", p2.udt);

    loadChoice(key, "File_L1", 1, p3.ZIPAI, p3.ZIPL2, p3.ZIPL3, p3.ZIPAI);
    p3.destinationClick();

    loadCheck(key, "File_C1", p2.aad);
    loadCheck(key, "File_C2", p2.C4C2);
    p2.C4C2Click();

    const Number direction = readNumber(key, "File_C3");
    if (direction.ok()) {
        select(direction.value != 0 ? p2.C4C2R1 : p2.C4C2R2);
    }

    // The page rules once more: with the archive naming chosen, as at every start, a loaded ZIPL2
    // gives way to ZIPL3.
    p3.destinationClick();
    window.p6->destinationClick();
    p3.namingClick();
}

void SaveINI(MainWindow& window) {
    const EbookPages& p1 = *window.p1;
    const StoragePages& p3 = *window.p3;
    const RetrievePages& p2 = *window.p2;
    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey, true);
    if (!key) {
        window.prompter().error(QStringLiteral("Cannot save the settings: the registry key HKEY_CURRENT_USER%1 "
                                               "cannot be opened (%2). Doc_O1 and the values after it are not saved.")
                                    .arg(QString::fromLatin1(kSettingsKey),
                                         QString::fromLocal8Bit(Registry::location().c_str())));
        return;
    }
    try {
        Saver save(key);
        save.number("Doc_O1", static_cast<std::uint32_t>(tagOf(p1.F1)));
        save.number("Doc_O2", static_cast<std::uint32_t>(tagOf(p1.F2)));
        save.number("Doc_O3", selectedIndex({p1.F31, p1.F32, p1.F33}));
        save.number("Doc_O31", static_cast<std::uint32_t>(p1.UD1->position()));
        save.number("Doc_O32", static_cast<std::uint32_t>(p1.UD2->position()));
        save.number("Doc_O4", static_cast<std::uint32_t>(tagOf(p1.F4)));
        save.number("Doc_O5", static_cast<std::uint32_t>(tagOf(p1.F5)));
        save.flag("Doc_CO1", p1.O1->isChecked());
        save.flag("Doc_CO2", p1.O2->isChecked());
        save.flag("Doc_CO3", p1.O3->isChecked());
        save.flag("Doc_CO4", p1.O4->isChecked());
        save.flag("Doc_CO5", p1.O5->isChecked());
        save.flag("Doc_CO6", p1.O6->isChecked());
        save.flag("Doc_CO7", p1.o7->isChecked());
        save.flag("Doc_CO8", p1.o8->isChecked());
        save.number("Doc_L", selectedIndex({p1.L1, p1.L2, p1.L3}));
        save.text("Doc_LF", p1.Folder1);
        save.text("File_T5", p3.ZIPL2F);
        save.text("File_T7", window.p4->ToFileDir);
        save.text("File_T9", p2.TxtDoc);
        save.flag("File_T10", p2.udt->isChecked());
        save.number("File_L1", selectedIndex({p3.ZIPAI, p3.ZIPL2, p3.ZIPL3}));
        save.flag("File_C1", p2.aad->isChecked());
        save.flag("File_C2", p2.C4C2->isChecked());
        save.flag("File_C3", p2.C4C2R1->isChecked());
    } catch (const std::exception& e) {
        window.prompter().error(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace folidex::app
