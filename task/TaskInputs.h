#pragma once
// What the tasks share about their inputs: the guard that keeps an output from replacing one of them,
// and the codec's yields handed on to the host while one is decoded.
#include "core/DocLayout.h"
#include "task/Task.h"

#include <string>
#include <vector>

namespace folidex {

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
