#include "ebook/MakeEbooks.h"

#include "books/HtmlEntities.h"
#include "core/ByteText.h"
#include "core/Error.h"
#include "ebook/EbookConversion.h"
#include "ebook/SourceKind.h"
#include "ebook/WordImport.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "task/TaskInputs.h"
#include "task/TaskOutputs.h"
#include "task/TaskRun.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace folidex {

MergedDirectory mergeDirectory(std::string_view entry, TaskHost* host, bool asText, SourceDecoding* decoding,
                               LinksOut links, WordForm documents) {
    SourceDecoding keep;
    SourceDecoding& decode = decoding ? *decoding : keep;
    const std::string directory = directoryPart(entry);
    std::vector<std::string> kept;
    std::vector<std::string> linksOut;
    std::vector<std::string> files = listFiles(directory, links, &linksOut);
    if (host)
        for (const std::string& link : linksOut)
            host->warning(leftOutLink(link, directory));
    for (std::string& file : files) {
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
    // The joined text is made in memory: a directory whose text files come to more than one source may
    // be is refused before any is read.
    std::uint64_t total = 0;
    for (const std::string& file : kept)
        if (sourceKindOf(file) != SourceKind::WordDocument)
            total += fileSize(file);
    const auto checkTotal = [&directory](std::uint64_t bytes, const char* what) {
        if (bytes > kSourceMax)
            throw Error("Cannot convert \"" + directory + "\": " + what + std::to_string(bytes >> 20) +
                        " MB, more than the " + std::to_string(kSourceMax >> 20) + " MB one e-book can be made of");
    };
    checkTotal(total, "its text files come to ");

    // The directory's own name: its last component, without the separator at its end.
    std::string_view trimmed(directory);
    if (!trimmed.empty())
        trimmed.remove_suffix(1);
    const std::string name = fileNamePart(trimmed);
    MergedDirectory merged;
    for (unsigned long k = 1;; ++k) {
        merged.name = directory + name + std::to_string(k) + ".htm";
        if (!pathExists(merged.name))
            break;
    }

    // Joined in one buffer, each file read (bounded by its size when opened) and appended in turn;
    // the word processor starts once for all the documents.
    WordProcessorOptions wordOptions;
    wordOptions.form = documents;
    const WordImportBatch words(kept, kWordDocumentsPerRun, wordOptions);
    for (const std::string& file : kept) {
        if (sourceKindOf(file) == SourceKind::WordDocument) {
            if (documents == WordForm::Html) {
                // The document's page joins the others as an .html file does, its headings with it.
                if (decode.codePage.empty())
                    decode.codePage = deviceCodePage();
                DeviceText page = importWordDocumentToDevice(file, documents, decode.codePage);
                decode.withoutForm += page.withoutForm;
                merged.text += page.text;
            } else {
                appendAsHtmlText(merged.text, decode.unicode(importWordDocument(file)));
            }
            // What the word processor makes is known only now: the joined text is held to the bound as it grows.
            checkTotal(merged.text.size() + total, "its files and the text of its documents come to ");
            merged.files.push_back(file);
            continue;
        }
        Bytes bytes = readFile(file);
        if (const std::string format = asText ? std::string() : binaryFormatOf(bytes); !format.empty()) {
            if (host)
                host->warning("Left out \"" + file + "\": it is " + format + ", not text");
            continue;
        }
        merged.text += sourceKindOf(file) == SourceKind::Html && !asText ? decode.html(std::move(bytes))
                                                                         : decode.source(std::move(bytes));
        merged.files.push_back(file);
    }
    return merged;
}

namespace {

// A book's output, opened by open() when the book's first bytes come.
class BookOutput final : public DocDatabaseSink {
public:
    explicit BookOutput(std::function<OutputFile()> open) : m_open(std::move(open)) {}
    void write(std::string_view bytes) override { file().write(bytes); }
    void overwrite(std::size_t offset, std::string_view bytes) override { file().overwrite(offset, bytes); }
    OutputFile& file() {
        if (!m_file)
            m_file.emplace(m_open());
        return *m_file;
    }

private:
    std::function<OutputFile()> m_open;
    std::optional<OutputFile> m_file;
};

class EbookRun {
public:
    EbookRun(const EbookRequest& request, TaskHost& host)
        : m_request(request), m_host(host),
          m_run(host, request.setup, request.quick ? std::vector<std::string>{} : request.sources),
          m_codePage(deviceCodePage(request.setup.codePage)), m_kind(bookKindName(request.options.conversion.format)) {}

    TaskReport run() {
        m_host.setProgress(0);
        std::optional<Prompt> closing;
        if (m_request.quick) {
            m_share = kProgressMax;
            m_run.entry("Q", [&] { convertQuick(*m_request.quick); });
            closing = Prompt{MsgQuickComplete, PromptKind::Question, {}};
        } else {
            // The word processor starts once for a group of documents, not once for each.
            WordProcessorOptions wordOptions;
            wordOptions.form = documentFormFor(m_request.options.conversion);
            const WordImportBatch words(m_request.sources, kWordDocumentsPerRun, wordOptions);
            const std::size_t count = m_request.sources.size();
            m_share = kProgressMax / static_cast<int>(count);
            for (std::size_t i = 0; i < count; ++i) {
                const std::string& entry = m_request.sources[i];
                // An archive's books are entries of their own: a failure among them may stop the task.
                if (!m_run.entry(entry, [&] { convertEntry(entry); }) || m_run.stopped())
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
    // Where a book went.
    struct Placed {
        std::string output;
        bool queued = false;
    };

    // What became of one book.
    struct Made {
        Placed placed;
        std::size_t withoutForm = 0;
        std::string notWhole; // why the book does not hold all of its source; empty when it does
    };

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
            // Each file is decoded on its own (they may differ); the joined text is the code page's.
            SourceDecoding decoding{options.sourceEncoding, options.sourceEncodingName, m_codePage};
            MergedDirectory merged = mergeDirectory(entry, &m_host, m_request.sourcesAsText, &decoding, m_request.links,
                                                    documentFormFor(options));
            options.isHtml = true;
            options.convertHtmlEntities = true;
            std::size_t withoutForm = decoding.withoutForm;
            const Placed book = convert({std::move(merged.text), merged.name, std::nullopt, m_codePage}, options, {},
                                        outputModeFor(merged.files), withoutForm);
            m_run.written(entry, book.output, book.queued, withoutForm, {}, m_kind);
            return;
        }
        if (!fileExists(entry)) {
            m_run.skipped(entry, SkipReason::Missing, "Cannot convert \"" + entry + "\": no such file");
            return;
        }
        const std::vector<std::string> books = sourceBooks(entry, m_request.sourcesAsText);
        if (books.size() == 1) {
            const Made book = convertBook(entry, books.front(), outputNameFor(entry));
            // Only now that the book is in place (and queued) may its source go, and only when the
            // book holds all of it.
            std::string kept;
            if (options.deleteOriginal)
                kept = deleteSource(entry, book.notWhole);
            m_run.written(entry, book.placed.output, book.placed.queued, book.withoutForm, std::move(kept), m_kind);
            return;
        }
        convertArchive(entry, books);
    }

    // The book of source (of its book book, when it holds several), beside it under besideSource.
    Made convertBook(const std::string& source, const std::string& book, const std::string& besideSource) {
        ConversionOptions options = m_request.options.conversion;
        LoadedSource loaded = loadEbookSource(source, options, m_codePage, m_request.sourcesAsText, book);
        options.isHtml = options.isHtml || loaded.isHtml;
        for (const std::string& note : loaded.notes)
            m_host.warning(note);
        Made made;
        made.withoutForm = loaded.withoutForm;
        made.placed =
            convert(std::move(loaded.source), options, source, outputModeFor({source}), made.withoutForm, besideSource);
        if (!loaded.notes.empty())
            made.notWhole = "part of it was left out of its book";
        else if (made.withoutForm > 0)
            made.notWhole = std::to_string(made.withoutForm) + (made.withoutForm == 1 ? " character" : " characters") +
                            " of it had no form in " + m_codePage + " and became \"?\" in its book";
        return made;
    }

    // Each book of an archive becomes its own e-book, each an entry of the report under the archive's
    // name; the archive is deleted (when asked) only once every one of them is written whole.
    void convertArchive(const std::string& archive, const std::vector<std::string>& books) {
        const std::vector<std::string> names = archiveBookNames(archive, books);
        const int share = m_share;
        m_share = std::max(1, share / static_cast<int>(books.size()));
        std::size_t whole = 0;
        std::optional<std::pair<Made, std::size_t>> last; // the last book, its entry held for the verdict
        for (std::size_t i = 0; i < books.size(); ++i) {
            std::optional<Made> made;
            const bool goOn = m_run.entry(archive, [&] {
                try {
                    made = convertBook(archive, books[i], names[i]);
                } catch (const Error& e) {
                    throw Error(std::string(e.what()) + " (its book \"" + books[i] + "\")");
                }
            });
            if (made) {
                whole += made->notWhole.empty() ? 1 : 0;
                if (i + 1 < books.size())
                    m_run.written(archive, made->placed.output, made->placed.queued, made->withoutForm, {}, m_kind);
                else
                    last.emplace(std::move(*made), i);
            }
            if (!goOn)
                break;
        }
        m_share = share;
        std::string kept;
        if (m_request.options.conversion.deleteOriginal && !m_run.stopped())
            kept = deleteSource(archive, whole == books.size() ? std::string()
                                                               : std::to_string(books.size() - whole) + " of the " +
                                                                     std::to_string(books.size()) +
                                                                     " books in it did not come out whole");
        if (last)
            m_run.written(archive, last->first.placed.output, last->first.placed.queued, last->first.withoutForm,
                          std::move(kept), m_kind);
    }

    // Deletes a source whose book holds all of it (notWhole is empty). Returns why it is kept instead,
    // naming it (also the host's warning), or nothing when it is gone.
    std::string deleteSource(const std::string& source, std::string notWhole) {
        std::string why = std::move(notWhole);
        if (why.empty() && !removeFile(source) && pathExists(source))
            why = "it could not be deleted";
        if (why.empty())
            return {};
        std::string text = "Kept \"" + source + "\" instead of deleting it: " + why;
        m_host.warning(text);
        return text;
    }

    // The book of source, with withoutForm counting what had no form in the code page: what came in
    // so, and what the pass finds (an HTML reference's).
    Placed convert(EbookSource source, const ConversionOptions& options, const std::string& sourceFile, unsigned mode,
                   std::size_t& withoutForm, std::string besideSource = {}) {
        if (besideSource.empty())
            besideSource = outputNameFor(source.path);
        source.withoutForm = &withoutForm;
        return put(
            besideSource,
            [&](DocDatabaseSink& book) {
                writeEbookDatabase(std::move(source), options, m_titles,
                                   runDateIn(m_request.setup, m_request.options.dateEpoch), book,
                                   compressionProgress());
            },
            sourceFile, mode);
    }

    void convertQuick(const QuickText& quick) {
        std::string title(trimBlankBytes(quick.title));
        if (title.empty())
            title = "Untitled";
        // The file name is the title as the book holds it, back in UTF-8, so that it shows right on the
        // desktop whatever the device code page did to it; a separator in it names no folder.
        title = fromCodePage(hostToDevice(title, m_codePage).text, m_codePage);
        std::replace(title.begin(), title.end(), kDirSeparator, '_');
        ConversionOptions options = m_request.options.conversion;
        options.isHtml = false;
        DeviceText text =
            quick.unicode ? unicodeToDevice(quick.text, m_codePage)
                          : sourceToDevice(quick.text, options.sourceEncoding, options.sourceEncodingName, m_codePage);
        const std::string beside = quick.folder.empty() ? std::string() : withTrailingSeparator(quick.folder);
        const Placed placed = put(
            beside + outputNameFor(title),
            [&](DocDatabaseSink& book) {
                writeEbookDatabase({std::move(text.text), "Quick Convert text", quick.title, m_codePage}, options,
                                   m_titles, runDateIn(m_request.setup, m_request.options.dateEpoch), book,
                                   compressionProgress());
            },
            {}, 0644);
        m_run.written("Q", placed.output, placed.queued, text.withoutForm, {}, m_kind);
    }

    // Puts the book that make writes, whose place beside its source is besideSource, where the
    // destination says, with no permission bit that mode lacks. Its output is opened at the book's
    // first bytes, once the conversion has settled the title and checked the text, so a conversion
    // that fails touches no output.
    Placed put(const std::string& besideSource, const std::function<void(DocDatabaseSink&)>& make,
               const std::string& source, unsigned mode) {
        const Destination& d = m_request.options.destination;
        if (queuesOutputs(d, m_request.setup)) {
            BookOutput book([&] { return m_staging.output(fileNamePart(besideSource)); });
            make(book);
            return {m_staging.queue(book.file().commit()), true};
        }
        if (d.kind == DestinationKind::IntoFolder && !d.folder.empty() && directoryExists(d.folder)) {
            // Never over a file: the first free name of book_txt.PDB, book_txt1.PDB, ... is claimed.
            const std::string path = withTrailingSeparator(d.folder) + fileNamePart(besideSource);
            const std::size_t dot = path.rfind('.');
            const std::string stem = path.substr(0, dot);
            const std::string ext = path.substr(dot);
            BookOutput book([&] {
                return OutputFile(path, OutputOptions::numbered([=](int n) {
                                            return stem + std::to_string(n) + ext;
                                        }).noWiderThan(mode));
            });
            make(book);
            return {book.file().commit()};
        }
        BookOutput book([&] {
            if (!source.empty() && sameFile(source, besideSource))
                throw Error("Cannot write \"" + besideSource + "\": it is the source file itself");
            // Nor any other source of the list, which a book of its kind (a handheld book) may be.
            m_inputs.checkOutput(besideSource);
            // A book of any of the kinds the task makes is replaced: the same source made again in
            // another kind replaces its book.
            return OutputFile(besideSource, replacingOwnKind(m_run, [](const std::string& p) {
                                                const std::string kind = typeAndCreatorOf(p);
                                                return kind == "TEXtREAd" || kind == "zTXTGPlm" || kind == "DataPlkr";
                                            }).noWiderThan(mode));
        });
        make(book);
        return {book.file().commit()};
    }

    const EbookRequest& m_request;
    TaskHost& m_host;
    TaskRun m_run;
    InstallStaging m_staging{m_run, m_request.options.destination};
    InputGuard m_inputs{m_request.quick ? std::vector<std::string>{} : m_request.sources};
    TitleList m_titles;
    std::string m_codePage;
    // What each book written is, for the results: a DOC e-book, the task's first kind, is named by none.
    static std::string bookKindName(EbookFormat format) {
        switch (format) {
        case EbookFormat::Ztxt:
            return "a zTXT book";
        case EbookFormat::Plucker:
            return "a Plucker book";
        case EbookFormat::Doc:
            break;
        }
        return {};
    }
    const std::string m_kind;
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
