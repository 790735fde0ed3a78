/*
 * Turns the editor's text or a list of files and directories into databases, one conversion after
 * another. BtnCovertClick drives it: it works out options and an output name for each entry,
 * merges a directory into one temporary HTML file first, and calls PDB. The batch's PdbContext
 * carries titles, progress and host through these calls, so progressShare and progressTotal must
 * be set before a conversion starts. Errors are passed on to the caller after cleanup.
 */
#include "ebook/Batch.h"

#include "core/Error.h"
#include "ebook/WordImport.h"
#include "platform/Files.h"

#include <algorithm>

namespace folidex {

namespace {

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    // Changes only A to Z; other bytes, such as those of accented letters, stay as they are,
    // whatever the locale.
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The extension with its dot, in lower case; empty when the name has none.
std::string lowerExtension(std::string_view path) {
    // Searches the name alone, so a dot in a directory's name is not taken for an extension.
    const std::string name = fileNamePart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lowerAscii(std::string_view(name).substr(dot));
}

std::string wildcard() {
    return std::string(1, kDirSeparator) + "*.*";
}

// Sets the progress back to 0 when a batch ends early by an error.
class ProgressReset {
public:
    explicit ProgressReset(PdbContext& context) : m_context(context) {}
    ~ProgressReset() {
        // Still armed means that the scope was left before disarm(), by an exception.
        if (m_armed) {
            m_context.progressTotal = 0;
            if (m_context.host)
                m_context.host->setProgress(0);
        }
    }
    void disarm() { m_armed = false; }

private:
    PdbContext& m_context;
    bool m_armed = true;
};

} // namespace

std::string MakeOutputName(std::string_view path) {
    if (path.empty())
        return "Tarvo.PDB";
    const std::string directory = directoryPart(path);
    const std::string name = fileNamePart(path);
    // Splits at the last dot: "archive.tar.gz" gives "archive.tar_gz.PDB". Keeping the extension
    // gives story.txt and story.htm different databases.
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return directory + stem + "_" + ext + ".PDB";
}

bool isDirectoryEntry(std::string_view entry) {
    return entry.find(wildcard()) != std::string_view::npos;
}

std::string directoryEntry(std::string_view directory) {
    std::string d = AddBackslash(directory);
    d += "*.*";
    return d;
}

std::string MergeDirectory(std::string_view entry, TaskHost* host) {
    const std::string directory = directoryPart(entry);
    std::vector<std::string> kept;
    for (std::string& file : listFiles(directory)) {
        const std::string ext = lowerExtension(file);
        if (ext == ".txt" || ext == ".htm" || ext == ".html")
            kept.push_back(std::move(file));
        if (host)
            host->yield();
    }
    // Names that differ only in case fall back to a byte comparison, so the merge order does not
    // depend on the listing: "A.txt" comes before "a.txt".
    std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowerAscii(a);
        const std::string lb = lowerAscii(b);
        return la != lb ? la < lb : a < b;
    });

    // The directory's own name: its last component, without the separator at its end.
    std::string_view trimmed(directory);
    // With the separator left on, the name part of "/books/" would be empty; "/books" gives
    // "books", and so books1.htm.
    if (!trimmed.empty())
        trimmed.remove_suffix(1);
    const std::string name = fileNamePart(trimmed);
    std::string merged;
    for (unsigned long k = 1;; ++k) {
        merged = directory + name + std::to_string(k) + ".htm";
        if (!pathExists(merged))
            break;
    }

    // Joined in one buffer of the right size, each file read and appended in turn.
    std::size_t total = 0;
    // The total only sizes the buffer. A file whose size changes before it is read is still
    // appended as read.
    for (const std::string& file : kept)
        total += isRegularFile(file) ? static_cast<std::size_t>(fileSize(file)) : 0;
    Bytes all;
    all.reserve(total);
    for (const std::string& file : kept)
        all += readFile(file);
    // Written after the listing was taken, so the merged file cannot be part of its own input.
    writeFileAtomic(merged, all);
    return merged;
}

bool BtnCovertClick(EbookBatch& batch) {
    PdbContext& context = batch.context;
    TaskHost* host = context.host;
    auto show = [host](int value) {
        if (host)
            host->setProgress(std::min(value, kProgressMax));
    };

    if (context.mode == ConvertMode::QuickConvert) {
        context.titles().clear();
        context.progressTotal = 0;
        // The single conversion gets the whole progress range as its share.
        context.progressShare = kProgressMax;
        show(0);
        ProgressReset reset(context);
        std::string titleText = trimTitle(context.MEditTitle);
        if (titleText.empty())
            titleText = "Untitled";
        // The file name comes from the title alone: a separator in it names no folder.
        std::replace(titleText.begin(), titleText.end(), kDirSeparator, '_');
        ConversionOptions options = batch.options;
        options.isHtml = false;
        // The title goes through the same naming as a path, so a dot in it counts as an extension:
        // "v1.2 notes" becomes "v1_2 notes.PDB", and "Notes" becomes "Notes_.PDB".
        PDB("Q", MakeOutputName(titleText), options, context);
        reset.disarm();
        show(kProgressMax);
        // Without a host the answer is false, so the caller keeps the editor's text.
        const bool answer = host && host->message(MsgQuickComplete, BoxKind::Question);
        context.progressTotal = 0;
        show(0);
        return answer;
    }

    // Also keeps the division by count below from dividing by zero.
    if (batch.FList.empty())
        return false;
    context.titles().clear();
    context.progressTotal = 0;
    show(0);
    ProgressReset reset(context);
    // The word processor starts once for a group of documents, not once for each.
    WordImportBatch words(batch.FList);
    const int count = static_cast<int>(batch.FList.size());
    // Rounds down: three entries get 333 each and end at 999, so the bar is filled explicitly
    // after the loop. With more than 1000 entries the share is 0.
    const int share = kProgressMax / count;
    context.progressShare = share;
    for (int i = 0; i < count; ++i) {
        const std::string& entry = batch.FList[static_cast<std::size_t>(i)];
        // A fresh copy for each entry, so that the options forced for a merged directory do not
        // carry over to the next file.
        ConversionOptions options = batch.options;
        if (isDirectoryEntry(entry)) {
            const std::string merged = MergeDirectory(entry, host);
            options.isHtml = true;
            // On success the conversion itself deletes the merged file through this option; the
            // catch below covers only failure.
            options.deleteOriginal = true;
            options.convertHtmlEntities = true;
            try {
                PDB(merged, MakeOutputName(merged), options, context);
            } catch (...) {
                // The merged file is ours; left behind it would be merged into the next run.
                removeFile(merged);
                // Passed on so that the batch ends here; reset then puts the progress back to 0 on
                // the way out.
                throw;
            }
        } else {
            const std::string ext = lowerExtension(entry);
            options.isHtml = ext == ".htm" || ext == ".html";
            PDB(entry, MakeOutputName(entry), options, context);
        }
        if (host)
            host->yield();
        // Computed from the index, so the position after an entry is exact whatever the conversion
        // left in progressTotal.
        context.progressTotal = (i + 1) * share;
        show(context.progressTotal);
    }
    reset.disarm();
    show(kProgressMax);
    // Asked while the bar still stands at full; it drops to 0 only once the answer is in.
    const bool answer = host && host->message(MsgBatchComplete, BoxKind::Question, std::to_string(count));
    context.progressTotal = 0;
    show(0);
    return answer;
}

} // namespace folidex
