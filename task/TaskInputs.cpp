#include "task/TaskInputs.h"

#include "core/Error.h"
#include "platform/Files.h"

#include <chrono>

namespace folidex {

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
