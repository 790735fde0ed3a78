#pragma once
// "Auto install to" for the tasks and the command line: the install queue of a Palm Desktop user.
#include "core/Install.h"
#include "palmdesktop/PalmUserData.h"

#include <string>
#include <string_view>

namespace folidex {

// The install target the e-book, storage and merge tasks take: each call reads the Palm Desktop
// state afresh through a new TPalmUserData, as every installation of the window does.
class PalmInstallQueue : public InstallTarget {
public:
    explicit PalmInstallQueue(PalmMessageSink sink = {}) : m_sink(std::move(sink)) {}
    int userCount() const override { return TPalmUserData().UserCount(); }
    bool installFile(int userIndex, const std::string& path) override {
        TPalmUserData users(m_sink);
        const bool done = users.InstallFile(userIndex, path);
        m_failureReason = users.failureReason();
        return done;
    }
    std::string failureReason() const override { return m_failureReason; }

private:
    PalmMessageSink m_sink;
    std::string m_failureReason;
};

// The user index that a command line's "--install USER" names: a user's name exactly as listed (the
// first user of that name), or else an index from 0 to UserCount()-1 in decimal. Throws folidex::Error
// when there are no users or nothing matches; its text lists the users.
int resolveInstallUser(const TPalmUserData& users, std::string_view user);

} // namespace folidex
