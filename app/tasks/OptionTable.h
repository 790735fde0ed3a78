#pragma once
// The one declaration of a task's options: each row binds a control of its pages to the field of the
// engine's option struct it sets, with the name the value is kept under between runs and the word the
// command line gives it (where it has one). options(), setOptions() and the stored values all follow
// from the rows:
//
//     m_options.check(m_compress, [](EbookOptions& o) -> bool& { return o.conversion.compress; },
//                     "Doc_CO1", "--no-compress");
//
// Rows are kept in the order their values are stored. A row with no stored name is not kept.
#include "app/tasks/StoredValues.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace folidex::app {

class UpDown;

class DeviceCodePage;

// How a line edit's text becomes the engine's: desktop text (UTF-8) or a path's bytes. Codes inside a
// database (bytes of the device code page) have rows of their own.
enum class TextForm { Utf8, Path };

// The control sides of the rows, apart from the options they bind (PageKit's helpers).
namespace optionrow {
bool checked(const QCheckBox* box);
void setChecked(QCheckBox* box, bool on);
int chosen(const QButtonGroup* group);
void choose(QButtonGroup* group, int number);
int listed(const QComboBox* list);
void list(QComboBox* list, int number);
std::string encoding(const QComboBox* list);
void setEncoding(QComboBox* list, const std::string& wordOrName);
int position(const UpDown* upDown);
void setPosition(UpDown* upDown, int position);
std::string text(const QLineEdit* edit, TextForm form);
void setText(QLineEdit* edit, const std::string& text, TextForm form);
std::string deviceText(const QLineEdit* edit, const DeviceCodePage& codePage);
void setDeviceText(QLineEdit* edit, const std::string& bytes, const DeviceCodePage& codePage);
// A list of code pages whose first item is the environment's (the empty name), and the window's choice.
void chooseCodePage(const QComboBox* list, DeviceCodePage& codePage);
void showCodePage(QComboBox* list, const DeviceCodePage& codePage);
void storeCodePage(StoredValues& values, const char* name, DeviceCodePage& codePage);
std::string folder(const QLineEdit* edit); // with its final separator
} // namespace optionrow

