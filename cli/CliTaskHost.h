#pragma once
// The command line's TaskHost: a progress bar on a terminal, one line on standard output for each
// file written (or queued; see shownPath), and one line on standard error for each entry skipped or
// failed; warnings go to standard error too. A file written with characters its target encoding has no
// form for gets a warning line that counts them. The exit status is the report's (exitStatus).
#include "task/Task.h"

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace folidex::cli {

// A path as it is printed on its own line: as it is, or, when it holds a control character (a line
// break would split it in two), quoted as a shell reads it back, the way ls shows such names:
// '/books/a'$'\n''b.PDB'.
std::string shownPath(std::string_view path);

class CliTaskHost : public TaskHost {
public:
    // force: every existing file an output may replace is replaced (--force); else each is kept.
    // target names the encoding of the text written, for the warning.
    CliTaskHost(std::ostream& out, std::ostream& err, bool progressBar, bool force = false, std::string target = {})
        : m_out(out), m_err(err), m_progressBar(progressBar), m_force(force), m_target(std::move(target)) {}
    ~CliTaskHost() override { finishProgress(); }

    void setProgress(int value) override;
    void yield() override {}
    void entryDone(const EntryReport& entry) override;
    // On standard error, as every message of an entry.
    void warning(std::string_view text) override;
    bool confirmReplace(const std::string&) override { return m_force; }

    void finishProgress();

private:
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_progressBar;
    bool m_force;
    std::string m_target;
    int m_shown = -1;
};

} // namespace folidex::cli
