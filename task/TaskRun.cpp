#include "task/TaskRun.h"

#include <utility>

namespace folidex {

const EntryReport* TaskReport::failure() const {
    for (const EntryReport& e : entries)
        if (e.outcome == EntryOutcome::Failed)
            return &e;
    return nullptr;
}

std::vector<std::string> TaskReport::outputs() const {
    std::vector<std::string> paths;
    for (const EntryReport& e : entries)
        if (e.outcome == EntryOutcome::Written)
            paths.push_back(e.output);
    return paths;
}

TaskRun::TaskRun(TaskHost& host, const TaskSetup& setup, std::vector<std::string> list) : m_host(host), m_setup(setup) {
    m_report.list = std::move(list);
}

void TaskRun::add(EntryReport entry) {
    m_report.entries.push_back(std::move(entry));
    m_host.entryDone(m_report.entries.back());
}

void TaskRun::written(const std::string& source, const std::string& output, bool queued,
                      std::size_t charactersWithoutForm, std::string sourceKept, std::string kind) {
    EntryReport e;
    e.kind = std::move(kind);
    e.source = source;
    e.outcome = EntryOutcome::Written;
    e.output = output;
    e.queued = queued;
    e.charactersWithoutForm = charactersWithoutForm;
    e.sourceKept = std::move(sourceKept);
    add(std::move(e));
}

void TaskRun::skipped(const std::string& source, SkipReason reason, std::string message, std::optional<Prompt> prompt,
                      std::string kind) {
    EntryReport e;
    e.kind = std::move(kind);
    e.source = source;
    e.outcome = EntryOutcome::Skipped;
    e.reason = reason;
    e.message = std::move(message);
    e.prompt = std::move(prompt);
    add(std::move(e));
}

bool TaskRun::failed(const std::string& source, std::string message) {
    EntryReport e;
    e.source = source;
    e.outcome = EntryOutcome::Failed;
    e.message = std::move(message);
    add(std::move(e));
    if (m_setup.onFailure == FailurePolicy::StopTask) {
        m_report.stopped = true;
        return false;
    }
    return true;
}

std::function<bool(const std::string&)> TaskRun::replaceRule(std::function<bool(const std::string&)> ownKind) {
    return [host = &m_host, answers = m_replaceAnswers, ownKind = std::move(ownKind)](const std::string& path) {
        if (ownKind(path))
            return true;
        const auto known = answers->find(path);
        if (known != answers->end())
            return known->second;
        const bool yes = host->confirmReplace(path);
        answers->emplace(path, yes);
        return yes;
    };
}

TaskReport TaskRun::finish(std::optional<Prompt> closing) {
    if (!m_report.stopped)
        m_report.closing = std::move(closing);
    return std::move(m_report);
}

std::int32_t runDateIn(const TaskSetup& setup, DateEpoch epoch) {
    if (epoch == DateEpoch::Unix1970)
        return setup.runDate;
    return storeDate(setup.runDate, DateEpoch::Palm1904).value_or(setup.runDate);
}

bool queuesOutputs(const Destination& destination, const TaskSetup& setup) {
    return destination.kind == DestinationKind::PalmDesktopUser && setup.installQueue &&
           setup.installQueue->userCount() > 0;
}

std::string queueOutput(const Destination& destination, const TaskSetup& setup, const std::string& path) {
    InstallQueue* queue = setup.installQueue;
    if (!queue || destination.palmUser < 0 || destination.palmUser >= queue->userCount())
        throw Error("No Palm Desktop user is chosen to install \"" + path + "\"");
    return queue->install(destination.palmUser, path);
}

} // namespace folidex
