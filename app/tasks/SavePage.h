#pragma once
// The "Save files to" page of the tasks that write databases: into a Palm Desktop user's install
// queue, beside each source (where the task offers it), or into a folder; the user list of this
// computer's Palm Desktop users; the rule that enables the user list and the folder with their choice;
// and the checks before a run. Its options are the task's Destination.
#include "app/tasks/OptionTable.h"
#include "task/Task.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace folidex::app {

class Prompter;

// The page's form: its controls' names and texts. beside null: the task offers no place beside the
// source (the rows below move up to its place).
struct SavePageForm {
    const char* page;
    const char* title; // the title label, or null for none
    const char* install;
    const char* users;
    const char* beside;
    QString besideText;
    const char* into;
    QString intoText;
    const char* folder;
    const char* browse;
    QString what;       // what is saved, for the checks: "the e-books"
    QString usersHint;  // what a screen reader says of the user list
    QString folderHint; // and of the folder field
    QString tips;       // empty: none
};

class SavePage : public QWidget {
    Q_OBJECT
public:
    SavePage(Prompter& prompter, const SavePageForm& form, QWidget* parent);

    // The Palm Desktop users, the last user selected.
    void setPalmUsers(const QStringList& names, int lastUser);
    // The user chosen, for the results.
    QString queuedFor() const;
    // Beside the source is offered only while allowed (not for an archive); when not, that choice
    // gives way to the folder.
    void setBesideAllowed(bool allowed);
    DestinationKind kind() const;
    // The choice's checks before a run: a user to install to, or a folder that exists.
    bool ready();
    // The folder its browse dialog starts in when the field is empty.
    void setBrowseFallback(std::function<QString()> fallback) { m_fallback = std::move(fallback); }

    // The destination's rows of a task's option table: its kind (whenMissing: the kind with no button
    // chosen), its folder and its user.
    template <class Options>
    void bindKind(OptionTable<Options>& table, typename OptionTable<Options>::template Field<Destination> field,
                  const char* stored, DestinationKind whenMissing) {
        table.template group<DestinationKind>(
            m_kind, [field](Options& o) -> DestinationKind& { return field(o).kind; }, stored, nullptr, whenMissing);
    }
    template <class Options>
    void bindFolder(OptionTable<Options>& table, typename OptionTable<Options>::template Field<Destination> field,
                    const char* stored, const char* word = nullptr) {
        table.folder(
            m_folder, [field](Options& o) -> std::string& { return field(o).folder; }, stored, word);
    }
    template <class Options>
    void bindUser(OptionTable<Options>& table, typename OptionTable<Options>::template Field<Destination> field) {
        table.add({nullptr,
                   "--install",
                   [this, field](Options& o) { field(o).palmUser = currentUser(); },
                   [this, field](Options o) { setCurrentUser(field(o).palmUser); },
                   {}});
    }

    // Runs the rule: called by the task after its options are set.
    void rule();

private:
    int currentUser() const;
    void setCurrentUser(int user);

    Prompter& m_prompter;
    QString m_what;
    QButtonGroup* m_kind; // ids: DestinationKind
    QComboBox* m_users;
    QLineEdit* m_folder;
    QToolButton* m_browse;
    bool m_besideAllowed = true;
    std::function<QString()> m_fallback;
};

} // namespace folidex::app
