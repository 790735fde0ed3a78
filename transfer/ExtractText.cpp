#include "transfer/ExtractText.h"

#include "books/DocTextStream.h"
#include "books/PlainBook.h"
#include "books/RichText.h"
#include "core/ByteText.h"
#include "core/DocLayout.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "task/TaskOutputs.h"
#include "task/TaskRun.h"
#include "transfer/DatabaseWalk.h"
#include "transfer/EpubWriter.h"
#include "transfer/HtmlWriter.h"
#include "transfer/TealDocTags.h"
#include "transfer/TransferSupport.h"

#include <algorithm>
#include <optional>
#include <set>

namespace folidex {

// The separator stays on the result because callers append a file name directly: "/out/x.txt"
// gives "/out/", and "/out" gives "/".
std::string extractFolder(std::string_view saveTo) {
    const std::size_t sep = saveTo.rfind(kDirSeparator);
    return sep == std::string_view::npos ? std::string() : std::string(saveTo.substr(0, sep + 1));
}

Bytes completeLineEnds(std::string_view text) {
    Bytes out;
    // A guess that leaves room for one added byte in sixteen: 1600 bytes of text reserve 1716.
    // Text with more lone line ends than that still comes out right, after a reallocation.
    out.reserve(text.size() + text.size() / 16 + 16);
    LineEndCompleter().complete(text, out);
    return out;
}

// Needs no more than the first 31 bytes, so callers may pass just the head of a file. A shorter
// input is cut at its own size.
std::string docTitle(std::string_view file) {
    return nameFieldText(file.substr(0, std::min<std::size_t>(31, file.size())));
}

std::string extractedFileName(const std::string& source, std::string_view file, bool useTitle,
                              std::string_view codePage) {
    if (useTitle)
        return safeFileName(fromCodePage(docTitle(file), codePage) + ".txt");
    return fileNamePart(source) + ".txt";
}

std::string bookmarksFileName(const std::string& textFile) {
    // Only an exact lower-case ".txt" is cut: "novel.pdb.txt" gives "novel.pdb.bookmarks.txt",
    // while "novel.TXT" gives "novel.TXT.bookmarks.txt".
    const std::string stem = textFile.ends_with(".txt") ? textFile.substr(0, textFile.size() - 4) : textFile;
    return stem + ".bookmarks.txt";
}

Book extractedBook(std::string_view file, const ExtractOptions& options, std::string_view codePage, DecodeYield* hook,
                   std::size_t* withoutForm, bool recogniseUtf8) {
    const BookFormat format = bookFormat(file);
    Book book = readPalmBook(file, format == BookFormat::None ? BookFormat::Doc : format, hook);
    if (options.stripTags)
        stripTealDocTags(book);
    // Each step keeps the marks at their places (the Chinese conversion keeps every length).
    convertChinese(book.text, options.chinese());
    for (Bookmark& m : book.bookmarks)
        convertChinese(m.name, options.chinese());
    for (Annotation& a : book.annotations) {
        convertChinese(a.name, options.chinese());
        convertChinese(a.text, options.chinese());
    }
    if (options.completeLineEnds) {
        carryBookMarks(book, [&](std::vector<Bookmark>& marks) {
            Bytes completed;
            completed.reserve(book.text.size() + book.text.size() / 16 + 16);
            OffsetCursor cursor(&marks);
            LineEndCompleter completer;
            std::size_t from = 0;
            while (from < book.text.size()) {
                cursor.reach(from, completed.size());
                const std::size_t to = std::min(book.text.size(), std::max(cursor.next(), from + 1));
                completer.complete(std::string_view(book.text).substr(from, to - from), completed);
                from = to;
            }
            cursor.finish(completed.size());
            book.text = std::move(completed);
        });
        for (Annotation& a : book.annotations)
            a.text = completeLineEnds(a.text);
    }
    if (options.encoding != TextEncoding::Device) {
        const bool utf8 = recogniseUtf8 && hasNonAscii(book.text) && isValidUtf8(book.text);
        const std::string from = utf8 ? std::string("UTF-8") : codePageAfter(options.chinese(), codePage);
        const std::string to =
            options.encoding == TextEncoding::Utf8 ? std::string("UTF-8") : std::string(options.encodingName);
        std::size_t lacking = 0;
        carryBookMarks(book, [&](std::vector<Bookmark>& marks) {
            Bytes converted;
            OffsetCursor cursor(&marks);
            std::size_t at = 0;
            while (at < book.text.size()) {
                cursor.reach(at, converted.size());
                const std::size_t end = std::min(book.text.size(), cursor.next());
                ConvertedText piece = convertText(std::string_view(book.text).substr(at, end - at), from, to);
                converted += piece.text;
                lacking += piece.withoutForm;
                at = end;
            }
            cursor.finish(converted.size());
            book.text = std::move(converted);
        });
        for (Bookmark& m : book.bookmarks)
            m.name = convertText(m.name, from, to).text;
        for (Annotation& a : book.annotations) {
            a.name = convertText(a.name, from, to).text;
            a.text = convertText(a.text, from, to).text;
        }
        if (withoutForm)
            *withoutForm = lacking;
    }
    return book;
}

std::string exportFileName(const std::string& source, std::string_view file, bool useTitle, std::string_view codePage,
                           ExportFormat format) {
    const std::string extension = format == ExportFormat::Html ? ".html" : ".epub";
    if (useTitle)
        return safeFileName(fromCodePage(docTitle(file), codePage) + extension);
    std::string name = fileNamePart(source);
    const std::string old = lowerExtension(name);
    if ((old == ".pdb" || old == ".prc" || old == ".mobi") && name.size() > old.size())
        name.resize(name.size() - old.size());
    return name + extension;
}

std::string notesFileName(const std::string& textFile) {
    const std::string stem = textFile.ends_with(".txt") ? textFile.substr(0, textFile.size() - 4) : textFile;
    return stem + ".notes.txt";
}

namespace {

// A kind as a summary counts it: "an eReader book", 1 gives "eReader book"; 5 gives "eReader books",
// "a file that is no database" gives "files that are no database".
std::string kindCounted(std::string_view kind, std::size_t n) {
    if (kind.starts_with("a "))
        kind.remove_prefix(2);
    else if (kind.starts_with("an "))
        kind.remove_prefix(3);
    if (n == 1)
        return std::string(kind);
    const auto plural = [](std::string_view noun) {
        // A y after a consonant turns into "ies" ("library", "libraries"); after a vowel it just
        // takes an s ("key", "keys").
        const bool consonantY = noun.size() >= 2 && noun.back() == 'y' &&
                                std::string_view("aeiou").find(noun[noun.size() - 2]) == std::string_view::npos;
        return consonantY ? std::string(noun.substr(0, noun.size() - 1)) + "ies" : std::string(noun) + "s";
    };
    // The noun before the clause takes the plural, not the last word. The 9 is the length of "
    // that is ", so "file that is no Palm database" becomes "files that are no Palm database".
    if (const std::size_t at = kind.find(" that is "); at != std::string_view::npos)
        return plural(kind.substr(0, at)) + " that are " + std::string(kind.substr(at + 9));
    // Here the clause stays as it is: "book whose output was kept" gives "books whose output was
    // kept".
    if (const std::size_t at = kind.find(" whose "); at != std::string_view::npos)
        return plural(kind.substr(0, at)) + std::string(kind.substr(at));
    return plural(kind);
}

} // namespace

std::string extractSummary(const TaskReport& report) {
    std::size_t written = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;
    using Counts = std::vector<std::pair<std::string, std::size_t>>; // in the order first met
    Counts read;
    Counts kinds;
    const auto count = [](Counts& counts, const std::string& kind) {
        const auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& k) { return k.first == kind; });
        if (it == counts.end())
            counts.emplace_back(kind, 1);
        else
            ++it->second;
    };
    // " (5 eReader books, 4 Plucker books)", the most first.
    const auto listed = [](Counts counts) {
        if (counts.empty())
            return std::string();
        std::stable_sort(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        std::string text = " (";
        for (std::size_t i = 0; i < counts.size(); ++i)
            text += (i ? ", " : "") + std::to_string(counts[i].second) + " " +
                    kindCounted(counts[i].first, counts[i].second);
        return text + ")";
    };
    for (const EntryReport& e : report.entries) {
        if (e.outcome == EntryOutcome::Written) {
            ++written;
            if (!e.kind.empty())
                count(read, e.kind);
        } else if (e.outcome == EntryOutcome::Failed) {
            ++failed;
        } else {
            ++skipped;
            count(kinds, e.kind.empty() ? std::string("a book whose output was kept") : e.kind);
        }
    }
    return std::to_string(written) + (written == 1 ? " book" : " books") + " written" + listed(read) + ", " +
           std::to_string(skipped) + " skipped" + listed(kinds) + ", " + std::to_string(failed) + " failed";
}

