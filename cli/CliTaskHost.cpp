#include "cli/CliTaskHost.h"

#include <algorithm>
#include <string>

namespace folidex::cli {

void CliTaskHost::setProgress(int value) {
    if (!m_progressBar)
        return;
    const int v = std::clamp(value, 0, kProgressMax);
    const int cells = v * 40 / kProgressMax;
    if (cells == m_shown)
        return;
    m_shown = cells;
    m_err << '\r' << '[' << std::string(cells, '#') << std::string(40 - cells, ' ') << "] " << v / 10 << '%'
          << std::flush;
}

void CliTaskHost::finishProgress() {
    if (m_progressBar && m_shown >= 0) {
        m_err << '\r' << std::string(50, ' ') << '\r' << std::flush;
        m_shown = -1;
    }
}

void CliTaskHost::entryDone(const EntryReport& entry) {
    if (entry.outcome == EntryOutcome::Written) {
        finishProgress();
        m_out << entry.output << '\n';
        if (const std::size_t n = entry.charactersWithoutForm; n > 0)
            m_err << "folidex-cli: \"" << entry.source << "\": " << n
                  << (n == 1 ? " character has" : " characters have") << " no form in "
                  << (m_target.empty() ? std::string("the code page") : m_target) << " and became \"?\"\n";
    } else if (entry.reason == SkipReason::NotTaken) {
        warning(entry.message);
    } else if (entry.reason == SkipReason::Kept) {
        error(entry.message + " (--force replaces it)");
    } else if (!entry.message.empty()) {
        error(entry.message);
    }
}

void CliTaskHost::warning(std::string_view text) {
    finishProgress();
    m_err << "folidex-cli: " << text << '\n';
}

void CliTaskHost::error(std::string_view text) {
    finishProgress();
    m_err << "folidex-cli: " << text << '\n';
    m_failed = true;
}

} // namespace folidex::cli
