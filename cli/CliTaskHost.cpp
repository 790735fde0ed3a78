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

bool CliTaskHost::message(MessageId id, BoxKind kind, std::string_view value1, std::string_view value2,
                          std::string_view value3) {
    if (kind == BoxKind::Error) {
        error(MessagePart(MessageList[id], value1, value2, value3, false));
    }
    return false;
}

void CliTaskHost::fileWritten(const std::string& path) {
    finishProgress();
    m_out << path << '\n';
}

void CliTaskHost::error(std::string_view text) {
    finishProgress();
    m_err << "folidex-cli: " << text << '\n';
    m_failed = true;
}

} // namespace folidex::cli
