#pragma once
// What every task of the engine shares: the host it runs in, where its outputs go, how it treats an
// entry that fails, and the report it returns.
//
// A task takes a typed request and a TaskHost and returns a TaskReport. The host shows progress,
// lets its own work run between steps and hears of every entry as it ends; after the task it shows
// the report's closing prompt, or prints the report, as its user expects.
#include "core/Choice.h"
#include "core/PalmDate.h"
#include "task/Messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

constexpr int kProgressMax = 1000;

// Thrown out of TaskHost::yield when the user stops a task. Tasks let it pass; the objects that own
// what a task made so far (temporary files, working files) remove it as they go out of scope.
struct TaskCancelled {};

enum class EntryOutcome {
    Written, // the entry's output is in place (or queued for a Palm Desktop user)
    Skipped, // the entry was passed over; reason says why
    Failed,  // reading or writing failed; message names the file
};

enum class SkipReason {
    None,
    Missing,   // nothing at that path (any more)
    WrongKind, // a file of a kind this task does not take
    Kept,      // the output's name is held by a file that was not to be replaced; message names it
    // A file that a folder's walk came upon and the task does not take (another kind of database):
    // told by its message, and no failure of the task.
    NotTaken,
};

struct EntryReport {
    std::string source; // the entry as the request listed it
    EntryOutcome outcome = EntryOutcome::Written;
    std::string output; // Written: the path written, or the path it was queued under
    bool queued = false;
    SkipReason reason = SkipReason::None;
    std::string message; // Skipped and Failed: what happened, naming the file
    // Written: characters of the text that its target code page has no form for, each written as "?".
    std::size_t charactersWithoutForm = 0;
    // Written: why the source, which the request asked to delete, is kept (its output lacks part of
    // it, or it could not be deleted), naming it; empty when it was deleted or was not to be.
    std::string sourceKept;
    std::optional<Prompt> prompt; // Skipped: the prompt a host shows at once, if any
    // Skipped for its kind (WrongKind, NotTaken), or written by a task that reads or makes several
    // kinds: what the file is ("an eReader book", "a zTXT book"), for a summary.
    std::string kind;
};

// What became of one entry of the request's list, by the rule every host reads: an entry the user
// asked for that was not done is a failure; what a folder's walk met and named without being asked
// (another kind of database) is passed over, and no failure.
enum class ListOutcome {
    Written,    // its output is written
    Queued,     // its output is queued for a Palm Desktop user
    Included,   // taken into the run's one output (a merge, an archive)
    Kept,       // not written, so as not to replace a file
    Missing,    // nothing at that path
    WrongKind,  // a file of a kind the task does not take
    PassedOver, // a folder whose walk met nothing the task takes
    Failed,     // reading or writing failed
    NotReached, // a failure stopped the run before it, or the run made no output to take it into
};

struct ListEntryVerdict {
    std::string entry; // as the list holds it
    ListOutcome outcome = ListOutcome::Written;
    // The report's entry that decided it (for a walked folder, the first entry below it that was not
    // done, or its first written), or none for Included and NotReached.
    std::optional<std::size_t> report;
};

struct TaskCounts {
    std::size_t done = 0;   // written, queued or included
    std::size_t queued = 0; // of done: queued for a Palm Desktop user
    std::size_t kept = 0;
    std::size_t missing = 0;
    std::size_t wrongKind = 0;
    std::size_t passedOver = 0;
    std::size_t failed = 0;
    std::size_t notReached = 0;

    // Entries the user asked for that were not done.
    std::size_t failures() const { return kept + missing + wrongKind + failed + notReached; }
    std::size_t total() const { return done + passedOver + failures(); }
};

struct TaskVerdict {
    std::vector<ListEntryVerdict> entries; // one per list entry; per report entry for a run over no list
    TaskCounts counts;
    bool stopped = false; // a failure ended the run early
    bool nothing = false; // the run had nothing to do: no entry and no closing prompt
    // No entry the user asked for failed: the command line's exit status 0, the window's closing prompt.
    bool ok() const { return counts.failures() == 0 && !stopped; }
    // Every entry done (none passed over either).
    bool complete() const { return ok() && counts.passedOver == 0; }
};

