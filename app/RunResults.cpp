#include "app/RunResults.h"

#include "app/AnsiText.h"
#include "platform/Paths.h"

#include <QStringList>
#include <map>
#include <optional>

namespace folidex::app {

namespace {

bool failedEntry(const EntryReport& e) {
    return e.outcome == EntryOutcome::Failed || (e.outcome == EntryOutcome::Skipped && e.reason == SkipReason::Missing);
}

ResultRow rowOf(const EntryReport& e, const QString& queuedFor) {
    ResultRow row;
    row.path = e.source == "Q" ? QStringLiteral("Quick Convert text") : fromNativePath(shownEntry(e.source));
    row.entry = e.source == "Q" ? row.path : fromNativePath(shownEntryName(e.source));
    if (row.entry.isEmpty()) {
        row.entry = row.path;
    }
    const QString message = fromNativePath(e.message);
    if (e.outcome == EntryOutcome::Written) {
        row.outcome = e.queued ? RowOutcome::Queued : RowOutcome::Written;
        row.folder = fromNativePath(directoryPart(e.output));
        const QString output = fromNativePath(e.output);
        row.text = e.queued ? (queuedFor.isEmpty()
                                   ? QStringLiteral("Queued at %1").arg(output)
                                   : QStringLiteral("Queued for %1 at the next HotSync (%2)").arg(queuedFor, output))
                            : QStringLiteral("Written to %1").arg(output);
        if (const std::size_t n = e.charactersWithoutForm; n > 0) {
            row.text += QStringLiteral("; %1 %2 no form in the code page and became \"?\"")
                            .arg(n)
                            .arg(n == 1 ? QStringLiteral("character had") : QStringLiteral("characters had"));
        }
        // A source to be deleted that the engine kept, and why.
        if (!e.sourceKept.empty()) {
            row.text += QStringLiteral("; ") + fromNativePath(e.sourceKept);
        }
    } else if (failedEntry(e)) {
        row.outcome = RowOutcome::Failed;
        row.text = message.isEmpty() ? QStringLiteral("Failed") : message;
    } else if (e.reason == SkipReason::Kept) {
        row.outcome = RowOutcome::Kept;
        row.text = message.isEmpty() ? QStringLiteral("Kept an existing file") : message;
    } else {
        row.outcome = RowOutcome::Skipped;
        row.text = message.isEmpty() ? QStringLiteral("Passed over") : message;
    }
    return row;
}

// What the run did with each list entry: its report entry, or none (taken into the run's output, or
// not reached).
std::map<std::string, const EntryReport*> entriesBySource(const TaskReport& report) {
    std::map<std::string, const EntryReport*> bySource;
    for (const EntryReport& e : report.entries) {
        // The books of an archive are entries of one source: it is done only when each of them is.
        const auto [at, added] = bySource.emplace(e.source, &e);
        if (!added && at->second->outcome == EntryOutcome::Written && e.outcome != EntryOutcome::Written) {
            at->second = &e;
        }
    }
    return bySource;
}

// A walked folder's list entry (its directory entry) that the report does not name stands for the entries
// the walk found below it: failed when one of them failed, done when none failed and one was
// written, else skipped. Nothing when the report holds no entry below it.
std::optional<EntryReport> folderOutcome(const TaskReport& report, const std::string& listEntry) {
    std::string directory;
    if (!isDirectoryEntry(listEntry, &directory)) {
        return std::nullopt;
    }
    bool below = false;
    bool written = false;
    for (const EntryReport& e : report.entries) {
        if (e.source.size() <= directory.size() || e.source.compare(0, directory.size(), directory) != 0) {
            continue;
        }
        below = true;
        if (failedEntry(e)) {
            return e;
        }
        written = written || e.outcome == EntryOutcome::Written;
    }
    if (!below) {
        return std::nullopt;
    }
    EntryReport outcome;
    outcome.source = listEntry;
    outcome.outcome = written ? EntryOutcome::Written : EntryOutcome::Skipped;
    outcome.reason = written ? SkipReason::None : SkipReason::NotTaken;
    return outcome;
}

// The outcome of a list entry: the report's entry of it, or its folder's; nullptr when neither.
const EntryReport* outcomeOf(const std::map<std::string, const EntryReport*>& bySource, const TaskReport& report,
                             const std::string& listEntry, std::optional<EntryReport>& folder) {
    if (const auto found = bySource.find(listEntry); found != bySource.end()) {
        return found->second;
    }
    folder = folderOutcome(report, listEntry);
    return folder ? &*folder : nullptr;
}

const EntryReport* firstWritten(const TaskReport& report) {
    for (const EntryReport& e : report.entries) {
        if (e.outcome == EntryOutcome::Written) {
            return &e;
        }
    }
    return nullptr;
}

QString doneWord(const std::optional<Prompt>& closing) {
    if (closing && closing->id == MsgStoreComplete) {
        return QStringLiteral("stored");
    }
    if (closing && closing->id == MsgMergeComplete) {
        return QStringLiteral("merged");
    }
    return QStringLiteral("converted");
}

} // namespace

std::vector<std::string> doneEntries(const TaskReport& report, const std::vector<std::string>& listEntries) {
    const auto bySource = entriesBySource(report);
    const bool oneOutput = !report.stopped && firstWritten(report) != nullptr;
    std::vector<std::string> done;
    for (const std::string& entry : listEntries) {
        std::optional<EntryReport> folder;
        const EntryReport* found = outcomeOf(bySource, report, entry, folder);
        const bool isDone = found != nullptr ? found->outcome == EntryOutcome::Written : oneOutput;
        if (isDone) {
            done.push_back(entry);
        }
    }
    return done;
}

RunResults runResults(const TaskReport& report, const std::vector<std::string>& listEntries, const QString& queuedFor) {
    RunResults results;
    const auto bySource = entriesBySource(report);
    for (const EntryReport& e : report.entries) {
        results.rows.push_back(rowOf(e, queuedFor));
    }
    const EntryReport* output = firstWritten(report);
    int failed = 0;
    int skipped = 0;
    for (const std::string& entry : listEntries) {
        std::optional<EntryReport> folder;
        if (const EntryReport* found = outcomeOf(bySource, report, entry, folder)) {
            const EntryReport& e = *found;
            if (e.outcome == EntryOutcome::Written) {
                ++results.done;
            } else if (failedEntry(e)) {
                ++failed;
            } else {
                ++skipped;
            }
            continue;
        }
        ResultRow row;
        row.path = fromNativePath(shownEntry(entry));
        row.entry = fromNativePath(shownEntryName(entry));
        if (row.entry.isEmpty()) {
            row.entry = row.path;
        }
        if (report.stopped || output == nullptr) {
            row.outcome = RowOutcome::NotDone;
            row.text = report.stopped ? QStringLiteral("Not done: the run stopped at the failure")
                                      : QStringLiteral("Not done");
            ++failed;
        } else {
            row.outcome = RowOutcome::Included;
            row.text = QStringLiteral("Taken into %1").arg(fromNativePath(output->output));
            ++results.done;
        }
        results.rows.push_back(row);
    }
    // A run over no list (a quick text) counts its own entries.
    if (listEntries.empty()) {
        for (const EntryReport& e : report.entries) {
            if (e.outcome == EntryOutcome::Written) {
                ++results.done;
            } else if (failedEntry(e)) {
                ++failed;
            } else {
                ++skipped;
            }
        }
    }
    const int total = results.done + failed + skipped;
    QStringList notDone;
    if (skipped > 0) {
        notDone << QStringLiteral("%1 skipped").arg(skipped);
    }
    if (failed > 0) {
        notDone << QStringLiteral("%1 failed").arg(failed);
    }
    const QString what = doneWord(report.closing);

    if (report.stopped) {
        const EntryReport* failure = report.failure();
        results.kind = PromptKind::Error;
        results.text = failure != nullptr ? fromNativePath(failure->message) : QStringLiteral("The run stopped.");
        if (total > 0) {
            results.text += QStringLiteral("\nThe run stopped there: %1 of %2 entries %3; %4.")
                                .arg(results.done)
                                .arg(total)
                                .arg(what, notDone.join(", "));
        }
        return results;
    }
    results.complete = failed == 0 && skipped == 0;
    if (results.complete) {
        if (!report.closing) {
            results.text = QStringLiteral("Done.");
            return results;
        }
        Prompt closing = *report.closing;
        if (closing.id == MsgBatchComplete) {
            closing.value1 = std::to_string(results.done);
        }
        results.id = closing.id;
        results.kind = closing.kind;
        results.text = fromNativePath(closing.text());
        results.caption = fromNativePath(closing.caption());
        return results;
    }
    if (results.done == 0) {
        results.kind = PromptKind::Warning;
        results.caption = QStringLiteral("Nothing %1").arg(what);
        results.text = QStringLiteral("None of the %1 entries was %2: %3.").arg(total).arg(what, notDone.join(", "));
        return results;
    }
    results.caption = QStringLiteral("Not all %1").arg(what);
    results.text =
        QStringLiteral("%1 of %2 entries %3; %4.").arg(results.done).arg(total).arg(what, notDone.join(", "));
    // The closing question still offers to tidy up, now of what was done alone.
    if (report.closing && report.closing->kind == PromptKind::Question) {
        results.kind = PromptKind::Question;
        results.text += listEntries.empty()
                            ? QStringLiteral("\nClear the edit field?")
                            : QStringLiteral("\nRemove the %1 entries %2 from the list?").arg(results.done).arg(what);
    } else {
        results.kind = PromptKind::Information;
    }
    return results;
}

} // namespace folidex::app