namespace {

// What a run has claimed of its output names: an EPUB or page of one run never replaces another.
class ClaimedNames {
public:
    // path, or the first of "STEM-2.EXT", "STEM-3.EXT", ... that no earlier output of the run took.
    std::string claim(const std::string& path) {
        std::string name = path;
        const std::size_t slash = path.rfind(kDirSeparator);
        const std::size_t dot = path.rfind('.');
        // A dot counts only inside the file name and not as its first character after a separator:
        // "/my.dir/book" and "/out/.epub" have no extension here, so the number goes at their end.
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
        // Each try is built from path, not from the last try, giving "a-2.epub" and then
        // "a-3.epub". The numbered names are looked up too, since a book may really be called
        // "a-2".
        for (int n = 2; m_names.count(name); ++n)
            name = hasExtension ? path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot)
                                : path + "-" + std::to_string(n);
        m_names.insert(name);
        return name;
    }

private:
    // Whole paths, so equal file names in different output folders do not collide.
    std::set<std::string> m_names;
};

// One entry of the run: a book, and the folder its output goes into.
struct ExtractEntry {
    std::string source;
    std::string folder;  // the output folder, ending in the separator, or "" (the current directory)
    bool walked = false; // found by a folder's walk
    std::string failure; // a folder that could not be walked: the entry fails with this text
};

