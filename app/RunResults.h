#pragma once
// What the window tells after a run, built from the engine's report and its verdict alone: a headline
// and one row for each entry with its outcome. A complete run (every entry done) keeps the task's
// closing prompt, counting the entries done; a run with an entry skipped, failed, not reached or passed
// over says what happened instead, and never that it is complete; a run a failure stopped leads with
// the failure.
#include "task/Messages.h"
#include "task/Task.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace folidex::app {

enum class RowOutcome {
    Written,  // written, at output
    Queued,   // queued for a Palm Desktop user
    Included, // taken into the run's one output (a merge, an archive)
    Kept,     // not written, so as not to replace a file
    Skipped,  // not a file of the task's kind
    Failed,   // could not be done, or was not there
    NotDone,  // not tried: a failure stopped the run before it
};

struct ResultRow {
    QString entry; // the entry's file name
    QString path;  // the entry's full path
    RowOutcome outcome = RowOutcome::Written;
    QString text;   // what happened, naming the file
    QString folder; // Written and Queued: the folder that holds the output
};

struct RunResults {
    // Question: Yes and No; Information and Error: OK.
    PromptKind kind = PromptKind::Information;
    std::optional<MessageId> id; // the closing prompt's entry, when its text is shown
    QString caption;             // empty: the window's caption
    QString text;
    std::vector<ResultRow> rows;
    int done = 0;          // list entries done
    bool complete = false; // no entry asked for failed, and the run not stopped
};

// The report's verdict told: queuedFor is the name of the user outputs were queued for.
RunResults runResults(const TaskReport& report, const QString& queuedFor = {});

// The list entries that were done (written, queued, or taken into the run's output).
std::vector<std::string> doneEntries(const TaskReport& report);

} // namespace folidex::app
