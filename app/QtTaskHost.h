#pragma once
// The window's TaskHost: progress on the skin's strip, pending window events processed at most
// every few milliseconds, and the prompt of an entry (a file of the wrong kind) shown at once. When
// the window has been closed while the task runs, the next yield stops the task with TaskCancelled.
#include "task/Task.h"

#include <QElapsedTimer>
#include <QString>

namespace folidex::app {

class Prompter;
class SkinWidget;

class QtTaskHost : public TaskHost {
public:
    QtTaskHost(SkinWidget& skin, Prompter& prompter, const bool& cancelled);

    void setProgress(int value) override;
    void yield() override;
    void notice(std::string_view text) override;
    void warning(std::string_view text) override;
    // Asks whether the file may be replaced (No keeps it).
    bool confirmReplace(const std::string& path) override;

    // Shows a prompt (with detail below it) while the strip shows where the task stands; true for Yes
    // (and for OK).
    bool show(const Prompt& prompt, const QString& detail = {});

    // How long the task may hold the window before pending events run.
    static constexpr int kYieldIntervalMs = 8;

private:
    SkinWidget& m_skin;
    Prompter& m_prompter;
    const bool& m_cancelled;
    QElapsedTimer m_sinceEvents;
};

} // namespace folidex::app