// An existing EPUB or page of this program's making, which an export replaces.
bool madeByExport(const std::string& path, ExportFormat format) {
    // An EPUB is known by its last 256 bytes and a page by its first 512. A shorter EPUB is read
    // from offset 0, which keeps the unsigned subtraction from wrapping. A file that cannot be
    // read counts as not made here.
    try {
        const InputFile file(path);
        if (format == ExportFormat::Epub)
            return endsOurEpub(file.read(file.size() > 256 ? file.size() - 256 : 0, 256));
        return startsOurHtml(file.read(0, 512));
    } catch (const Error&) {
        return false;
    }
}

// Beside the text file output, its book's bookmarks: a line each, the offset, a tab, the name. Not
// committed yet.
OutputFile bookmarksFile(const std::string& output, const OutputOptions& replacing, const std::vector<Bookmark>& marks,
                         const InputGuard& inputs) {
    const std::string path = bookmarksFileName(output);
    inputs.checkOutput(path);
    OutputFile list(path, replacing);
    Bytes lines;
    for (const Bookmark& m : marks)
        lines += std::to_string(m.offset) + "\t" + m.name + "\n";
    list.write(lines);
    return list;
}

// A rich book's text as it is read, and its contents as its bookmarks.
// What an entry wrote: its output's path, and the characters its encoding had no form for.
struct Written {
    std::string path;
    std::size_t withoutForm = 0;
};

Written writeRichText(TaskRun& run, const std::string& source, const InputFile& file, const BookKindReader& reader,
                      const BookReading& reading, const std::string& output, const ExtractOptions& options,
                      const InputGuard& inputs) {
    const OutputOptions replacing =
        OutputOptions(WhenTaken::Replace).replacingOnly(run.replaceRule()).noWiderThan(outputModeFor({source}));
    OutputFile out(output, replacing);
    TextTarget target;
    target.deviceCodePage = reading.codePage;
    target.encoding = options.encoding == TextEncoding::Utf8    ? std::string("UTF-8")
                      : options.encoding == TextEncoding::Named ? options.encodingName
                                                                : std::string();
    target.chinese = options.chinese();
    target.completeLineEnds = options.completeLineEnds;
    RichTextWriter writer([&](std::string_view bytes) { out.write(bytes); }, target);
    readRichBook(reader, file, reading, writer);
    std::optional<OutputFile> list;
    if (options.bookmarks)
        list.emplace(bookmarksFile(output, replacing, writer.bookmarks(), inputs));
    if (list)
        list->commit();
    return {out.commit(), writer.withoutForm()};
}