struct TaskReport {
    std::vector<EntryReport> entries; // in the order they were handled
    // The request's list as the user gave it (a folder walked stays one entry); empty for a run over
    // no list (a quick text).
    std::vector<std::string> list;
    // What the host shows when the task ran to its end: the closing question or notice.
    std::optional<Prompt> closing;
    bool stopped = false; // a failure ended the task early (FailurePolicy::StopTask)

    // The first entry that failed, or null.
    const EntryReport* failure() const;
    // The outcome of each list entry and their counts.
    TaskVerdict verdict() const;
    // The paths written or queued, in order.
    std::vector<std::string> outputs() const;
};

class TaskHost {
public:
    virtual ~TaskHost() = default;

    // Where the task stands, 0..kProgressMax (callers clamp).
    virtual void setProgress(int value) = 0;
    // Lets the host's own work run between steps. Called often (after each record or file): a host
    // makes it cheap. Throws TaskCancelled when the user has stopped the task.
    virtual void yield() = 0;
    // Each entry of the report as it ends, before the next one starts.
    virtual void entryDone(const EntryReport& entry) { (void)entry; }
    // A text to show as it stands before the task goes on (a stored file's name before it is
    // written out).
    virtual void notice(std::string_view text) { (void)text; }
    // Something the user should know about an entry that still went on (part of a source left
    // out); the text names the file.
    virtual void warning(std::string_view text) { (void)text; }
    // Whether the existing file at path, which is not one the task itself makes, may be replaced by
    // its output. A host that cannot ask keeps every such file.
    virtual bool confirmReplace(const std::string& path) {
        (void)path;
        return false;
    }
};

// A host that shows nothing: for library callers that want no interaction.
class SilentTaskHost : public TaskHost {
public:
    void setProgress(int) override {}
    void yield() override {}
};

// Where the databases a task makes go. The numbers are the stored values of the choice.
enum class DestinationKind : int {
    PalmDesktopUser = 0, // staged in the temporary folder, then queued for a Palm Desktop user
    BesideSource = 1,    // in the folder of the source
    IntoFolder = 2,      // into folder
};

template <> struct Choice<DestinationKind> {
    static constexpr std::array<ChoiceWord<DestinationKind>, 3> words{{
        {DestinationKind::PalmDesktopUser, "palm-desktop-user"},
        {DestinationKind::BesideSource, "beside-source"},
        {DestinationKind::IntoFolder, "into-folder"},
    }};
};
static_assert(choiceWordsInOrder<DestinationKind>());

struct Destination {
    DestinationKind kind = DestinationKind::BesideSource;
    std::string folder; // IntoFolder
    int palmUser = -1;  // PalmDesktopUser: the index in the Palm Desktop user list
    bool operator==(const Destination&) const = default;
};

// The install queue of the Palm Desktop users: files put there go to the handheld at the next
// HotSync. The palmdesktop folder implements it; tests fake it.
class InstallQueue {
public:
    virtual ~InstallQueue() = default;
    // The number of users (0: no Palm Desktop; a PalmDesktopUser destination then acts as
    // BesideSource, or as IntoFolder where the task has no source folder).
    virtual int userCount() const = 0;
    // Queues a copy of the file at path for the user with that index. Returns the path of the
    // queued copy. Throws Error naming the file and the reason when it cannot.
    virtual std::string install(int user, const std::string& path) = 0;
};

enum class FailurePolicy {
    StopTask,  // the first failure ends the task and is its last entry
    NextEntry, // a failure is reported and the task goes on with the next entry
};

// What every request carries besides its own choices.
struct TaskSetup {
    // Creation and modification date of every database written, counted from 1970 (runDateIn gives it
    // in the epoch a task's options choose).
    std::int32_t runDate = 0;
    InstallQueue* installQueue = nullptr; // for PalmDesktopUser destinations
    FailurePolicy onFailure = FailurePolicy::StopTask;
    // The device code page: text and titles inside the databases are its bytes (platform/CodePage.h).
    // Empty: the one the environment gives (FOLIDEX_CODEPAGE, else the locale's).
    std::string codePage;
    // The user named the code page (a setting, --codepage, FOLIDEX_CODEPAGE) rather than taking the
    // locale's: a reader then never takes a book's text for UTF-8 on its own.
    bool codePageChosen = false;
};

// The run date as the date fields store it in epoch (the setup's own for Unix1970).
std::int32_t runDateIn(const TaskSetup& setup, DateEpoch epoch);

} // namespace folidex
