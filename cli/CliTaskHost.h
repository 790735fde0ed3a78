#pragma once
// The command line's TaskHost: a progress bar on a terminal, questions answered No (the list the
// window would clear does not exist here), error boxes printed and remembered for the exit status,
// and one line per file written.
#include "core/TaskHost.h"

#include <ostream>

namespace folidex::cli {

class CliTaskHost : public TaskHost {
public:
    CliTaskHost(std::ostream& out, std::ostream& err, bool progressBar)
        : m_out(out), m_err(err), m_progressBar(progressBar) {}
    ~CliTaskHost() override { finishProgress(); }

    void setProgress(int value) override;
    void yield() override {}
    bool message(MessageId id, BoxKind kind, std::string_view value1, std::string_view value2,
                 std::string_view value3) override;
    void fileWritten(const std::string& path) override;

    // Reports an error (an exception's text) on err and remembers the failure.
    void error(std::string_view text);
    bool failed() const { return m_failed; }
    void finishProgress();

private:
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_progressBar;
    bool m_failed = false;
    int m_shown = -1;
};

} // namespace folidex::cli