template <class Options> class OptionTable {
public:
    template <class T> using Field = std::function<T&(Options&)>;

    struct Row {
        const char* stored = nullptr; // the stored value's name, or none
        const char* word = nullptr;   // the command-line option, or none
        std::function<void(Options&)> read;
        std::function<void(Options)> write; // a copy, for the field accessors
        std::function<void(StoredValues&, Options&)> store;
    };

    OptionTable& check(QCheckBox* box, Field<bool> field, const char* stored = nullptr, const char* word = nullptr) {
        return add({stored, word, [=](Options& o) { field(o) = optionrow::checked(box); },
                    [=](Options o) { optionrow::setChecked(box, field(o)); },
                    [=](StoredValues& v, Options& o) { v.flag(stored, field(o)); }});
    }

    // A radio group whose ids are the choice's numbers. With whenMissing, a group with no button
    // selected reads as it and saves nothing, and a missing stored value loads as it.
    template <class E>
    OptionTable& group(QButtonGroup* g, Field<E> field, const char* stored = nullptr, const char* word = nullptr,
                       std::optional<E> whenMissing = std::nullopt) {
        return add({stored, word,
                    [=](Options& o) {
                        const int n = optionrow::chosen(g);
                        field(o) = n < 0 && whenMissing ? *whenMissing : choiceFromNumber<E>(n);
                    },
                    [=](Options o) { optionrow::choose(g, choiceNumber(field(o))); },
                    [=](StoredValues& v, Options& o) {
                        if (whenMissing)
                            v.choice(stored, field(o), optionrow::chosen(g) >= 0, *whenMissing);
                        else
                            v.choice(stored, field(o));
                    }});
    }

    // A drop-down list of a choice (each item's data its number).
    template <class E>
    OptionTable& list(QComboBox* l, Field<E> field, const char* stored = nullptr, const char* word = nullptr) {
        return add({stored, word, [=](Options& o) { field(o) = choiceFromNumber<E>(optionrow::listed(l)); },
                    [=](Options o) { optionrow::list(l, choiceNumber(field(o))); },
                    [=](StoredValues& v, Options& o) { v.choice(stored, field(o)); }});
    }

    // A list of an encoding rule's words and encoding names: the rule (its Named value for a name) and
    // the name, stored under two names.
    template <class E>
    OptionTable& encoding(QComboBox* l, Field<E> field, Field<std::string> name, const char* stored,
                          const char* storedName, const char* word = nullptr) {
        add({stored, word,
             [=](Options& o) {
                 const std::string chosen = optionrow::encoding(l);
                 const std::optional<E> rule = choiceFromWord<E>(chosen);
                 field(o) = rule && *rule != E::Named ? *rule : E::Named;
                 name(o) = field(o) == E::Named ? chosen : std::string();
             },
             [=](Options o) {
                 optionrow::setEncoding(l, field(o) == E::Named ? name(o) : std::string(choiceWord(field(o))));
             },
             [=](StoredValues& v, Options& o) { v.choice(stored, field(o)); }});
        return add({storedName, nullptr, {}, {}, [=](StoredValues& v, Options& o) { v.text(storedName, name(o)); }});
    }

    OptionTable& upDown(UpDown* u, Field<int> field, const char* stored = nullptr, const char* word = nullptr) {
        return add({stored, word, [=](Options& o) { field(o) = optionrow::position(u); },
                    [=](Options o) { optionrow::setPosition(u, field(o)); },
                    [=](StoredValues& v, Options& o) { v.number(stored, field(o)); }});
    }

    OptionTable& text(QLineEdit* edit, Field<std::string> field, TextForm form, const char* stored = nullptr,
                      const char* word = nullptr) {
        return add({stored, word, [=](Options& o) { field(o) = optionrow::text(edit, form); },
                    [=](Options o) { optionrow::setText(edit, field(o), form); },
                    [=](StoredValues& v, Options& o) { v.text(stored, field(o)); }});
    }

    // Bytes of the device code page, as a database holds its codes.
    OptionTable& deviceText(QLineEdit* edit, Field<std::string> field, const DeviceCodePage& codePage,
                            const char* stored = nullptr, const char* word = nullptr) {
        const DeviceCodePage* in = &codePage;
        return add({stored, word, [=](Options& o) { field(o) = optionrow::deviceText(edit, *in); },
                    [=](Options o) { optionrow::setDeviceText(edit, field(o), *in); },
                    [=](StoredValues& v, Options& o) { v.text(stored, field(o)); }});
    }

    // The list of the window's device code page. The code page is the window's rather than a field of
    // the options: every task works in it, and the run's setup carries it to the engine.
    OptionTable& codePage(QComboBox* list, DeviceCodePage& codePage, const char* stored, const char* word = nullptr) {
        DeviceCodePage* in = &codePage;
        return add({stored, word, [=](Options&) { optionrow::chooseCodePage(list, *in); },
                    [=](Options) { optionrow::showCodePage(list, *in); },
                    [=](StoredValues& v, Options&) { optionrow::storeCodePage(v, stored, *in); }});
    }

    // A folder field: the engine takes it with its final separator; it is stored as typed (folderOnly:
    // only its folder part is loaded).
    OptionTable& folder(QLineEdit* edit, Field<std::string> field, const char* stored = nullptr,
                        const char* word = nullptr, bool folderOnly = false) {
        return add({stored, word, [=](Options& o) { field(o) = optionrow::folder(edit); },
                    [=](Options o) { optionrow::setText(edit, field(o), TextForm::Path); },
                    [=](StoredValues& v, Options& o) {
                        field(o) = optionrow::text(edit, TextForm::Path);
                        v.text(stored, field(o), folderOnly);
                    }});
    }

    // Any other binding, written out.
    OptionTable& add(Row row) {
        m_rows.push_back(std::move(row));
        return *this;
    }

    Options options() const {
        Options o;
        for (const Row& row : m_rows)
            if (row.read)
                row.read(o);
        return o;
    }

    // Sets the controls as clicks would, then runs the pages' rules.
    void setOptions(const Options& o) const {
        for (const Row& row : m_rows)
            if (row.write)
                row.write(o);
        if (m_rules)
            m_rules();
    }

    // What the pages enable and choose by the options set (run after setOptions).
    void setRules(std::function<void()> rules) { m_rules = std::move(rules); }

    // The rows' stored values, loaded into the pages (as setOptions) or saved from them.
    void storedValues(StoredValues& values) const {
        Options o = options();
        for (const Row& row : m_rows)
            if (row.stored && row.store)
                row.store(values, o);
        if (values.isLoading())
            setOptions(o);
    }

    const std::vector<Row>& rows() const { return m_rows; }

private:
    std::vector<Row> m_rows;
    std::function<void()> m_rules;
};

} // namespace folidex::app
