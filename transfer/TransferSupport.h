#pragma once
// What the file tasks share: safe output names, the guard that keeps an output from replacing one of
// the task's own inputs, and the codec's yields handed on to the host.
#include "core/DocLayout.h"
#include "task/Task.h"

#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// The name made fit to be one file name inside a target folder: path separators, control bytes and
// the characters a file name cannot hold on either system (\ / : * ? " < > |) become "_"; an empty
// name becomes "_" and a name made only of dots ("." and "..") has every dot replaced by "_"; a name
// of the form of our temporaries (isTemporaryName) gets a "_" in front. Other bytes (the text's code
// page) stay as they are.
std::string safeFileName(std::string_view name);

// The inputs of a task. An output that names the same file as one of them is refused before
// anything is written, so that no task replaces a file it has still to read (or has read).
class InputGuard {
public:
    explicit InputGuard(std::vector<std::string> inputs) : m_inputs(std::move(inputs)) {}
    // Throws Error naming the output when it is one of the inputs.
    void checkOutput(const std::string& output) const;

private:
    std::vector<std::string> m_inputs;
};

// Hands the codec's yields on to the host, at most every few milliseconds, whatever the codec's rate.
class HostDecodeYield : public DecodeYield {
public:
    explicit HostDecodeYield(TaskHost& host);
    void yield(std::size_t n) override;

private:
    TaskHost& m_host;
    long long m_last = 0;
};

} // namespace folidex
