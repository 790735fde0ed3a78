#pragma once
// Helpers shared by the tests: a temporary folder per test, whole-file reads and writes, the
// source tree's paths, test databases, and a TaskHost that records what a task reported and showed.
#include "core/Bytes.h"
#include "core/PalmDatabase.h"
#include "task/Task.h"

#include <cstddef>
#include <cstdint>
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

// The repository's root.
std::string sourceDir();
// Real prose kept in the repository (tests/data/prose.txt, about 320 KB of a public-domain novel);
// throws when it is missing, so that no test passes over it unnoticed.
const std::string& proseText();
std::string binDir(); // where folidex and folidex-cli are built

// Bytes from a hex string such as "61 80 0A" (spaces ignored).
std::string hexBytes(std::string_view hex);
std::string toHex(std::string_view bytes);

// One user's entry of a Palm Desktop users file: number (little-endian), name and folder, each
// with its length byte, then a zero byte.
std::string palmUserEntry(int number, std::string_view name, std::string_view folder);

// The text of the Error f threw, or "" when it returned.
std::string errorOf(const std::function<void()>& f);

// A Wine prefix made by hand in folder: drive_c, dosdevices/c: linked to it, and a user.reg of
// Wine's header followed by sections (key sections in Wine's own format).
void makeWinePrefix(const std::string& folder, std::string_view sections);

// Plays a wineserver serving the prefix for the life of the object: listens on the socket Wine's
// server would make below root (Wine's is /tmp), and removes it again. With debianName, in the folder
// of that name that Debian's Wine notes in the prefix's file "wineserver".
class FakeWineServer {
public:
    explicit FakeWineServer(const std::string& prefix, const std::string& root = "/tmp",
                            const std::string& debianName = {});
    ~FakeWineServer();
    FakeWineServer(const FakeWineServer&) = delete;
    FakeWineServer& operator=(const FakeWineServer&) = delete;

    // Closes the socket and leaves its file, as a server that died would.
    void die();

private:
    std::string m_folder;
    int m_fd = -1;
};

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

// A Palm Desktop with one user, Bob (folder BobF), in a registry file of the test's own; the temporary
// folder moved into the test's folder so that what is staged there can be seen.
class PalmDesktopFixture {
public:
    explicit PalmDesktopFixture(const TempDir& dir);
    std::string install; // Bob's install queue, with its final separator
    std::string temp;    // the temporary folder, with its final separator

private:
    ScopedEnv m_registry;
    ScopedEnv m_temp;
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

// A TaskHost that records progress values, the entries as they end, their prompts, the notices and
// the warnings.
class RecordingHost : public TaskHost {
public:
    std::vector<int> progress;
    std::vector<EntryReport> entries;
    std::vector<std::string> written; // the outputs of the entries written, in order
    std::vector<Prompt> prompts;      // the prompts of the entries, in order
    std::vector<std::string> notices;
    std::vector<std::string> warnings;
    std::vector<std::string> replaceQuestions; // the files the task asked to replace
    bool confirmsReplace = false;              // the answer to each of them
    int yields = 0;

    void setProgress(int value) override { progress.push_back(value); }
    bool confirmReplace(const std::string& path) override {
        replaceQuestions.push_back(path);
        return confirmsReplace;
    }
    void yield() override { ++yields; }
    void entryDone(const EntryReport& entry) override;
    void notice(std::string_view text) override { notices.emplace_back(text); }
    void warning(std::string_view text) override { warnings.emplace_back(text); }
};

// A RecordingHost that removes the file victim once the task has written its first output, to
// show what a batch does with a source that disappears while it runs.
class RemovingHost : public RecordingHost {
public:
    std::string victim;
    void entryDone(const EntryReport& entry) override;
};

// The setup the window gives a task (a failure stops it), or the command line's (it goes on).
TaskSetup windowSetup(std::int32_t runDate = 0, InstallQueue* queue = nullptr);
TaskSetup commandLineSetup(std::int32_t runDate = 0, InstallQueue* queue = nullptr);

// The messages of the entries that were skipped or failed, in order.
std::vector<std::string> problems(const TaskReport& report);

// A database for tests: the header as given (its record count set from the records), the record
// list, gap zero bytes, then the records back to back.
struct TestDatabase {
    DatabaseHeader header;
    std::vector<std::string> records;
    std::size_t gap = 0;
    std::uint8_t recordAttributes = 0x28;
    std::uint32_t firstUniqueId = 0x6F8000;

    Bytes bytes() const;
};

// The same with just a name and the type and creator as one text ("TEXtREAd").
Bytes makeDatabase(std::string_view name, std::string_view typeCreator, const std::vector<std::string>& records,
                   std::size_t gap = 0);

// Record 0 of a DOC e-book with the given compression word.
std::string docRecord0(int compression);
// Record 0 of a MobiPocket book: a DOC header (PalmDOC compression) whose word at 12 is the encryption
// type, then the start of the MOBI header.
std::string mobiRecord0(int encryption);

} // namespace folidex::test
