#pragma once
// The bookkeeping of a running task: each entry's outcome goes into the report and to the host at
// once, and a failure is handled by the request's policy, so no task writes this twice.
//
//     TaskRun run(host, request.setup, request.sources);
//     for (const std::string& source : request.sources) {
//         if (!run.entry(source, [&] { ...; run.written(source, output); }))
//             break; // a failure under FailurePolicy::StopTask
//     }
//     return run.finish(Prompt{...});
#include "core/Error.h"
#include "platform/Paths.h"
#include "task/Task.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace folidex {

class TaskRun {
public:
    // list: the request's list as the user gave it (empty for a run over none), for the verdict.
    TaskRun(TaskHost& host, const TaskSetup& setup, std::vector<std::string> list);

    TaskHost& host() { return m_host; }
    const TaskSetup& setup() const { return m_setup; }

    // kind: what the source was, where the task reads several kinds (EntryReport::kind).
    void written(const std::string& source, const std::string& output, bool queued = false,
                 std::size_t charactersWithoutForm = 0, std::string sourceKept = {}, std::string kind = {});
    // kind: what the file is, for a skip by its kind (EntryReport::kind).
    void skipped(const std::string& source, SkipReason reason, std::string message,
                 std::optional<Prompt> prompt = std::nullopt, std::string kind = {});
    // Records a failure of the entry. False when the task must stop now (FailurePolicy::StopTask).
    bool failed(const std::string& source, std::string message);

    // Runs one entry's work. An output kept from replacing a file makes the entry skipped
    // (SkipReason::Kept); an Error it throws, or memory running out, a failure of the entry
    // (TaskCancelled and everything else pass). False when the task must stop now.
    template <class Work> bool entry(const std::string& source, Work&& work) {
        try {
            work();
            return true;
        } catch (const ExistingFileKept& e) {
            skipped(source, SkipReason::Kept, e.what());
            return true;
        } catch (const Error& e) {
            return failed(source, e.what());
        } catch (const std::bad_alloc&) {
            return failed(source, "Not enough memory to handle \"" + shownEntry(source) + "\"");
        }
    }

    // The rule of which existing files an output of this task may replace: those ownKind accepts
    // (files of the kind the task makes), and any other whose replacement the host confirms. The
    // host is asked once per path in a run, however often the rule is consulted.
    std::function<bool(const std::string& existing)> replaceRule(std::function<bool(const std::string&)> ownKind);
    // For outputs the task never replaces on its own: every existing file is the host's question.
    std::function<bool(const std::string& existing)> replaceRule() {
        return replaceRule([](const std::string&) { return false; });
    }

    bool stopped() const { return m_report.stopped; }
    const TaskReport& report() const { return m_report; }

    // The report, with the closing prompt when the task was not stopped by a failure.
    TaskReport finish(std::optional<Prompt> closing = std::nullopt);

private:
    void add(EntryReport entry);

    TaskHost& m_host;
    TaskSetup m_setup;
    TaskReport m_report;
    // The host's answers by path; shared with the rules handed out, which may outlive a move.
    std::shared_ptr<std::map<std::string, bool>> m_replaceAnswers = std::make_shared<std::map<std::string, bool>>();
};

// True when outputs go into the install queue: a PalmDesktopUser destination and a queue with users
// (without users such a destination acts as another, as each task says).
bool queuesOutputs(const Destination& destination, const TaskSetup& setup);

// Queues the file at path for the destination's user; returns the path of the queued copy. Throws
// Error naming the file, which stays where it is, when no user is chosen or the queueing fails.
std::string queueOutput(const Destination& destination, const TaskSetup& setup, const std::string& path);

} // namespace folidex
