#include "ebook/MakeEbooks.h"

#include "core/ByteText.h"
#include "core/Error.h"
#include "core/TaskRun.h"
#include "ebook/EbookConversion.h"
#include "ebook/SourceKind.h"
#include "ebook/WordImport.h"
#include "platform/Files.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace folidex {

std::string outputNameFor(std::string_view path) {
    if (path.empty())
        return "Tarvo.PDB";
    const std::string directory = directoryPart(path);
    const std::string name = fileNamePart(path);
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return directory + stem + "_" + ext + ".PDB";
}

namespace {

// A document's text inside the merged HTML file: its "<" and "&" stay text.
void appendAsHtmlText(Bytes& out, std::string_view text) {
    for (const char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
}

} // namespace

std::string mergeDirectory(std::string_view entry, TaskHost* host, bool asText) {
    const std::string directory = directoryPart(entry);
    std::vector<std::string> kept;
    for (std::string& file : listFiles(directory)) {
        const SourceKind kind = sourceKindOf(file);
        const std::string ext = lowerExtension(file);
        if (ext == ".txt" || kind == SourceKind::Html || (kind == SourceKind::WordDocument && !asText))
            kept.push_back(std::move(file));
        if (host)
            host->yield();
    }
    std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
        const std::string la = asciiLower(a);
        const std::string lb = asciiLower(b);
        return la != lb ? la < lb : a < b;
    });

    // The directory's own name: its last component, without the separator at its end.
    std::string_view trimmed(directory);
    if (!trimmed.empty())
        trimmed.remove_suffix(1);
    const std::string name = fileNamePart(trimmed);
    std::string merged;
    for (unsigned long k = 1;; ++k) {
        merged = directory + name + std::to_string(k) + ".htm";
        if (!pathExists(merged))
            break;
    }

    // Joined in one buffer, each file read and appended in turn; the word processor starts once for
    // all the documents.
    const WordImportBatch words(kept);
    Bytes all;
    for (const std::string& file : kept) {
        if (sourceKindOf(file) == SourceKind::WordDocument) {
            appendAsHtmlText(all, importWordDocument(file));
            continue;
        }
        const Bytes bytes = readFile(file);
        if (const std::string format = asText ? std::string() : binaryFormatOf(bytes); !format.empty()) {
            if (host)
                host->warning("Left out \"" + file + "\": it is " + format + ", not text");
            continue;
        }
        all += bytes;
    }
    writeFileAtomic(merged, all);
    return merged;
}

