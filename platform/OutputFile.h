#pragma once
// Writing an output so that nothing is lost: the bytes go to a temporary file in the output's own
// folder, in large chunks as they are produced, and only commit() puts the finished file under its
// name. A write that fails, is abandoned (the object ends uncommitted) or is killed at any moment
// leaves an existing file whole and no partial output.
//
//     OutputFile out(path, OutputOptions::numbered([&](int n) { return stem + std::to_string(n) + ".PDB"; }));
//     out.write(header);
//     out.copyFrom(source, 0, source.size());
//     const std::string written = out.commit();
//
// On Linux the temporary has no name at all until commit() (O_TMPFILE), so a kill leaves nothing.
// Where the file system cannot do that, it is a named file ".folidex-PID-HOST-N.tmp" of mode 0600,
// removed on failure and on SIGINT/SIGTERM (Cleanup.h); one left by a kill is removed by the next
// process that writes into that folder once its writer is gone (Leftovers.h). Replacing a file goes through such a
// name for the instant between linking the finished file and renaming it over the old one.
//
// Every failure throws Error naming the output (or the input a copy reads from).
#include "core/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace folidex {

class InputFile;
class TemporaryFile;

// What commit() does when the output's name is taken (by anything: a file, a folder, a link).
enum class WhenTaken {
    // Renames over it, keeping its mode. Refused when it is read-only (for this user) or is neither a
    // regular file nor a symbolic link. A link is replaced by the file, not followed (a link planted
    // under an output's name never leads the output elsewhere) unless OutputOptions::throughLink.
    Replace,
    // Keeps it and fails with ExistingFileKept naming it ("... it already exists"). The name is
    // claimed atomically: of several writers of one name exactly one succeeds.
    Fail,
    // Takes the first free name of path, numberedName(1), numberedName(2), ..., each claimed
    // atomically, so concurrent writers of one name each get a name of their own
    // (OutputOptions::numbered).
    Number,
};

struct OutputOptions {
    OutputOptions(WhenTaken taken = WhenTaken::Replace) : whenTaken(taken) {} // NOLINT: implicit on purpose
    // WhenTaken::Number with the name that carries the number n (1, 2, ...), in the same folder.
    static OutputOptions numbered(std::function<std::string(int n)> name);
    // Mode 0600: a file only this user may read (staged files).
    OutputOptions asPrivate() const;
    // With WhenTaken::Replace, a symbolic link under the name is written through: the file it leads
    // to is replaced (in that file's folder) and the link stays (a settings file kept elsewhere).
    OutputOptions followingLinks() const;
    // With WhenTaken::Replace, only an existing file that rule accepts is replaced (see mayReplace).
    OutputOptions replacingOnly(std::function<bool(const std::string& existing)> rule) const;
    // The file gets no permission bit that mode lacks: a new file's mode and a replaced file's kept
    // one are both cut to it (an output of a private source is not readable by others).
    OutputOptions noWiderThan(unsigned mode) const;

    WhenTaken whenTaken;
    std::function<std::string(int n)> numberedName;
    // Without it a new file gets the mode of any new file (0666 less the umask) and a replacing one
    // the replaced file's.
    bool privateToUser = false;
    bool throughLink = false;
    unsigned modeMask = 07777;
    // With WhenTaken::Replace: asked, with the path, whether the file that holds the name may be
    // replaced; false keeps it and fails with ExistingFileKept naming it. Asked when the output is
    // made and again when it is committed (only where a file is there; a read-only file or one that
    // is no regular file is refused before it is asked). Empty: every replaceable file may be.
    std::function<bool(const std::string& existing)> mayReplace;
};

class OutputFile {
public:
    // Creates the temporary file. With WhenTaken::Replace or Fail the existing file is checked here
    // already, so a write that commit() would refuse fails before the work is done.
    explicit OutputFile(std::string path, OutputOptions options = {});
    ~OutputFile(); // an uncommitted output is discarded
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The name asked for (a link's target when written through it).
    const std::string& path() const { return m_path; }
    // Bytes written so far.
    std::uint64_t size() const { return m_size; }

    // Appends bytes; small writes are gathered into large ones.
    void write(std::string_view bytes);
    // Says the file will grow to about `bytes`: where the system can, room for them is set aside at
    // once, which makes the writes cheaper (on Linux's ext4 a third of their time); what is not
    // written is given back when the file is committed. A hint only: writes go on past it.
    void expect(std::uint64_t bytes);
    // Appends length bytes of source from offset, copied by the system without passing through this
    // program's memory where it can. Throws Error naming the source when it holds fewer bytes.
    void copyFrom(const InputFile& source, std::uint64_t offset, std::uint64_t length);
    // Overwrites bytes already written (offset + bytes.size() <= size()): a header completed once
    // what follows it is known.
    void overwrite(std::uint64_t offset, std::string_view bytes);

    // Puts the finished file under its name by the policy and returns the path it now has. When it
    // throws, the output is discarded.
    std::string commit();
    // The same for a working file the task removes itself when done: the file is put in place and
    // handed over to a TemporaryFile in one step, so an interruption never finds it unregistered.
    TemporaryFile commitTemporary();
    // Drops what was written (also done when the object ends uncommitted).
    void discard() noexcept;

private:
    struct Impl;
    struct ImplDeleter {
        void operator()(Impl* impl) const noexcept;
    };
    void flush();
    std::string place();
    std::string m_path;
    std::uint64_t m_size = 0;
    std::unique_ptr<Impl, ImplDeleter> m_impl;
};

// Whole-buffer helper: path written with the bytes by the policy; returns the path written.
std::string writeOutput(const std::string& path, std::string_view bytes, OutputOptions options = {});

// True for a name of the form this program gives its temporary files (".folidex-....tmp") and private
// folders ("folidex-<digits>-..."), whoever made them: a name that no output may take, since a later
// run could take such a file for a dead run's leftover and remove it.
bool isTemporaryName(std::string_view name);

namespace testing {
// Makes OutputFile use named temporaries even where unnamed ones are possible, to exercise the
// fallback of file systems that lack them.
void forceNamedTemporaries(bool on);
} // namespace testing

} // namespace folidex
