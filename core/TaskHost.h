#pragma once
// The window's side of a running task. The window and folidex-cli are two hosts of the same engine
// operations; a task reports progress, lets pending work run between steps, and asks its questions
// through the host, naming a MessageList entry.
#include "core/Messages.h"

#include <string>
#include <string_view>

namespace folidex {

constexpr int kProgressMax = 1000;

class TaskHost {
public:
    virtual ~TaskHost() = default;

    // The progress display, 0..1000 (callers clamp).
    virtual void setProgress(int value) = 0;
    // Lets pending window messages run. Called often (after each record or file); a host makes it
    // cheap when nothing is pending.
    virtual void yield() = 0;
    // Shows MessageList[id] in a box of the given kind with %1..%3 filled in. Returns the answer:
    // true for Yes (questions, warnings) and for OK (notices).
    virtual bool message(MessageId id, BoxKind kind, std::string_view value1 = {}, std::string_view value2 = {},
                         std::string_view value3 = {}) = 0;
    // An output file has been written whole at path (the command line prints it; the window ignores it).
    virtual void fileWritten(const std::string& path) {}
    // Shows text as it stands in a plain box with an OK button, no icon and no caption (the window's
    // bare message box). The command line shows nothing: what it reports comes through fileWritten.
    virtual void notice(std::string_view text) {}
};

// A host that does nothing and answers No: for library callers that want no interaction.
class SilentTaskHost : public TaskHost {
public:
    void setProgress(int) override {}
    void yield() override {}
    bool message(MessageId, BoxKind, std::string_view, std::string_view, std::string_view) override { return false; }
};

} // namespace folidex
