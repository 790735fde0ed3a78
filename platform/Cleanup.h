#pragma once
// What a process must not leave behind when it is interrupted: temporary files, staging folders, the
// working files a task makes inside the user's folders, and the converters it runs.
//
// Each such path is registered while it exists (an object that owns it registers on creation and
// deregisters once it is committed or removed). removeRegisteredPaths() removes every registered
// path; it is async-signal-safe (the paths sit in a fixed table; only unlink, rmdir and the calls to
// empty a folder run), so the SIGINT/SIGTERM handler of installInterruptCleanup() calls it, and the
// window calls it on its own way out.
#include <string>
#include <vector>

namespace folidex {

enum class CleanupKind {
    File,   // unlinked
    Folder, // removed with everything below it (links inside are removed, never followed)
};

// One registered path, deregistered (not removed) when the object ends or release() is called.
class CleanupRegistration {
public:
    CleanupRegistration() noexcept = default;
    // Throws Error naming path when the table is full.
    CleanupRegistration(const std::string& path, CleanupKind kind);
    ~CleanupRegistration() { release(); }
    CleanupRegistration(CleanupRegistration&& other) noexcept;
    CleanupRegistration& operator=(CleanupRegistration&& other) noexcept;
    CleanupRegistration(const CleanupRegistration&) = delete;
    CleanupRegistration& operator=(const CleanupRegistration&) = delete;

    void release() noexcept;
    bool active() const { return m_slot >= 0; }

private:
    int m_slot = -1;
};

// A file this process made for its own use (a joined source, a temporary archive): removed when the
// object ends, and on interruption, unless keep() was called. Made by OutputFile::commitTemporary()
// or, for a file that already exists, from its path.
class TemporaryFile {
public:
    TemporaryFile() = default;
    explicit TemporaryFile(std::string path);
    ~TemporaryFile() { remove(); }
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return m_path; }
    // Removes the file now; false when it was there and could not be removed.
    bool remove() noexcept;
    // Leaves the file in place for good.
    void keep() noexcept;

private:
    friend class OutputFile;
    TemporaryFile(std::string path, CleanupRegistration registration);
    std::string m_path;
    CleanupRegistration m_registration;
};

// A process group this process started (a converter and whatever it starts in turn), ended with
// SIGKILL by removeRegisteredPaths() so that an interrupted run leaves none of it running.
// Deregistered (not ended) when the object ends or release() is called. Where groups cannot be
// tracked (the table is full, or the system has none) it registers nothing.
class ProcessGroupRegistration {
public:
    ProcessGroupRegistration() noexcept = default;
    explicit ProcessGroupRegistration(long group) noexcept;
    ~ProcessGroupRegistration() { release(); }
    ProcessGroupRegistration(ProcessGroupRegistration&& other) noexcept;
    ProcessGroupRegistration& operator=(ProcessGroupRegistration&& other) noexcept;
    ProcessGroupRegistration(const ProcessGroupRegistration&) = delete;
    ProcessGroupRegistration& operator=(const ProcessGroupRegistration&) = delete;

    void release() noexcept;

private:
    int m_slot = -1;
    long m_group = 0;
};

// Ends every registered process group, then removes every registered path (a folder with all it
// holds) and clears the tables. Async-signal-safe; safe from any thread.
void removeRegisteredPaths() noexcept;

// A named moment of the work at which a test can have this process end itself as a crash or kill -9
// would end it there: after each step that changes what is on disk (an output begun, written in part,
// named, put in place; a settings file's working file; a private folder; a converter started), so that
// a kill test can stop a run at every such moment, the same ones on every machine. Costs one load of a
// flag unless a test asked for it (testing::killAtPoint). Call it on the thread that runs the task.
void killPoint(const char* name) noexcept;

// Ends this process at once, as SIGKILL does: no handler, destructor or cleanup runs.
[[noreturn]] void endProcessAtOnce() noexcept;

namespace testing {
// From now on killPoint ends this process at the nth point it reaches (1: the first); 0 only counts
// the points and keeps their names. For a forked child of a test.
void killAtPoint(long n) noexcept;
// The points reached since killAtPoint, and the names of the first ones (up to 4096) in order.
long killPointsReached() noexcept;
std::vector<std::string> killPointNames();
} // namespace testing

// Handles SIGINT, SIGTERM and SIGHUP (each one not ignored already): the registered paths are
// removed, then the process ends by the same signal, so its parent sees the conventional status
// (128 + the signal's number in a shell). For folidex-cli; call once, early in main.
void installInterruptCleanup();

} // namespace folidex
