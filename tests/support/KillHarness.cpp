#include "support/KillHarness.h"

#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace folidex::test {

namespace {

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

pid_t startWriter(const KillTestCase& c) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 0;
        try {
            c.write();
        } catch (...) {
            status = 2;
        }
        ::_exit(status);
    }
    return pid;
}

void reset(const KillTestCase& c) {
    if (c.oldBytes)
        writeAll(c.target, *c.oldBytes);
    else
        fs::remove(c.target);
}

} // namespace

std::string KillTestResult::summary() const {
    std::string s = std::to_string(runs) + " kills: " + std::to_string(oldWhole) + " left the old file whole, " +
                    std::to_string(newWhole) + " the new file whole, " + std::to_string(leftoversSwept) +
                    " temporaries swept by the next run, " + std::to_string(failures.size()) + " failures";
    for (const std::string& f : failures)
        s += "\n  " + f;
    return s;
}

KillTestResult runKillTest(const KillTestCase& c) {
    KillTestResult result;
    const fs::path targetPath(c.target);
    const std::string folder = targetPath.parent_path().string();
    const std::string targetName = targetPath.filename().string();
    reset(c);
    // Each watched folder with the names it holds before a run.
    std::vector<std::pair<std::string, std::set<std::string>>> watched{{folder, namesIn(folder)}};
    watched.front().second.insert(targetName);
    for (const std::string& other : c.otherFolders)
        watched.emplace_back(other, namesIn(other));

    // One run left alone shows how long a write takes; the kills land anywhere in it and a little past.
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(startWriter(c), &status, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || readAll(c.target) != c.newBytes) {
        result.failures.push_back("the writer does not write the new bytes when left alone");
        return result;
    }
    std::mt19937 rng(c.seed);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 5 / 4 + 1);

    for (int i = 0; i < c.kills; ++i) {
        reset(c);
        const pid_t pid = startWriter(c);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ++result.runs;
        auto failed = [&](const std::string& what) {
            if (result.failures.size() < 10)
                result.failures.push_back("kill " + std::to_string(i) + ": " + what);
        };
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            failed("the writer failed");

        for (const auto& [where, baseline] : watched) {
            auto extras = [&, &where = where, &baseline = baseline] {
                std::vector<std::string> left;
                for (const std::string& n : namesIn(where))
                    if (!baseline.count(n))
                        left.push_back(n);
                return left;
            };
            if (!extras().empty() && c.sweep)
                result.leftoversSwept += c.sweep(where);
            for (const std::string& n : extras()) {
                failed("left " + (fs::path(where) / n).string());
                fs::remove_all(fs::path(where) / n);
            }
        }

        if (!exists(c.target)) {
            if (c.oldBytes)
                failed("the old file is gone");
            else
                ++result.oldWhole;
            continue;
        }
        const std::string now = readAll(c.target);
        if (c.oldBytes && now == *c.oldBytes)
            ++result.oldWhole;
        else if (now == c.newBytes)
            ++result.newWhole;
        else
            failed("the target holds " + std::to_string(now.size()) + " bytes, neither file whole");
    }
    return result;
}

} // namespace folidex::test
