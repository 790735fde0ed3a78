#pragma once
// Starting a program from a test: with TMPDIR (and the user's runtime folder) set to a folder of the
// test's own, optionally in
// another working folder; waiting for a file that a started program writes; a registry file of the
// test's own, which the programs it starts share.
#include "support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace folidex::test {

// Runs argv[0] with the rest as its arguments; returns its exit status (-1 when it did not run).
inline int runProgram(const std::vector<std::string>& argv, const std::string& tmp, const std::string& cwd = {},
                      const std::string& runtime = {}) {
    // tmp is the user's runtime folder too (so made private) unless runtime names another; the user's
    // cache folder is none of the test's.
    if (runtime.empty())
        ::chmod(tmp.c_str(), 0700);
    std::vector<std::string> env{"TMPDIR=" + tmp, "XDG_RUNTIME_DIR=" + (runtime.empty() ? tmp : runtime),
                                 "XDG_CACHE_HOME=" + tmp + "/cache"};
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (entry.substr(0, 7) != "TMPDIR=" && entry.substr(0, 16) != "XDG_RUNTIME_DIR=" &&
            entry.substr(0, 15) != "XDG_CACHE_HOME=")
            env.emplace_back(*e);
    }
    std::vector<char*> envp, args;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The content of path once it exists (up to five seconds), or "(not started)".
inline std::string waitForFile(const std::string& path) {
    for (int i = 0; i < 500 && !exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return exists(path) ? readAll(path) : std::string("(not started)");
}

// A stand-in for folidex in folder: records its working folder, its argument count and arguments in
// folder + "started.txt".
inline void writeStubProgram(const std::string& folder) {
    const std::string stub = folder + "folidex";
    writeAll(stub, "#!/bin/sh\n"
                   "out=\"$(dirname \"$0\")/started.txt\"\n"
                   "printf '%s\\n' \"$PWD\" \"$#\" \"$@\" > \"$out.part\"\n"
                   "mv \"$out.part\" \"$out\"\n");
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
}

// Points FOLIDEX_REGISTRY at file for the life of the object. CTest runs the tests of one program in
// parallel processes; with one registry file per test, a "Path" written by one is never read by another.
class PrivateRegistry {
public:
    explicit PrivateRegistry(const std::string& file) {
        if (const char* old = std::getenv("FOLIDEX_REGISTRY"))
            m_old = old;
        ::setenv("FOLIDEX_REGISTRY", file.c_str(), 1);
    }
    ~PrivateRegistry() {
        if (m_old.empty())
            ::unsetenv("FOLIDEX_REGISTRY");
        else
            ::setenv("FOLIDEX_REGISTRY", m_old.c_str(), 1);
    }
    PrivateRegistry(const PrivateRegistry&) = delete;
    PrivateRegistry& operator=(const PrivateRegistry&) = delete;

private:
    std::string m_old;
};

} // namespace folidex::test
