#include "support/KillHarness.h"

#include "platform/Cleanup.h"
#include "support/TestSupport.h"

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/wait.h>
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

// Runs the write in a child that ends at point `at` (0: runs to its end, counting the points); its
// status, and with at 0 the names of the points it passed, one a line.
int runWriter(const KillTestCase& c, long at, std::string* passed = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        int status = 0;
        testing::killAtPoint(at);
        try {
            c.write();
        } catch (...) {
            status = 2;
        }
        std::string names;
        for (const std::string& n : testing::killPointNames())
            names += n + "\n";
        for (std::size_t done = 0; done < names.size();) {
            const ssize_t w = ::write(fds[1], names.data() + done, names.size() - done);
            if (w <= 0)
                break;
            done += static_cast<std::size_t>(w);
        }
        ::_exit(status);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (passed)
        *passed = out;
    return status;
}

void reset(const KillTestCase& c) {
    if (c.oldBytes)
        writeAll(c.target, *c.oldBytes);
    else
        fs::remove(c.target);
}

} // namespace

void runKilledAt(long n, const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        testing::killAtPoint(n);
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
}

std::vector<int> killMoments(const std::vector<std::string>& names, int kills) {
    const int points = static_cast<int>(names.size());
    std::set<int> chosen;
    if (points <= kills) {
        for (int k = 1; k <= points; ++k)
            chosen.insert(k);
    } else {
        std::set<std::string> kinds;
        for (int k = 1; k <= points; ++k)
            if (kinds.insert(names[static_cast<std::size_t>(k - 1)]).second)
                chosen.insert(k);
        chosen.insert(points);
        for (int j = 0; j < kills && static_cast<int>(chosen.size()) < kills; ++j)
            chosen.insert(1 + static_cast<int>(static_cast<long long>(j) * (points - 1) / std::max(1, kills - 1)));
    }
    return {chosen.begin(), chosen.end()};
}

std::string KillTestResult::summary() const {
    std::string s = std::to_string(runs) + " kills at " + std::to_string(points) +
                    " points: " + std::to_string(oldWhole) + " left the old file whole, " + std::to_string(newWhole) +
                    " the new file whole, " + std::to_string(leftoversSwept) + " leftovers swept by the next run, " +
                    std::to_string(failures.size()) + " failures";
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

    // One run left alone names the points the write passes; the kills are at those points.
    std::string passed;
    const int status = runWriter(c, 0, &passed);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || readAll(c.target) != c.newBytes) {
        result.failures.push_back("the writer does not write the new bytes when left alone");
        return result;
    }
    std::vector<std::string> names;
    for (std::size_t at = 0, end; (end = passed.find('\n', at)) != std::string::npos; at = end + 1)
        names.push_back(passed.substr(at, end - at));
    result.points = static_cast<int>(names.size());
    if (names.empty())
        result.failures.push_back("the writer passes no point to be killed at");

    for (const int k : killMoments(names, c.kills)) {
        reset(c);
        const int killed = runWriter(c, k);
        ++result.runs;
        const std::string moment = "kill at point " + std::to_string(k) + " (" + names[k - 1] + ")";
        auto failed = [&](const std::string& what) {
            if (result.failures.size() < 10)
                result.failures.push_back(moment + ": " + what);
        };
        if (!WIFSIGNALED(killed) || WTERMSIG(killed) != SIGKILL)
            failed("the writer ended without reaching it: its points differ from run to run");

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
