#pragma once
// What the commands share: the setup of every request, the destination options, choice options
// from their words, and running one task with the command line's host.
#include "cli/Cli.h"
#include "core/Choice.h"
#include "core/PalmDate.h"
#include "platform/Files.h"
#include "task/Task.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace folidex::cli {

// The setup of a command line's request, its code page as --codepage gave it: today's run date, the
// Palm Desktop install queue, a failure that goes on with the next entry, and the device code page
// (the one given, else the environment's).
void completeSetup(TaskSetup& setup);
TaskSetup commandLineSetup(const std::string& codePage = {});

// "--codepage NAME": the device code page, checked to be one the converter knows.
CLI::Option* addCodePageOption(CLI::App* command, std::string& codePage);

// The device code page's bytes of a title or name, shown on a UTF-8 terminal: decoded, control
// characters shown as \xNN so that they cannot upset the terminal.
std::string shownText(std::string_view bytes, std::string_view codePage);

// "--out-dir DIR" or "--install USER" (a Palm Desktop user by name or index; names are compared in the
// device code page codePage), else fallback. Throws Error when the folder does not exist or no user
// matches.
Destination destinationFrom(const std::string& outDir, const std::string& installUser, DestinationKind fallback,
                            const std::string& codePage = {});

// Runs one task with the command line's host; an error thrown before or around it is reported the
// same way. force: existing files the task would keep are replaced (--force). target names the
// encoding the task writes text in, for the warning about characters it has no form for. Returns the
// exit status: the report's verdict, or 1 for an error around the task.
int runTask(CliStreams& streams, const std::function<TaskReport(TaskHost&)>& task, bool force = false,
            const std::string& target = {});

// A command's own work on one entry (a file shown, the user list) as a run of that one entry: an error
// it throws is the entry's failure, told on standard error. Returns the exit status of its verdict.
int runOne(CliStreams& streams, const std::string& entry, const std::function<void()>& work);

// "--force": replace existing files that the command would otherwise keep (never a read-only one).
CLI::Option* addForce(CLI::App* command, bool& force);

// "--follow-links": a directory's links to files outside it are taken as those files (by default
// they are left out, each named on standard error).
CLI::Option* addFollowLinks(CLI::App* command, LinksOut& links);

// A flag that turns an option off: "--no-compress" sets value false when given.
CLI::Option* addOffFlag(CLI::App* command, const std::string& name, bool& value, const std::string& help);

// An option limited to a choice's words, shown as its text.
template <class E> CLI::Option* takingChoiceWords(CLI::Option* option) {
    std::map<std::string, E> words;
    std::string text;
    for (const ChoiceWord<E>& w : Choice<E>::words) {
        words.emplace(std::string(w.word), w.value);
        text += (text.empty() ? "" : "|") + std::string(w.word);
    }
    return option->transform(CLI::CheckedTransformer(words, CLI::ignore_case))->option_text(text);
}

// An option that takes one of a choice's words.
template <class E>
CLI::Option* addChoice(CLI::App* command, const std::string& name, E& value, const std::string& help) {
    return takingChoiceWords<E>(command->add_option(name, value, help));
}

// The same, the choice handed to set.
template <class E>
CLI::Option* addChoiceFunction(CLI::App* command, const std::string& name, std::function<void(E)> set,
                               const std::string& help) {
    return takingChoiceWords<E>(command->add_option_function<E>(name, std::move(set), help));
}

// "--date-epoch unix|palm": the epoch of the dates in the databases a command makes.
CLI::Option* addDateEpochOption(CLI::App* command, DateEpoch& epoch);

// True for a name the converter knows (kept here so that the template needs no platform header).
bool isKnownEncodingName(const std::string& name);

// An option that takes a choice's words or, for its Named value, the name of an encoding the
// converter knows ("--source-encoding auto|keep|NAME").
template <class E>
CLI::Option* addEncodingChoice(CLI::App* command, const std::string& name, E& value, std::string& encodingName,
                               const std::string& help) {
    std::string text;
    for (const ChoiceWord<E>& w : Choice<E>::words)
        if (w.value != E::Named)
            text += std::string(w.word) + "|";
    return command
        ->add_option_function<std::string>(
            name,
            [&value, &encodingName, name, text](const std::string& word) {
                if (const std::optional<E> choice = choiceFromWord<E>(word); choice && *choice != E::Named) {
                    value = *choice;
                } else if (isKnownEncodingName(word)) {
                    value = E::Named;
                    encodingName = word;
                } else {
                    throw CLI::ValidationError(name, "\"" + word + "\" is no encoding this system knows (" + text +
                                                         "a name such as CP1252, UTF-16LE, ISO-8859-7)");
                }
            },
            help)
        ->option_text(text + "NAME");
}

} // namespace folidex::cli
