#include "platform/PrivateFolder.h"

#include "platform/posix/PosixSupport.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace folidex {

PrivateFolder::PrivateFolder() {
    const std::string base = tempDirectory();
    std::string name = base + "folidex-XXXXXX";
    const posix::InterruptionDeferred deferred;
    // Made and registered in one step that no interruption cuts in two.
    if (!::mkdtemp(name.data())) // mode 0700
        posix::fail("Cannot create a private folder in", base, posix::errnoText(errno));
    m_registration = CleanupRegistration(name, CleanupKind::Folder);
    m_path = withTrailingSeparator(name);
}

} // namespace folidex
