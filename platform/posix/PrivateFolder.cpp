#include "platform/PrivateFolder.h"

#include "platform/Cleanup.h"
#include "platform/Leftovers.h"
#include "platform/posix/PosixSupport.h"

#include <cerrno>
#include <cstdlib>

namespace folidex {

PrivateFolder::PrivateFolder() {
    const std::string base = tempDirectory();
    // A killed run's folders there go before the first of this one is made.
    sweepLeftoversOnce(base);
    std::string name = posix::privateFolderTemplate(base);
    const posix::InterruptionDeferred deferred;
    // Made and registered in one step that no interruption cuts in two.
    if (!::mkdtemp(name.data())) // mode 0700
        posix::fail("Cannot create a private folder in", base, posix::errnoText(errno));
    m_registration = CleanupRegistration(name, CleanupKind::Folder);
    m_path = withTrailingSeparator(name);
    killPoint("private folder made");
}

} // namespace folidex
