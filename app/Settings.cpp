#include "app/Settings.h"

#include "app/EbookPages.h"
#include "app/MainWindow.h"
#include "app/MergePages.h"
#include "app/Prompter.h"
#include "app/RetrievePages.h"
#include "app/StoragePages.h"
#include "app/UnstorePage.h"
#include "core/Choice.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SettingsKey.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <optional>

namespace folidex::app {

namespace {

// The options the settings keep, as the pages hold them.
struct StoredOptions {
    EbookOptions ebook;
    ExtractOptions extract;
    StoreOptions store;
    UnstoreOptions unstore;
    std::string codePage = {}; // the device code page chosen; empty: the environment's
    // A group with no button selected keeps its stored value as it is.
    bool tabsChosen = true;
    bool ebookDestinationChosen = true;
    bool storeDestinationChosen = true;
};

// Every stored value with the option it holds, in the order they are loaded and saved.
template <class Values> void eachValue(Values& v, StoredOptions& o) {
    ConversionOptions& c = o.ebook.conversion;
    v.choice("Doc_O1", c.removeLineBreaks);
    v.choice("Doc_O2", c.translateLineBreaks);
    v.choice("Doc_O3", c.tabs, &o.tabsChosen, TabHandling::Keep);
    v.number("Doc_O31", c.lineBreaksPerTab);
    v.number("Doc_O32", c.spacesPerTab);
    v.choice("Doc_O4", c.chinese);
    v.choice("Doc_O5", c.trim);
    v.choice("Doc_O6", c.sourceEncoding);
    v.text("Doc_O6N", c.sourceEncodingName);
    v.text("Doc_CP", o.codePage);
    v.flag("Doc_CO1", c.compress);
    v.flag("Doc_CO2", c.removeHtmlTags);
    v.flag("Doc_CO3", c.ignoreSingleLineBreaks);
    v.flag("Doc_CO4", c.titleFromText);
    v.flag("Doc_CO5", c.deleteOriginal);
    v.flag("Doc_CO6", c.backup);
    v.flag("Doc_CO7", c.convertHtmlEntities);
    v.flag("Doc_CO8", c.removeAllSpaces);
    v.choice("Doc_L", o.ebook.destination.kind, &o.ebookDestinationChosen, DestinationKind::BesideSource);
    v.text("Doc_LF", o.ebook.destination.folder);
    v.text("File_T5", o.store.destination.folder);
    v.text("File_T7", o.unstore.folder, true);
    v.text("File_T9", o.extract.saveTo);
    v.flag("File_T10", o.extract.titleAsFileName);
    v.choice("File_L1", o.store.destination.kind, &o.storeDestinationChosen, DestinationKind::BesideSource);
    v.flag("File_C1", o.extract.completeLineEnds);
    v.flag("File_C2", o.extract.convertChinese);
    bool big5ToGb = o.extract.chineseDirection == ChineseConversion::Big5ToGb;
    v.flag("File_C3", big5ToGb);
    o.extract.chineseDirection = big5ToGb ? ChineseConversion::Big5ToGb : ChineseConversion::GbToBig5;
    v.choice("File_C4", o.extract.encoding);
    v.text("File_C4N", o.extract.encodingName);
}

// Reads each value on its own: one of another type leaves its option as it is; a missing one too,
// unless a default stands in for it (a missing text is empty).
class Loader {
public:
    explicit Loader(const RegistryKey& key) : m_key(key) {}

    template <class E> void choice(const char* name, E& value) {
        if (const RegistryDword read = m_key.readDword(name); read.ok())
            value = choiceFromNumber<E>(static_cast<std::int32_t>(read.value));
    }
    template <class E> void choice(const char* name, E& value, const bool*, E whenMissing) {
        if (m_key.readDword(name).status == RegistryStatus::Missing)
            value = whenMissing;
        else
            choice(name, value);
    }
    // Taken as it is, whatever range the control has.
    void number(const char* name, int& value) {
        if (const RegistryDword read = m_key.readDword(name); read.ok())
            value = static_cast<std::int32_t>(read.value);
    }
    void flag(const char* name, bool& value) {
        if (const RegistryDword read = m_key.readDword(name); read.ok())
            value = read.value != 0;
    }
    // folderOnly: only the text up to and including its last separator is used.
    void text(const char* name, std::string& value, bool folderOnly = false) {
        const RegistryString read = m_key.readString(name);
        if (read.ok())
            value = folderOnly ? directoryPart(read.text) : read.text;
        else if (read.status == RegistryStatus::Missing)
            value.clear();
    }

private:
    const RegistryKey& m_key;
};

// Writes every value; a group with no button selected writes none. Throws Error naming the value
// that cannot be written.
class Saver {
public:
    explicit Saver(RegistryKey& key) : m_key(key) {}

    template <class E> void choice(const char* name, E& value) {
        m_key.writeDword(name, static_cast<std::uint32_t>(choiceNumber(value)));
    }
    template <class E> void choice(const char* name, E& value, const bool* chosen, E) {
        if (*chosen)
            choice(name, value);
    }
    void number(const char* name, int& value) { m_key.writeDword(name, static_cast<std::uint32_t>(value)); }
    void flag(const char* name, bool& value) { m_key.writeDword(name, value ? 1 : 0); }
    void text(const char* name, std::string& value, bool = false) { m_key.writeString(name, value); }

private:
    RegistryKey& m_key;
};

} // namespace

void LoadINI(MainWindow& window) {
    const RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey, true);
    if (!key) {
        return;
    }
    StoredOptions o{window.p1->options(), window.p2->options(), window.p3->options(), window.p4->options()};
    Loader loader(key);
    eachValue(loader, o);
    window.p1->setOptions(o.ebook);
    window.p1->setCodePageChoice(o.codePage);
    window.p2->setOptions(o.extract);
    window.p3->setOptions(o.store);
    window.p4->setOptions(o.unstore);
    // The page rules once more, which may change a loaded choice: with the archive naming, chosen at
    // every start, a destination beside the source gives way to the folder.
    window.p3->destinationClick();
    window.p6->destinationClick();
    window.p3->namingClick();
}

void SaveINI(MainWindow& window) {
    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey, true);
    if (!key) {
        window.prompter().error(
            QStringLiteral("Cannot save the settings: the registry key HKEY_CURRENT_USER\\%1 "
                           "cannot be opened (%2)%3. Doc_O1 and the values after it are not saved.")
                .arg(QLatin1StringView(kSettingsKey.data(), kSettingsKey.size()),
                     QString::fromLocal8Bit(Registry::location().c_str()),
                     key.whyClosed().empty() ? QString() : ": " + QString::fromLocal8Bit(key.whyClosed().c_str())));
        return;
    }
    StoredOptions o{window.p1->options(), window.p2->options(), window.p3->options(), window.p4->options()};
    o.codePage = window.p1->codePageChoice();
    o.tabsChosen = window.p1->tabChoiceMade();
    o.ebookDestinationChosen = window.p1->destinationChoiceMade();
    o.storeDestinationChosen = window.p3->destinationChoiceMade();
    try {
        Saver saver(key);
        eachValue(saver, o);
    } catch (const std::exception& e) {
        window.prompter().error(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace folidex::app
