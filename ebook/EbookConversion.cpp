#include "ebook/EbookConversion.h"

#include "core/ByteText.h"
#include "core/ChineseConvert.h"
#include "core/Error.h"
#include "core/ZtxtLayout.h"
#include "ebook/BookStructure.h"
#include "ebook/CharacterPass.h"
#include "ebook/EntityTable.h"
#include "ebook/PluckerWriter.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/SmallestDeflate.h"

#include <algorithm>
#include <string>
#include <utility>

namespace folidex {

std::string titleFromText(std::string_view text, bool utf8) {
    std::string title;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c > 0x21)
            title.push_back(ch);
        if (c == 0x0D || c == 0x0A || title.size() == kTitleTakeMax)
            break;
    }
    if (utf8)
        title.resize(utf8CompleteLength(title));
    return title;
}

std::string titleFromFileName(std::string_view path) {
    std::string name = fileNamePart(path);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string finalTitle(std::string_view title, TitleList& titles, bool utf8) {
    const auto safeLength = [utf8](std::string_view text, std::size_t limit) {
        return utf8 ? utf8SafeLength(text, limit) : doubleByteSafeLength(text, limit);
    };
    // Trimmed first, so that a title of blanks (a file named "  .txt") also becomes "Untitled".
    std::string t(trimBlankBytes(title));
    if (t.empty())
        t = "Untitled";
    if (t.size() > 29)
        t.resize(utf8 ? utf8SafeLength(t, 28) : 28);
    if (titles.contains(t)) {
        for (unsigned long k = 1;; ++k) {
            const std::string number = (k < 10 ? "0" : "") + std::to_string(k);
            std::string candidate = t.substr(0, safeLength(t, kTitleMax - number.size())) + number;
            if (!titles.contains(candidate)) {
                t = std::move(candidate);
                break;
            }
        }
    }
    titles.add(t);
    return t;
}

namespace {

// The longest name of a chapter in a Plucker book's contents.
constexpr std::size_t kContentsNameMax = 63;

// A zTXT source's annotations ride with the bookmarks through the steps that move the text, each
// place under a name no bookmark has: a zero byte and its index (the pass drops zero bytes from the
// text it names bookmarks by, and the readers cut names at their first).
void addNotePlaces(std::vector<Bookmark>& marks, const std::vector<Annotation>& notes) {
    for (std::size_t i = 0; i < notes.size(); ++i)
        marks.push_back({std::string(1, '\0') + std::to_string(i), notes[i].offset});
}

// The annotations' places back from the marks, which keep the bookmarks alone.
void takeNotePlaces(std::vector<Bookmark>& marks, std::vector<Annotation>& notes) {
    if (notes.empty())
        return;
    std::vector<Bookmark> kept;
    kept.reserve(marks.size());
    for (Bookmark& m : marks) {
        if (!m.name.empty() && m.name.front() == '\0')
            notes[std::stoul(m.name.substr(1))].offset = m.offset;
        else
            kept.push_back(std::move(m));
    }
    marks = std::move(kept);
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
}

// Counts what reaches the sink: an error before anything did is the source's, and names it.
class WatchedSink final : public DocDatabaseSink {
public:
    explicit WatchedSink(DocDatabaseSink& sink) : m_sink(sink) {}
    void write(std::string_view bytes) override {
        m_written = true;
        m_sink.write(bytes);
    }
    void overwrite(std::size_t offset, std::string_view bytes) override { m_sink.overwrite(offset, bytes); }
    bool written() const { return m_written; }

private:
    DocDatabaseSink& m_sink;
    bool m_written = false;
};

// A zTXT or Plucker book of the finished text and its bookmarks (and for a zTXT book its annotations).
void writeHandheldBook(std::string_view text, const std::string& title, std::vector<Bookmark> marks,
                       std::vector<Annotation> notes, const ConversionOptions& options, const std::string& codePage,
                       std::int32_t runDate, const std::string& sourcePath, DocDatabaseSink& sink,
                       const RecordProgress& progress) {
    WatchedSink watched(sink);
    try {
        if (options.format == EbookFormat::Ztxt) {
            ZtxtBookOptions layout;
            layout.backup = options.backup;
            layout.runDate = runDate;
            layout.bookmarks = std::move(marks);
            layout.annotations = std::move(notes);
            if (options.compression == DocCompression::Smallest)
                layout.deflate = deflateSmallest;
            writeZtxtDatabase(text, title, layout, watched, progress);
            return;
        }
        Book plain;
        plain.text = Bytes(text);
        plain.bookmarks = std::move(marks);
        PluckerBookOptions layout;
        layout.device = options.device;
        layout.backup = options.backup;
        layout.runDate = runDate;
        layout.codePage = codePage;
        writePluckerDatabase(plainRichBook(plain, title, codePage), pluckerName(title), layout, watched, progress);
    } catch (const Error& e) {
        if (watched.written())
            throw;
        throw Error("Cannot convert \"" + sourcePath + "\": " + e.what());
    }
}

// A rich source as a Plucker book: titled by its own title or its file name, as any book.
void writeRichPlucker(const EbookSource& source, const ConversionOptions& options, TitleList& titles,
                      std::int32_t runDate, const std::string& codePage, DocDatabaseSink& sink,
                      const RecordProgress& progress) {
    const bool utf8 = isUtf8CodePage(codePage);
    std::string title =
        hostToDevice(trimBlankBytes(source.title ? *source.title : titleFromFileName(source.path)), codePage).text;
    title = finalTitle(title, titles, utf8);
    PluckerBookOptions layout;
    layout.device = options.device;
    layout.backup = options.backup;
    layout.runDate = runDate;
    layout.codePage = codePage;
    WatchedSink watched(sink);
    try {
        const PluckerResult result = writePluckerDatabase(*source.rich, pluckerName(title), layout, watched, progress);
        if (source.withoutForm)
            *source.withoutForm += result.withoutForm;
    } catch (const Error& e) {
        if (watched.written())
            throw;
        throw Error("Cannot convert \"" + source.path + "\": " + e.what());
    }
}

// The book into one buffer, or into sink when one is given.
Bytes convertSource(EbookSource source, const ConversionOptions& options, TitleList& titles, std::int32_t runDate,
                    const RecordProgress& progress, DocDatabaseSink* sink) {
    const std::string codePage = source.codePage.empty() ? deviceCodePage() : source.codePage;
    const bool utf8 = isUtf8CodePage(codePage);
    if (source.rich && options.format == EbookFormat::Plucker) {
        MemoryDatabaseSink whole;
        writeRichPlucker(source, options, titles, runDate, codePage, sink ? *sink : whole, progress);
        return std::move(whole.db);
    }
    Bytes& text = source.text;
    std::string title;

    // Where the bookmarks come from: carried from the source's contents through every step, found as
    // headings by the pass, or found by a pattern in the finished text.
    BookmarkSource bookmarks = options.bookmarks;
    if (bookmarks == BookmarkSource::Auto)
        bookmarks = source.hasContents ? BookmarkSource::Contents : BookmarkSource::None;
    std::vector<Bookmark> marks;
    bool headings = bookmarks == BookmarkSource::Headings;
    if (bookmarks == BookmarkSource::Contents) {
        if (source.contents.empty())
            headings = true; // a source without a table of contents has its headings
        else
            marks = std::move(source.contents);
    }
    // Only a zTXT book holds annotations.
    std::vector<Annotation> notes;
    if (options.format == EbookFormat::Ztxt)
        notes = std::move(source.annotations);
    addNotePlaces(marks, notes);

    if (options.runsCharacterPass()) {
        // Reflowing needs the blank lines between paragraphs; it collapses the line breaks itself.
        ConversionOptions pass = options;
        if (options.reflow)
            pass.ignoreSingleLineBreaks = false;
        PassStructure structure;
        structure.codePage = codePage;
        structure.headings = headings;
        structure.bookmarks = &marks;
        try {
            if (source.mapped) {
                // Read where it lies, into a text no longer than one book holds; what the pass has
                // read it lets go of, so the source costs only the part in use.
                const MappedFile& file = *source.mapped;
                text = filterText(file.bytes(), pass, standardEntityTable(), title, &structure,
                                  [&file](std::size_t position) { file.release(position); });
                file.checkWhole();
            } else {
                filterTextInPlace(text, pass, standardEntityTable(), title, &structure); // an HTML title fills title
            }
        } catch (const Error& e) {
            throw Error("Cannot convert \"" + source.path + "\": " + e.what());
        }
        if (source.withoutForm)
            *source.withoutForm += structure.withoutForm;
    } else if (source.mapped) {
        try {
            checkDocTextLength(source.mapped->size());
            text.assign(source.mapped->bytes());
            source.mapped->checkWhole();
        } catch (const Error& e) {
            throw Error("Cannot convert \"" + source.path + "\": " + e.what());
        }
    }
    source.mapped.reset();
    if (utf8)
        title.resize(utf8CompleteLength(title)); // the pass cuts an HTML title at a byte count

    if (title.empty() && options.titleFromText)
        title = titleFromText(text, utf8);
    if (title.empty())
        title = hostToDevice(titleFromFileName(source.path), codePage).text;
    if (source.title)
        title = hostToDevice(trimBlankBytes(*source.title), codePage).text;
    // The list keeps the title as it was before any code conversion.
    title = finalTitle(title, titles, utf8);

    if (options.reflow)
        reflowText(text, &marks, options.ignoreSingleLineBreaks && options.runsCharacterPass(), codePage);
    takeNotePlaces(marks, notes);
    if (bookmarks == BookmarkSource::Pattern) {
        try {
            marks = patternBookmarks(text, options.bookmarkPattern, codePage);
        } catch (const Error& e) {
            throw Error("Cannot convert \"" + source.path + "\": " + e.what());
        }
    }
    // A zTXT bookmark's title takes 19 bytes; a Plucker book's contents show its chapters' names.
    finishBookmarks(marks, text, codePage,
                    options.format == EbookFormat::Ztxt      ? kZtxtNameMax
                    : options.format == EbookFormat::Plucker ? kContentsNameMax
                                                             : kDocBookmarkNameMax);

    if (options.chinese != ChineseConversion::None) {
        convertChinese(text, options.chinese);
        convertChinese(title, options.chinese);
        title.resize(doubleByteSafeLength(title, kTitleMax));
        for (Bookmark& m : marks)
            convertChinese(m.name, options.chinese);
        for (Annotation& a : notes) {
            convertChinese(a.name, options.chinese);
            convertChinese(a.text, options.chinese);
        }
    }
    for (Annotation& a : notes) {
        a.name.resize(characterSafeLength(a.name, kZtxtNameMax, codePage));
        a.text.resize(characterSafeLength(a.text, kZtxtAnnotationMax, codePage));
    }

    if (options.format != EbookFormat::Doc) {
        MemoryDatabaseSink whole;
        writeHandheldBook(text, title, std::move(marks), std::move(notes), options, codePage, runDate, source.path,
                          sink ? *sink : whole, progress);
        return std::move(whole.db);
    }

    DocBookOptions layout;
    layout.compress = options.compress;
    layout.encoder = options.compression;
    layout.backup = options.backup;
    layout.runDate = runDate;
    layout.bookmarks = std::move(marks);
    try {
        if (!sink)
            return BuildDocDatabase(text, title, layout, progress);
        checkDocTextLength(text.size());
    } catch (const Error& e) {
        throw Error("Cannot convert \"" + source.path + "\": " + e.what());
    }
    // What the sink throws names its output and passes as it is.
    WriteDocDatabase(text, title, layout, *sink, progress);
    return {};
}

} // namespace

Bytes makeEbookDatabase(EbookSource source, const ConversionOptions& options, TitleList& titles, std::int32_t runDate,
                        const RecordProgress& progress) {
    return convertSource(std::move(source), options, titles, runDate, progress, nullptr);
}

void writeEbookDatabase(EbookSource source, const ConversionOptions& options, TitleList& titles, std::int32_t runDate,
                        DocDatabaseSink& sink, const RecordProgress& progress) {
    convertSource(std::move(source), options, titles, runDate, progress, &sink);
}

} // namespace folidex
