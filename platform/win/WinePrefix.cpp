#include "platform/WinePrefix.h"

// Windows runs Palm Desktop itself: there is no Wine prefix to look in.
namespace folidex {

WinePrefix WinePrefix::fromEnvironment() {
    return WinePrefix({});
}

WinePrefix::WinePrefix(std::string folder, std::string serverRoot)
    : m_folder(std::move(folder)), m_serverRoot(std::move(serverRoot)) {}

std::string WinePrefix::userRegistry() const {
    return {};
}

std::string WinePrefix::unixPath(std::string_view) const {
    return {};
}

bool WinePrefix::wineRunning() const {
    return false;
}

} // namespace folidex
