#pragma once
// A folder of this user's alone (mode 0700) under the system's temporary folder, with a name no one
// can predict, for files staged before they go elsewhere (the install queue) and the working files
// of a converter. It is removed with everything in it when the object ends, and on interruption
// (Cleanup.h), unless kept. Its name, "folidex-PID-HOST-XXXXXX", says whose it is, so that one a
// killed run left behind is removed by the next run (Leftovers.h).
#include "platform/Cleanup.h"
#include "platform/OutputFile.h"

#include <string>
#include <string_view>

namespace folidex {

class PrivateFolder {
public:
    // Throws Error naming the temporary folder when it cannot be made.
    PrivateFolder();
    ~PrivateFolder() { remove(); }
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return m_path; } // ends in the separator
    std::string file(std::string_view name) const { return m_path + std::string(name); }
    // An output of mode 0600 named name in the folder; by default a name already used there fails.
    OutputFile output(std::string_view name, WhenTaken whenTaken = WhenTaken::Fail) const;

    // Removes the folder and everything in it now (also done when the object ends).
    void remove() noexcept;
    // Leaves the folder and its files in place for good, e.g. for the user to look at when
    // queueing them failed.
    void keep() noexcept;

private:
    std::string m_path;
    CleanupRegistration m_registration;
};

} // namespace folidex
