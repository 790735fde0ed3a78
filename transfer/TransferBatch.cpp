#include "transfer/TransferBatch.h"

#include "core/Error.h"
#include "platform/Files.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace folidex {

std::string SafeFileName(std::string_view name) {
    std::string safe(name);
    for (char& ch : safe) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", ch) != nullptr || ch == kDirSeparator)
            ch = '_';
    }
    if (safe.find_first_not_of('.') == std::string::npos)
        safe.assign(std::max<std::size_t>(safe.size(), 1), '_');
    return safe;
}

std::string TrimmedName(std::string_view field) {
    const std::size_t zero = field.find('\0');
    if (zero != std::string_view::npos)
        field = field.substr(0, zero);
    auto fit = [](char ch) { return static_cast<unsigned char>(ch) > 0x20; };
    const auto first = std::find_if(field.begin(), field.end(), fit);
    const auto last = std::find_if(field.rbegin(), field.rend(), fit).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string LowerExtension(std::string_view path) {
    const std::string name = fileNamePart(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = name.substr(dot);
    for (char& ch : ext)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return ext;
}

bool IsDirectoryEntry(std::string_view entry, std::string* directory) {
    const std::string mask = std::string(1, kDirSeparator) + "*.*";
    if (entry.size() < mask.size() || entry.substr(entry.size() - mask.size()) != mask)
        return false;
    if (directory)
        *directory = std::string(entry.substr(0, entry.size() - 3));
    return true;
}

void BatchInputs::checkOutput(const std::string& output) const {
    if (!fileExists(output))
        return; // a file that is not there yet is no input
    for (const std::string& input : m_entries)
        if (sameFile(input, output))
            throw Error("Refusing to write \"" + output + "\": it is the input \"" + input +
                        "\" of this task and would be replaced");
}

bool InstallOutput(InstallTarget* target, int userIndex, const std::string& path) {
    if (!target || target->userCount() == 0)
        return false;
    if (userIndex < 0 || userIndex >= target->userCount())
        throw Error("No Palm Desktop user is chosen to install \"" + path + "\"; the file stays there");
    if (!target->installFile(userIndex, path)) {
        const std::string reason = target->failureReason();
        throw Error("Cannot queue \"" + path + "\" for installation" + (reason.empty() ? "" : ": " + reason) +
                    "; the file stays there");
    }
    return true;
}

namespace {
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

HostDecodeYield::HostDecodeYield(TaskHost& host) : m_host(host), m_last(nowMs()) {}

void HostDecodeYield::yield(std::size_t) {
    const long long now = nowMs();
    if (now - m_last >= 5) {
        m_last = now;
        m_host.yield();
    }
}

} // namespace folidex
