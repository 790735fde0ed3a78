#include "cli/CliTaskHost.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace folidex::cli {

std::string shownPath(std::string_view path) {
    const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    if (std::none_of(path.begin(), path.end(), [&](char c) { return control(static_cast<unsigned char>(c)); }))
        return std::string(path);
    // Plain runs in single quotes, each control character as $'\n' or $'\001', a quote as \'.
    std::string shown = "'";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (control(c)) {
            static const char* const named[] = {"\\a", "\\b", "\\t", "\\n", "\\v", "\\f", "\\r"};
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            shown += "'$'";
            shown += c >= 7 && c <= 13 ? named[c - 7] : octal;
            shown += "''";
        } else if (ch == '\'') {
            shown += "'\\''";
        } else {
            shown += ch;
        }
    }
    shown += "'";
    // No empty quotes at either end: '' before a first $'..' and after a last one.
    if (shown.compare(0, 2, "''") == 0)
        shown.erase(0, 2);
    if (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "''") == 0)
        shown.erase(shown.size() - 2);
    return shown;
}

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
        m_out << shownPath(entry.output) << '\n';
        if (const std::size_t n = entry.charactersWithoutForm; n > 0)
            m_err << "folidex-cli: \"" << entry.source << "\": " << n
                  << (n == 1 ? " character has" : " characters have") << " no form in "
                  << (m_target.empty() ? std::string("the code page") : m_target) << " and became \"?\"\n";
    } else if (entry.reason == SkipReason::Kept) {
        warning(entry.message + " (--force replaces it)");
    } else if (!entry.message.empty()) {
        warning(entry.message);
    }
}

void CliTaskHost::warning(std::string_view text) {
    finishProgress();
    m_err << "folidex-cli: " << text << '\n';
}

} // namespace folidex::cli