namespace {

// The first path beside path whose name carries a number (book_txt1.PDB, book_txt2.PDB, ...) that
// names nothing yet.
std::string numberedFreePath(const std::string& path) {
    const std::string name = fileNamePart(path);
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::string stem = path.substr(0, path.size() - ext.size());
    for (unsigned long k = 1;; ++k) {
        std::string candidate = stem + std::to_string(k) + ext;
        if (!pathExists(candidate))
            return candidate;
    }
}

// A working file of the task (a merged directory), removed when the task is done with it, also when
// it fails or is stopped: left behind it would be merged into the next run.
class WorkingFile {
public:
    explicit WorkingFile(std::string path) : m_path(std::move(path)) {}
    ~WorkingFile() { removeFile(m_path); }
    WorkingFile(const WorkingFile&) = delete;
    WorkingFile& operator=(const WorkingFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

class EbookRun {
public:
    EbookRun(const EbookRequest& request, TaskHost& host)
        : m_request(request), m_host(host), m_run(host, request.setup, request.quick ? 1 : request.sources.size()) {}

    TaskReport run() {
        m_host.setProgress(0);
        std::optional<Prompt> closing;
        if (m_request.quick) {
            m_share = kProgressMax;
            m_run.entry("Q", [&] { convertQuick(*m_request.quick); });
            closing = Prompt{MsgQuickComplete, PromptKind::Question, {}};
        } else {
            // The word processor starts once for a group of documents, not once for each.
            const WordImportBatch words(m_request.sources);
            const std::size_t count = m_request.sources.size();
            m_share = kProgressMax / static_cast<int>(count);
            for (std::size_t i = 0; i < count; ++i) {
                const std::string& entry = m_request.sources[i];
                if (!m_run.entry(entry, [&] { convertEntry(entry); }))
                    break;
                m_host.yield();
                m_total = static_cast<int>(i + 1) * m_share;
                show(m_total);
            }
            closing = Prompt{MsgBatchComplete, PromptKind::Question, std::to_string(count)};
        }
        if (!m_run.stopped())
            show(kProgressMax);
        return m_run.finish(std::move(closing));
    }

private:
    void show(int value) { m_host.setProgress(std::min(value, kProgressMax)); }

    RecordProgress compressionProgress() {
        return [this](std::size_t, std::size_t n) {
            m_total += m_share / static_cast<int>(n);
            show(m_total);
            m_host.yield();
        };
    }

    void convertEntry(const std::string& entry) {
        ConversionOptions options = m_request.options.conversion;
        if (isDirectoryEntry(entry)) {
            const WorkingFile merged(mergeDirectory(entry, &m_host, m_request.sourcesAsText));
            options.isHtml = true;
            options.convertHtmlEntities = true;
            convertFile(entry, merged.path(), options, false);
        } else {
            convertFile(entry, entry, options, options.deleteOriginal);
        }
    }

    void convertFile(const std::string& entry, const std::string& source, ConversionOptions options,
                     bool deleteSource) {
        if (!fileExists(source)) {
            m_run.skipped(entry, SkipReason::Missing, "Cannot convert \"" + source + "\": no such file");
            return;
        }
        LoadedSource loaded = loadEbookSource(source, options, m_request.sourcesAsText);
        options.isHtml = options.isHtml || loaded.isHtml;
        for (const std::string& note : loaded.notes)
            m_host.warning(note);
        const Bytes database = makeEbookDatabase(std::move(loaded.source), options, m_titles, m_request.setup.runDate,
                                                 compressionProgress());
        const Place place = placeFor(outputNameFor(source));
        if (sameFile(source, place.path))
            throw Error("Cannot write \"" + place.path + "\": it is the source file itself");
        put(entry, place, database);
        if (deleteSource)
            removeFile(source);
    }

    void convertQuick(const QuickText& quick) {
        std::string title(trimBlankBytes(quick.title));
        if (title.empty())
            title = "Untitled";
        // The file name comes from the title alone: a separator in it names no folder.
        std::replace(title.begin(), title.end(), kDirSeparator, '_');
        ConversionOptions options = m_request.options.conversion;
        options.isHtml = false;
        const Bytes database = makeEbookDatabase({quick.text, "Quick Convert text", quick.title}, options, m_titles,
                                                 m_request.setup.runDate, compressionProgress());
        const std::string beside = quick.folder.empty() ? std::string() : withTrailingSeparator(quick.folder);
        put("Q", placeFor(beside + outputNameFor(title)), database);
    }

    struct Place {
        std::string path;
        bool staged = false; // written there only until it is queued
    };

    // Where a book whose place beside its source is besideSource goes.
    Place placeFor(const std::string& besideSource) const {
        const Destination& d = m_request.options.destination;
        if (queuesOutputs(d, m_request.setup))
            return {tempDirectory() + fileNamePart(besideSource), true};
        if (d.kind == DestinationKind::IntoFolder && !d.folder.empty() && directoryExists(d.folder)) {
            const std::string path = withTrailingSeparator(d.folder) + fileNamePart(besideSource);
            return {pathExists(path) ? numberedFreePath(path) : path};
        }
        return {besideSource};
    }

    void put(const std::string& entry, const Place& place, const Bytes& database) {
        writeFileAtomic(place.path, database);
        if (!place.staged) {
            m_run.written(entry, place.path);
            return;
        }
        const std::string queued = queueOutput(m_request.options.destination, m_request.setup, place.path);
        removeFile(place.path);
        m_run.written(entry, queued, true);
    }

    const EbookRequest& m_request;
    TaskHost& m_host;
    TaskRun m_run;
    TitleList m_titles;
    int m_share = kProgressMax;
    int m_total = 0;
};

} // namespace

TaskReport makeEbooks(const EbookRequest& request, TaskHost& host) {
    if (!request.quick && request.sources.empty())
        return {};
    return EbookRun(request, host).run();
}

} // namespace folidex
