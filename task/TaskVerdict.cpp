#include "platform/Paths.h"
#include "task/Task.h"

#include <map>

namespace folidex {

namespace {

ListOutcome outcomeOf(const EntryReport& e) {
    if (e.outcome == EntryOutcome::Written)
        return e.queued ? ListOutcome::Queued : ListOutcome::Written;
    if (e.outcome == EntryOutcome::Failed)
        return ListOutcome::Failed;
    switch (e.reason) {
    case SkipReason::Kept:
        return ListOutcome::Kept;
    case SkipReason::WrongKind:
        return ListOutcome::WrongKind;
    case SkipReason::NotTaken:
        return ListOutcome::PassedOver;
    case SkipReason::Missing:
    case SkipReason::None:
        break;
    }
    return ListOutcome::Missing;
}

bool isDone(ListOutcome o) {
    return o == ListOutcome::Written || o == ListOutcome::Queued || o == ListOutcome::Included;
}

// A list entry the report does not name may be a folder the run walked: it stands for the entries
// found below it. It failed as the first of them that was not done (another kind passed over is
// none), else it is done when one was written, else passed over. Nothing when no entry lies below it.
std::optional<ListEntryVerdict> walkedFolder(const TaskReport& report, const std::string& listEntry) {
    std::string folder;
    if (!isDirectoryEntry(listEntry, &folder))
        folder = withTrailingSeparator(listEntry);
    std::optional<std::size_t> firstWritten;
    bool below = false;
    for (std::size_t i = 0; i < report.entries.size(); ++i) {
        const EntryReport& e = report.entries[i];
        if (e.source.size() <= folder.size() || e.source.compare(0, folder.size(), folder) != 0)
            continue;
        below = true;
        const ListOutcome o = outcomeOf(e);
        if (isDone(o)) {
            firstWritten = firstWritten ? firstWritten : i;
        } else if (o != ListOutcome::PassedOver) {
            return ListEntryVerdict{listEntry, o, i};
        }
    }
    if (!below)
        return std::nullopt;
    if (firstWritten)
        return ListEntryVerdict{listEntry, outcomeOf(report.entries[*firstWritten]), firstWritten};
    return ListEntryVerdict{listEntry, ListOutcome::PassedOver, std::nullopt};
}

void count(TaskCounts& c, ListOutcome o) {
    switch (o) {
    case ListOutcome::Queued:
        ++c.queued;
        [[fallthrough]];
    case ListOutcome::Written:
    case ListOutcome::Included:
        ++c.done;
        break;
    case ListOutcome::Kept:
        ++c.kept;
        break;
    case ListOutcome::Missing:
        ++c.missing;
        break;
    case ListOutcome::WrongKind:
        ++c.wrongKind;
        break;
    case ListOutcome::PassedOver:
        ++c.passedOver;
        break;
    case ListOutcome::Failed:
        ++c.failed;
        break;
    case ListOutcome::NotReached:
        ++c.notReached;
        break;
    }
}

} // namespace

TaskVerdict TaskReport::verdict() const {
    TaskVerdict v;
    v.stopped = stopped;
    v.nothing = entries.empty() && !closing;
    if (list.empty()) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            v.entries.push_back({entries[i].source, outcomeOf(entries[i]), i});
    } else {
        // The first entry of each source; of an archive's books, which are entries of one source, the
        // first that was not written, so that the source is done only when each of them is.
        std::map<std::string, std::size_t> bySource;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto [at, added] = bySource.emplace(entries[i].source, i);
            if (!added && entries[at->second].outcome == EntryOutcome::Written &&
                entries[i].outcome != EntryOutcome::Written)
                at->second = i;
        }
        // An entry the report does not name was taken into the run's one output, if there is one.
        const bool oneOutput = !stopped && !outputs().empty();
        for (const std::string& entry : list) {
            if (const auto found = bySource.find(entry); found != bySource.end())
                v.entries.push_back({entry, outcomeOf(entries[found->second]), found->second});
            else if (std::optional<ListEntryVerdict> folder = walkedFolder(*this, entry))
                v.entries.push_back(std::move(*folder));
            else
                v.entries.push_back({entry, oneOutput ? ListOutcome::Included : ListOutcome::NotReached, {}});
        }
    }
    for (const ListEntryVerdict& e : v.entries)
        count(v.counts, e.outcome);
    // A failure the list does not show (the one output itself) still fails the run.
    if (v.counts.failures() == 0 && failure() != nullptr)
        ++v.counts.failed;
    return v;
}

} // namespace folidex
