/*
 * Gives the hand-over code its access to a POSIX system: where the list file goes, how it is
 * created, where the program is found and how it is started. createNew and start each clear their
 * own error text first and fill it on failure, so the text describes the latest call only. A
 * caller must read it before calling the same method again.
 */
#include "shellext/posix/PosixInvokeHost.h"

#include "platform/Files.h"
#include "shellext/ProgramSetting.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace folidex::shellext {

namespace {

std::string why(int error) {
    return std::strerror(error);
}

} // namespace

std::string PosixInvokeHost::temporaryFolder() {
    // The user's own runtime folder, where no other user can take the list's names or plant a link.
    const std::string own = runtimeDirectory();
    return own.empty() ? tempDirectory() : own;
}

// A name already taken is reported as Exists with no error text, apart from real failures. After a
// failed write or close the file is removed, so no half-written list stays behind.
CreateOutcome PosixInvokeHost::createNew(const std::string& path, std::string_view content) {
    m_createError.clear();
    // O_EXCL also refuses a symbolic link planted under the name, so the list never lands elsewhere.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return CreateOutcome::Exists;
        m_createError = "Cannot create file \"" + path + "\": " + why(errno);
        return CreateOutcome::Failed;
    }
    std::size_t done = 0;
    // write may accept only part of the data, so the loop goes on from done; an interrupted call
    // is simply repeated. A result of 0 sets no errno, so it is reported as a full disk.
    while (done < content.size()) {
        const ssize_t w = ::write(fd, content.data() + done, content.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            m_createError = "Cannot write file \"" + path + "\": " + why(w < 0 ? errno : ENOSPC);
            ::close(fd);
            ::unlink(path.c_str());
            return CreateOutcome::Failed;
        }
        done += static_cast<std::size_t>(w);
    }
    // Some file systems report a write error only at close, so the list counts as created only
    // after this succeeds.
    if (::close(fd) != 0) {
        m_createError = "Cannot write file \"" + path + "\": " + why(errno);
        ::unlink(path.c_str());
        return CreateOutcome::Failed;
    }
    return CreateOutcome::Created;
}

std::string PosixInvokeHost::programFolderSetting() {
    return readProgramFolderSetting();
}

std::string PosixInvokeHost::fallbackFolder() {
    std::vector<char> buffer(4096);
    // readlink adds no terminator and cuts a long target silently. A result that fills the buffer
    // may be cut, so the size is doubled, 4096 to 8192 and so on, until room is left over.
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buffer.size())
            return directoryPart(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        buffer.resize(buffer.size() * 2);
    }
}

std::string PosixInvokeHost::programFileName() {
    return "folidex";
}

char PosixInvokeHost::separator() {
    return kDirSeparator;
}

void PosixInvokeHost::start(const std::string& program, const std::string& listFile, const std::string& workDirectory) {
    m_startError.clear();
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Its own session, and no terminal or pipe of the file manager held open.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!workDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDirectory.c_str());

    // The program's own path is argument 0. An empty listFile adds no argument at all, rather than
    // an empty one, and the closing null is required by posix_spawn.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    if (!listFile.empty())
        argv.push_back(const_cast<char*>(listFile.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so errno is not consulted.
    const int result = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (result != 0)
        m_startError = "Cannot start \"" + program + "\": " + why(result);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
}

} // namespace folidex::shellext
