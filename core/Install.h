#pragma once
// Where "Auto install to" sends a written database: a Palm Desktop user's install queue.
// The engine tasks take this interface; the Palm Desktop user list implements it, tests fake it.
#include <string>

namespace folidex {

class InstallTarget {
public:
    virtual ~InstallTarget() = default;
    // Number of users in the list (0: no Palm Desktop, "Auto install to" then acts as
    // "In the same directory as origin").
    virtual int userCount() const = 0;
    // Queues the file at path for the user with that index at the next HotSync. False on failure.
    virtual bool installFile(int userIndex, const std::string& path) = 0;
    // Why the last installFile returned false, naming the file or key concerned; empty when unknown.
    virtual std::string failureReason() const { return {}; }
};

} // namespace folidex
