#include "app/RunResults.h"

#include "app/AnsiText.h"
#include "platform/Paths.h"

#include <QStringList>
#include <optional>

namespace folidex::app {

namespace {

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
        if (!e.kind.empty()) {
            row.text += QStringLiteral(" as ") + QString::fromStdString(e.kind);
        }
        if (const std::size_t n = e.charactersWithoutForm; n > 0) {
            row.text += QStringLiteral("; %1 %2 no form in the code page and became \"?\"")
                            .arg(n)
                            .arg(n == 1 ? QStringLiteral("character had") : QStringLiteral("characters had"));
        }
        // A source to be deleted that the engine kept, and why.
        if (!e.sourceKept.empty()) {
            row.text += QStringLiteral("; ") + fromNativePath(e.sourceKept);
        }
    } else if (e.outcome == EntryOutcome::Failed || e.reason == SkipReason::Missing) {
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

std::vector<std::string> doneEntries(const TaskReport& report) {
    std::vector<std::string> done;
    for (const ListEntryVerdict& e : report.verdict().entries) {
        if (!report.list.empty() && (e.outcome == ListOutcome::Written || e.outcome == ListOutcome::Queued ||
                                     e.outcome == ListOutcome::Included)) {
            done.push_back(e.entry);
        }
    }
    return done;
}

RunResults runResults(const TaskReport& report, const QString& queuedFor) {
    RunResults results;
    const TaskVerdict verdict = report.verdict();
    for (const EntryReport& e : report.entries) {
        results.rows.push_back(rowOf(e, queuedFor));
    }
    const EntryReport* output = firstWritten(report);
    for (const ListEntryVerdict& e : verdict.entries) {
        if (e.outcome != ListOutcome::Included && e.outcome != ListOutcome::NotReached) {
            continue;
        }
        ResultRow row;
        row.path = fromNativePath(shownEntry(e.entry));
        row.entry = fromNativePath(shownEntryName(e.entry));
        if (row.entry.isEmpty()) {
            row.entry = row.path;
        }
        if (e.outcome == ListOutcome::NotReached) {
            row.outcome = RowOutcome::NotDone;
            row.text = report.stopped ? QStringLiteral("Not tried: the run stopped at the failure above")
                                      : QStringLiteral("Not tried: the run made nothing to take it into");
        } else {
            row.outcome = RowOutcome::Included;
            row.text = QStringLiteral("Taken into %1").arg(fromNativePath(output->output));
        }
        results.rows.push_back(row);
    }
    const TaskCounts& c = verdict.counts;
    results.done = static_cast<int>(c.done);
    const std::size_t total = c.total();
    QStringList notDone;
    if (const std::size_t skipped = c.kept + c.wrongKind; skipped > 0) {
        notDone << QStringLiteral("%1 skipped").arg(skipped);
    }
    if (c.passedOver > 0) {
        notDone << QStringLiteral("%1 passed over").arg(c.passedOver);
    }
    if (const std::size_t failed = c.failed + c.missing; failed > 0) {
        notDone << QStringLiteral("%1 failed").arg(failed);
    }
    // Never counted as failed: they were not tried.
    if (c.notReached > 0) {
        notDone << QStringLiteral("%1 not tried").arg(c.notReached);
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
    results.complete = verdict.ok();
    if (verdict.complete()) {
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
        // Nothing done: a warning when an entry asked for failed; a folder of nothing to take tells it.
        results.kind = verdict.ok() ? PromptKind::Information : PromptKind::Warning;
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
        results.text += report.list.empty()
                            ? QStringLiteral("\nClear the edit field?")
                            : QStringLiteral("\nRemove the %1 entries %2 from the list?").arg(results.done).arg(what);
    } else {
        results.kind = PromptKind::Information;
    }
    return results;
}

} // namespace folidex::app