// The book's text, bookmarks and annotations as text files.
Written writeTextFiles(TaskRun& run, const std::string& source, const InputFile& file, const std::string& output,
                       BookFormat format, const ExtractOptions& options, const BookReading& reading,
                       const InputGuard& inputs) {
    // Every file made from the book is as private as the book.
    const OutputOptions replacing =
        OutputOptions(WhenTaken::Replace).replacingOnly(run.replaceRule()).noWiderThan(outputModeFor({source}));
    OutputFile out(output, replacing);
    HostDecodeYield hook(run.host());
    if (format == BookFormat::Doc && !options.bookmarks && !options.stripTags &&
        options.chinese() == ChineseConversion::None && options.encoding == TextEncoding::Device) {
        writeDocText(file, out, options.completeLineEnds, &hook);
        return {out.commit()};
    }
    // The code conversions take the whole text (a double-byte character may span two records), and
    // the bookmarks point into the text as written.
    std::size_t withoutForm = 0;
    const Book book =
        extractedBook(file.readAll(), options, reading.codePage, &hook, &withoutForm, !reading.codePageChosen);
    std::optional<OutputFile> list;
    std::optional<OutputFile> notes;
    if (options.bookmarks) {
        list.emplace(bookmarksFile(output, replacing, book.bookmarks, inputs));
        if (!book.annotations.empty()) {
            const std::string notesPath = notesFileName(output);
            inputs.checkOutput(notesPath);
            notes.emplace(notesPath, replacing);
            Bytes text;
            for (const Annotation& a : book.annotations) {
                text += std::to_string(a.offset) + "\t" + a.name + "\n";
                // The note's own lines, each after a tab, so that one note's end is plain to see.
                std::size_t start = 0;
                while (start < a.text.size()) {
                    std::size_t end = a.text.find_first_of("\r\n", start);
                    if (end == std::string::npos)
                        end = a.text.size();
                    text += "\t" + a.text.substr(start, end - start) + "\n";
                    start = end + (a.text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
                }
            }
            notes->write(text);
        }
    }
    out.write(book.text);
    if (list)
        list->commit();
    if (notes)
        notes->commit();
    return {out.commit(), withoutForm};
}

// The book as an EPUB or HTML page, written as it is read.
Written writeExport(TaskRun& run, const std::string& source, const InputFile& file, const BookKindReader& reader,
                    const std::string& output, const ExtractOptions& options, const BookReading& reading) {
    const ExportFormat format = options.format;
    OutputFile out(output, OutputOptions(WhenTaken::Replace)
                               .replacingOnly(run.replaceRule(
                                   [format](const std::string& existing) { return madeByExport(existing, format); }))
                               .noWiderThan(outputModeFor({source})));
    const auto write = [&](std::string_view bytes) { out.write(bytes); };
    const std::unique_ptr<RichBookSink> writer = format == ExportFormat::Epub ? epubWriter(write) : htmlWriter(write);
    readRichBook(reader, file, reading, *writer);
    return {out.commit()};
}

void extractOne(TaskRun& run, const ExtractEntry& entry, const ExtractOptions& options, const TaskSetup& setup,
                const std::string& codePage, const InputGuard& inputs, ClaimedNames& claimed) {
    const std::string& source = entry.source;
    if (!entry.failure.empty())
        throw Error(entry.failure);
    if (!fileExists(source))
        throw Error("Cannot read \"" + shownEntry(source) + "\": " +
                    (isDirectoryEntry(source) || directoryExists(source) ? "it is a directory, not a Palm DOC file"
                                                                         : "no such file"));
    const InputFile file(source);
    // No reader takes an encrypted book: its text would be the cipher's bytes.
    refuseEncryptedBook(file);
    // The header says what the file is and what its text is called; the text is written as it is
    // decoded (or copied by the system from a plain book).
    const Bytes head = readDatabaseHead(file);
    const BookFormat format = bookFormat(head);
    if (format == BookFormat::None) {
        const DatabaseFault fault = databaseFault(head, file.size());
        const bool database = fault.database;
        const KnownDatabaseKind* known =
            database ? knownDatabaseKind(head.substr(HeaderField::Type, 4), head.substr(HeaderField::Creator, 4))
                     : nullptr;
        const std::string message =
            (database ? "\"" + source + "\" is " + databaseKindName(head) : fault.about(source)) + "; Folidex reads " +
            std::string(readableBookKinds());
        const std::string kind = known      ? std::string(known->name)
                                 : database ? std::string("an unknown Palm database")
                                            : std::string("a file that is no Palm database");
        if (entry.walked)
            run.skipped(source, SkipReason::NotTaken, message, std::nullopt, kind);
        else
            run.skipped(source, SkipReason::WrongKind, message,
                        Prompt{MsgNotDoc, PromptKind::Error, fileNamePart(source)}, kind);
        return;
    }
    // A book read from a damaged record list would be an empty or a partial text taken for the whole.
    if (const DatabaseFault fault = databaseFault(head, file.size(), bookHeaderSize(format)))
        throw FormatError(fault.about(source));
    if (entry.walked && !entry.folder.empty())
        createDirectories(entry.folder);
    const BookKindReader& reader = *bookKindReader(format);
    const std::string kind(
        knownDatabaseKind(head.substr(HeaderField::Type, 4), head.substr(HeaderField::Creator, 4))->name);
    HostDecodeYield hook(run.host());
    BookReading reading;
    reading.codePage = codePage;
    reading.codePageChosen = setup.codePageChosen;
    reading.chinese = options.chinese();
    reading.tealDocTags = options.stripTags;
    reading.hook = &hook;
    try {
        if (options.format == ExportFormat::Text) {
            const std::string output =
                entry.folder + extractedFileName(source, head, options.titleAsFileName, codePage);
            inputs.checkOutput(output);
            const Written w = reader.plainText
                                  ? writeTextFiles(run, source, file, output, format, options, reading, inputs)
                                  : writeRichText(run, source, file, reader, reading, output, options, inputs);
            run.written(source, w.path, false, w.withoutForm, {}, kind);
            return;
        }
        const std::string output = claimed.claim(
            entry.folder + exportFileName(source, head, options.titleAsFileName, codePage, options.format));
        inputs.checkOutput(output);
        run.written(source, writeExport(run, source, file, reader, output, options, reading).path, false, 0, {}, kind);
    } catch (const FormatError& e) {
        throw Error("Cannot read \"" + source + "\": " + e.what());
    }
}

// The entries of the request: its sources in order, each folder among them (when walked) in its place
// by the databases below it. A link out of a walked folder is left out, and the host told.
std::vector<ExtractEntry> extractEntries(const ExtractRequest& request, const std::string& folder, TaskHost& host) {
    std::vector<ExtractEntry> entries;
    for (const std::string& source : request.sources) {
        std::string directory;
        if (request.walkFolders && (isDirectoryEntry(source, &directory) || directoryExists(source))) {
            if (directory.empty())
                directory = withTrailingSeparator(source);
            try {
                std::vector<std::string> linksOut;
                const std::vector<WalkedDatabase> found = databasesBelow(directory, &linksOut);
                for (const std::string& link : linksOut)
                    host.warning(leftOutLink(link, directory));
                for (const WalkedDatabase& d : found) {
                    // The walk gives the folder with '/' between its parts, so it is put into the
                    // platform's form before it is joined to the output folder.
                    std::string below = d.folder;
                    if (kDirSeparator != '/')
                        std::replace(below.begin(), below.end(), '/', kDirSeparator);
                    entries.push_back({d.path, folder + below, true, {}});
                }
            } catch (const Error& e) {
                // The failed walk becomes an entry carrying the error's text, so the other sources
                // are still worked through.
                entries.push_back({source, folder, true, e.what()});
            }
        } else {
            entries.push_back({source, folder, false, {}});
        }
    }
    return entries;
}

} // namespace

TaskReport extractText(const ExtractRequest& request, TaskHost& host) {
    host.setProgress(0);
    const std::vector<ExtractEntry> entries = extractEntries(request, extractFolder(request.options.saveTo), host);
    TaskRun run(host, request.setup, request.sources);
    std::vector<std::string> sources;
    sources.reserve(entries.size());
    for (const ExtractEntry& e : entries)
        sources.push_back(e.source);
    const InputGuard inputs(std::move(sources));
    const std::string codePage = deviceCodePage(request.setup.codePage);
    const int share = entries.empty() ? 0 : kProgressMax / static_cast<int>(entries.size());
    ClaimedNames claimed;
    int total = 0;
    for (const ExtractEntry& entry : entries) {
        if (!run.entry(entry.source,
                       [&] { extractOne(run, entry, request.options, request.setup, codePage, inputs, claimed); }))
            break;
        total += share;
        host.setProgress(std::min(total, kProgressMax));
        host.yield();
    }
    return run.finish(Prompt{MsgBatchComplete, PromptKind::Question, std::to_string(entries.size())});
}

} // namespace folidex
