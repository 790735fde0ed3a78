/*
 * Splits a list's text into paths, turns a failed read into nullopt, and judges a name by its
 * characters alone, without opening the file.
 */
#include "shellext/HandOverList.h"

#include "core/Error.h"
#include "platform/InputFile.h"

#include <algorithm>

namespace folidex::shellext {

std::vector<std::string> handOverListLines(std::string_view content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c != '\r' && c != '\n')
            continue;
        // Empty lines are kept: "a\n\nb" gives "a", "" and "b".
        lines.emplace_back(content.substr(start, i - start));
        // Skips the LF of a CR LF pair, which would otherwise end a second, empty line.
        if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text that closes with a line end leaves start at the size, so no empty last line is added.
    if (start < content.size())
        lines.emplace_back(content.substr(start));
    return lines;
}

std::optional<std::vector<std::string>> readHandOverList(const std::string& path) {
    try {
        const InputFile file(path);
        // Checked before readAll, so an oversized file is not loaded; exactly 16 MiB still passes.
        if (file.size() > kMaxHandOverListBytes)
            return std::nullopt;
        return handOverListLines(file.readAll());
    } catch (const Error&) {
        return std::nullopt;
    }
}

bool isHandOverListName(std::string_view name) {
    // <digit>Folidex<number>.temp
    constexpr std::string_view kMiddle = "Folidex";
    constexpr std::string_view kEnd = ".temp";
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // At least 14 characters (1 + 7 + 1 + 5), which keeps name[0] and the length subtraction below
    // in range.
    if (name.size() < 1 + kMiddle.size() + 1 + kEnd.size() || !digit(name[0]) ||
        name.substr(1, kMiddle.size()) != kMiddle || name.substr(name.size() - kEnd.size()) != kEnd)
        return false;
    const std::string_view number = name.substr(1 + kMiddle.size(), name.size() - 1 - kMiddle.size() - kEnd.size());
    return !number.empty() && std::all_of(number.begin(), number.end(), digit);
}

} // namespace folidex::shellext
