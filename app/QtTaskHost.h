#pragma once
// The window's TaskHost: progress on the skin's strip, pending window events processed at most
// every few milliseconds, and prompts as message boxes. When the window has been closed while the
// task runs, the next yield stops the task with TaskCancelled.
#include "core/TaskHost.h"

#include <QElapsedTimer>

namespace folidex::app {

class Prompter;
class SkinWidget;

struct TaskCancelled {};

class QtTaskHost : public TaskHost {
public:
    QtTaskHost(SkinWidget& skin, Prompter& prompter, const bool& cancelled);

    void setProgress(int value) override;
    void yield() override;
    bool message(MessageId id, BoxKind kind, std::string_view value1, std::string_view value2,
                 std::string_view value3) override;
    void notice(std::string_view text) override;

    // How long the task may hold the window before pending events run.
    static constexpr int kYieldIntervalMs = 8;

private:
    SkinWidget& m_skin;
    Prompter& m_prompter;
    const bool& m_cancelled;
    QElapsedTimer m_sinceEvents;
};

} // namespace folidex::app
