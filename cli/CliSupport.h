#pragma once
// What the commands share: the setup of every request, the destination options, choice options
// from their words, and running one task with the command line's host.
#include "cli/Cli.h"
#include "core/Choice.h"
#include "core/Task.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace folidex::cli {

// The setup of a command line's request: today's run date, the Palm Desktop install queue, and a
// failure that goes on with the next entry.
TaskSetup commandLineSetup();

// "--out-dir DIR" or "--install USER" (a Palm Desktop user by name or index), else fallback.
// Throws Error when the folder does not exist or no user matches.
Destination destinationFrom(const std::string& outDir, const std::string& installUser, DestinationKind fallback);

// Runs one task with the command line's host; an error thrown before or around it is reported the
// same way. force: existing files the task would keep are replaced (--force). Returns the exit
// status: 0 when every entry went well, 1 otherwise.
int runTask(CliStreams& streams, const std::function<TaskReport(TaskHost&)>& task, bool force = false);

// "--force": replace existing files that the command would otherwise keep (never a read-only one).
CLI::Option* addForce(CLI::App* command, bool& force);

// An option that takes one of a choice's words.
template <class E>
CLI::Option* addChoice(CLI::App* command, const std::string& name, E& value, const std::string& help) {
    std::map<std::string, E> words;
    std::string text;
    for (const ChoiceWord<E>& w : Choice<E>::words) {
        words.emplace(std::string(w.word), w.value);
        text += (text.empty() ? "" : "|") + std::string(w.word);
    }
    return command->add_option(name, value, help)
        ->transform(CLI::CheckedTransformer(words, CLI::ignore_case))
        ->option_text(text);
}

} // namespace folidex::cli
