#pragma once
// Helpers shared by the tests: a temporary folder per test, whole-file reads and writes, the
// source tree's paths, and a TaskHost that records what a task asked and showed.
#include "core/TaskHost.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; } // ends in "/"
    std::string file(std::string_view name) const { return m_path + std::string(name); }
    // Writes a file under the folder (parents created) and returns its full path.
    std::string write(std::string_view name, std::string_view bytes) const;

private:
    std::string m_path;
};

std::string readAll(const std::string& path);
void writeAll(const std::string& path, std::string_view bytes);
bool exists(const std::string& path);

// The repository's root and the shared corpus (shared/ beside the checkout).
std::string sourceDir();
std::string corpusFile(std::string_view name); // empty when the corpus is not there
std::string binDir();                          // where folidex and folidex-cli are built

// Bytes from a hex string such as "61 80 0A" (spaces ignored).
std::string hexBytes(std::string_view hex);
std::string toHex(std::string_view bytes);

// One user's entry of a Palm Desktop users file: number (little-endian), name and folder, each
// with its length byte, then a zero byte.
std::string palmUserEntry(int number, std::string_view name, std::string_view folder);

// The text of the Error f threw, or "" when it returned.
std::string errorOf(const std::function<void()>& f);

// Seeded random bytes.
std::string randomBytes(std::size_t n, unsigned seed);

// Sets an environment variable (a null value unsets it) for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Runs body in a forked child process and returns the text it returns (by convention "" when all was
// well); an exception or an abnormal end of the child comes back as text too. For what a test must not
// do to its own process, such as mounting or limiting it.
std::string inChild(const std::function<std::string()>& body);

// In a child process (see inChild): mounts a tmpfs of `bytes` over dir, in a mount namespace of the
// process's own (a user namespace too where the process is not root), so that writes there fail as on
// a full disk; what was in dir is hidden until the process ends. Returns the system's text for a full
// disk, or "" when the system does not let us mount one (the test then skips).
std::string fillableDiskAt(const std::string& dir, std::size_t bytes);

struct RecordedMessage {
    MessageId id;
    BoxKind kind;
    std::string value1;
};

// A TaskHost that records progress values, messages and written files, and answers as told.
class RecordingHost : public TaskHost {
public:
    bool answer = false;
    std::vector<int> progress;
    std::vector<RecordedMessage> messages;
    std::vector<std::string> written;
    int yields = 0;

    void setProgress(int value) override { progress.push_back(value); }
    void yield() override { ++yields; }
    bool message(MessageId id, BoxKind kind, std::string_view v1, std::string_view, std::string_view) override {
        messages.push_back({id, kind, std::string(v1)});
        return answer;
    }
    void fileWritten(const std::string& path) override { written.push_back(path); }
};

// A RecordingHost that removes the file victim once the task has written its first output, to
// show what a batch does with a source that disappears while it runs.
class RemovingHost : public RecordingHost {
public:
    std::string victim;
    void fileWritten(const std::string& path) override;
};

} // namespace folidex::test
