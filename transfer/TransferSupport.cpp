#include "transfer/TransferSupport.h"

#include "core/Error.h"
#include "platform/Files.h"
#include "platform/OutputFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace folidex {

std::string safeFileName(std::string_view name) {
    std::string safe(name);
    for (char& ch : safe) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", ch) != nullptr || ch == kDirSeparator)
            ch = '_';
    }
    if (safe.find_first_not_of('.') == std::string::npos)
        safe.assign(std::max<std::size_t>(safe.size(), 1), '_');
    // The names of our own temporaries are left to them: a later run would remove such a file.
    if (isTemporaryName(safe))
        safe.insert(0, 1, '_');
    return safe;
}

void InputGuard::checkOutput(const std::string& output) const {
    if (!fileExists(output))
        return; // a file that is not there yet is no input
    for (const std::string& input : m_inputs)
        if (sameFile(input, output))
            throw Error("Refusing to write \"" + output + "\": it is the input \"" + input +
                        "\" of this task and would be replaced");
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
