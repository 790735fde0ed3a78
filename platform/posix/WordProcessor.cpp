#include "platform/WordProcessor.h"

#include "core/Error.h"
#include "platform/Files.h"
#include "platform/MappedFile.h"
#include "platform/PrivateFolder.h"
#include "platform/Process.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace folidex {
namespace {

// LibreOffice's plain-text export: UTF-8, lines ending in CR LF. The part before the first colon is the
// extension of the files it writes.
const char* const kConvertToText = "folidextemp:Text (encoded):UTF8,CRLF,,,";
// Its HTML export: headings as h1, h2, ..., in UTF-8 (the export's default, which the private profile
// keeps) and declared so in the page's head. Pictures go to files beside the page, in the private folder.
const char* const kConvertToHtml = "folidextemp:HTML (StarWriter):UTF8";

std::string converterProgram(const WordProcessorOptions& options) {
    if (!options.program.empty())
        return options.program;
    if (const char* chosen = std::getenv("FOLIDEX_SOFFICE"); chosen && *chosen)
        return chosen;
    return "soffice";
}

std::string failure(const std::string& path, const std::string& reason) {
    return "Cannot import \"" + path + "\": " + reason;
}

// The path as a file URL, every byte outside the unreserved set percent-encoded.
std::string fileUrl(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// ".doc", ".rtf", ... in lower case, or nothing.
std::string lowerExtension(const std::string& path) {
    const std::string name = fileNamePart(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string ext = name.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Why a source cannot be handed to the converter, or nothing when it can.
std::optional<std::string> unreadable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "Cannot open file \"" + path + "\": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "Cannot open file \"" + path + "\": it is not a file";
    if (::access(path.c_str(), R_OK) != 0)
        return "Cannot open file \"" + path + "\": " + std::strerror(errno);
    return std::nullopt;
}

// The text with CR LF for every line end, also for a line break inside a paragraph that came out as a
// lone LF, handed on in pieces read from the file and let go of once read.
void crlfPieces(const MappedFile& file, std::size_t from, const std::function<void(std::string_view)>& sink) {
    constexpr std::size_t kPiece = std::size_t{16} << 20;
    const std::string_view text = file.bytes();
    Bytes piece;
    bool afterCr = false;
    for (std::size_t at = from; at < text.size();) {
        std::size_t end = std::min(text.size(), at + kPiece);
        // Each piece ends before a character's first byte.
        for (int back = 0; back < 3 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80;
             ++back)
            --end;
        piece.clear();
        for (std::size_t i = at; i < end; ++i) {
            const char c = text[i];
            if (c == '\n' && !afterCr)
                piece += '\r';
            piece += c;
            afterCr = c == '\r';
        }
        sink(piece);
        file.release(end);
        at = end;
    }
}

// The page without the pages' headers and footers (page numbers, running titles), which the office
// writes as <div title="header"> and <div title="footer"> (and "first page header", ...): its text
// export leaves them out too.
Bytes withoutHeadersAndFooters(std::string_view page) {
    static const std::string_view open = "<div title=\"";
    constexpr auto npos = std::string_view::npos;
    Bytes out;
    std::size_t copied = 0;
    for (std::size_t at = page.find(open); at != npos; at = page.find(open, at + 1)) {
        if (at < copied)
            continue;
        const std::size_t valueEnd = page.find('"', at + open.size());
        if (valueEnd == npos)
            break;
        const std::string_view title = page.substr(at + open.size(), valueEnd - at - open.size());
        if (!title.ends_with("header") && !title.ends_with("footer"))
            continue;
        // Its end: the </div> that closes it, past the divs inside it.
        std::size_t depth = 0, p = at;
        std::size_t end = npos;
        while ((p = page.find("div", p + 1)) != npos) {
            if (page[p - 1] == '<') {
                ++depth;
            } else if (p >= 2 && page[p - 1] == '/' && page[p - 2] == '<' && --depth == 0) {
                end = page.find('>', p);
                break;
            }
        }
        if (end == npos)
            break;
        out.append(page.substr(copied, at - copied));
        copied = end + 1;
    }
    out.append(page.substr(copied));
    return out;
}

// The document in its form, from the converter's output.
void documentPieces(const MappedFile& output, WordForm form, const std::function<void(std::string_view)>& sink) {
    if (form == WordForm::Text) {
        const bool marked = output.bytes().starts_with("\xEF\xBB\xBF"); // the byte-order mark the export writes
        crlfPieces(output, marked ? 3 : 0, sink);
    } else {
        sink(withoutHeadersAndFooters(output.bytes()));
    }
    output.checkWhole();
}

// The office's single-instance pipes: sockets that it always puts in /tmp, whatever TMPDIR
// says, and that only a clean exit removes.
const char* const kPipeFolder = "/tmp/";

std::string pipePrefix() {
    return "OSL_PIPE_" + std::to_string(::getuid()) + "_SingleOfficeIPC_";
}

std::set<std::string> officePipes() {
    std::set<std::string> names;
    std::error_code ec;
    const std::string prefix = pipePrefix();
    for (fs::directory_iterator it(kPipeFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.insert(name);
    }
    return names;
}

bool answers(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return true; // cannot ask it: leave it alone
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Non-blocking: a live office whose listener is slow to accept would otherwise hold the
    // connection attempt (and the run) until it gets round to it. Busy counts as answering.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;
    const bool refused =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return !refused;
}

// After a run that was stopped: removes the pipes that appeared during it and that nobody
// answers any more. The killed office may take a moment to let go of its pipe; a live office
// elsewhere keeps answering, and its pipe stays.
void removeDeadPipes(const std::set<std::string>& before) {
    std::vector<std::string> fresh;
    for (const std::string& name : officePipes()) {
        const std::string path = kPipeFolder + name;
        struct stat st {};
        if (!before.count(name) && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
            fresh.push_back(path);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!fresh.empty()) {
        std::erase_if(fresh, [](const std::string& path) {
            if (answers(path))
                return false;
            ::unlink(path.c_str());
            return true;
        });
        if (fresh.empty() || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

struct Job {
    std::size_t index;  // into the caller's paths
    std::string input;  // the link the converter reads
    std::string output; // the file it writes
};

// One run of the converter over the jobs, with a profile folder of its own.
ProcessResult runConverter(const std::string& program, const std::vector<Job>& jobs, const std::string& profile,
                           const PrivateFolder& folder, const WordProcessorOptions& options) {
    std::vector<std::string> args = {
        "-env:UserInstallation=" + fileUrl(profile),
        "--headless",
        "--norestore",
        "--nolockcheck",
        "--convert-to",
        options.form == WordForm::Html ? kConvertToHtml : kConvertToText,
        "--outdir",
        folder.path() + "out",
    };
    for (const Job& job : jobs)
        args.push_back(job.input);
    ProcessOptions run;
    run.timeout = options.startTime + options.timePerDocument * static_cast<long>(jobs.size());
    // Its own temporary files go into the private folder too, so that a stopped run leaves none.
    std::error_code ec;
    fs::create_directories(folder.path() + "tmp", ec);
    run.environment = {{"TMPDIR", folder.path() + "tmp"}};
    const std::set<std::string> pipesBefore = officePipes();
    ProcessResult result = runProcess(program, args, run);
    if (result.outcome == ProcessResult::Outcome::TimedOut || result.outcome == ProcessResult::Outcome::Signalled)
        removeDeadPipes(pipesBefore);
    return result;
}

void collect(const std::vector<std::string>& paths, const Job& job, const WordProcessorOptions& options,
             std::vector<WordText>& results) {
    const WordForm form = options.form;
    WordText& r = results[job.index];
    if (!fileExists(job.output)) {
        r.error = failure(paths[job.index], "the word processor could not read it as a document");
        return;
    }
    try {
        // Mapped and unlinked at once: the mapping keeps the bytes, which are read only when the text
        // is asked for, after the caller has bounded their size.
        auto output = std::make_shared<const MappedFile>(job.output);
        removeFile(job.output);
        r.size = output->size();
        r.pieces = [output, form, most = options.outputMax](const std::function<void(std::string_view)>& sink) {
            if (output->size() <= most)
                documentPieces(*output, form, sink);
        };
        r.converted = true;
        r.error.clear();
    } catch (const std::exception& e) {
        r.error = failure(paths[job.index], e.what());
    }
}

} // namespace

std::vector<WordText> convertWordDocuments(const std::vector<std::string>& paths, const WordProcessorOptions& options) {
    std::vector<WordText> results(paths.size());
    const std::string program = converterProgram(options);

    // Its working files (links to the documents, the text, the profile, its own temporaries) live in
    // a private folder: removed however the call ends, on interruption, or by the next run after a kill.
    std::optional<PrivateFolder> folder;
    std::string folderError;
    try {
        folder.emplace();
    } catch (const Error& e) {
        folderError = e.what();
    }
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (const auto why = unreadable(paths[i])) {
            results[i].error = *why;
            continue;
        }
        if (!folder) {
            results[i].error = failure(paths[i], folderError);
            continue;
        }
        // The converter reads the document through a link of a plain name: no two inputs share
        // a name (so no two outputs do), and no odd file name reaches its command line.
        const std::string stem = jobs.empty() ? "folidex" : "folidex" + std::to_string(jobs.size());
        Job job{i, folder->path() + "in/" + stem + lowerExtension(paths[i]),
                folder->path() + "out/" + stem + ".folidextemp"};
        std::error_code ec;
        fs::create_directories(folder->path() + "in", ec);
        fs::create_symlink(fs::absolute(paths[i], ec), job.input, ec);
        if (ec) {
            results[i].error = failure(paths[i], "cannot prepare it for the word processor: " + ec.message());
            continue;
        }
        jobs.push_back(std::move(job));
    }
    if (jobs.empty())
        return results;

    const auto describeFailure = [&program](const ProcessResult& run) {
        if (run.outcome == ProcessResult::Outcome::NotStarted)
            return "the word processor \"" + program + "\" could not be started (" + run.startError +
                   "); LibreOffice Writer is needed to read documents (.doc, .docx, .odt, .rtf, .wpd)";
        return "the word processor \"" + program + "\" " +
               (run.outcome == ProcessResult::Outcome::TimedOut ? run.describe() : "failed (" + run.describe() + ")");
    };

    const ProcessResult run = runConverter(program, jobs, folder->path() + "profile", *folder, options);
    if (run.succeeded()) {
        for (const Job& job : jobs)
            collect(paths, job, options, results);
        return results;
    }
    if (run.outcome == ProcessResult::Outcome::NotStarted || jobs.size() == 1) {
        for (const Job& job : jobs)
            results[job.index].error = failure(paths[job.index], describeFailure(run));
        return results;
    }

    // The run over several documents crashed or ran out of time, and which of its outputs are
    // whole is unknown: try each document alone, so that only the one at fault fails. A converter
    // that fails twice in a row that way is taken as broken for the rest.
    std::error_code ec;
    fs::remove_all(folder->path() + "out", ec);
    int failuresInARow = 0;
    for (const Job& job : jobs) {
        if (failuresInARow >= 2) {
            results[job.index].error = failure(paths[job.index], describeFailure(run));
            continue;
        }
        // A fresh profile: the stopped run may have left its own in any state.
        const ProcessResult alone =
            runConverter(program, {job}, folder->path() + "profile" + std::to_string(job.index), *folder, options);
        if (alone.succeeded()) {
            failuresInARow = 0;
            collect(paths, job, options, results);
        } else {
            ++failuresInARow;
            results[job.index].error = failure(paths[job.index], describeFailure(alone));
        }
    }
    return results;
}

} // namespace folidex
