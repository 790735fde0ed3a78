#include "ebook/HandheldSource.h"

#include "books/BookReaders.h"
#include "books/DatabaseKind.h"
#include "books/RichText.h"
#include "core/ByteText.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/CodePage.h"
#include "platform/InputFile.h"
#include "task/TaskOutputs.h"

#include <memory>
#include <optional>
#include <utility>

namespace folidex {

bool isHandheldSource(const std::string& path) {
    try {
        const InputFile file(path);
        const Bytes head = file.read(0, kPlausibleHeadSize);
        // A book's type and creator say so even when its record list is damaged: the reader then
        // says what is wrong with it.
        return plausibleDatabase(head, file.size()) || bookFormat(head) != BookFormat::None;
    } catch (const Error&) {
        return false;
    }
}

namespace {

// A rich book as the book made takes it: whole for a Plucker book; for a DOC or zTXT book its text
// in the code page as it comes, its contents as bookmarks, its pictures let go as they come.
class RichSource final : public RichBookSink {
public:
    RichSource(bool whole, const std::string& codePage, const std::string& path, const ConversionOptions& options)
        : m_path(path), m_options(options) {
        if (whole) {
            m_book = std::make_shared<RichBook>();
            return;
        }
        TextTarget target;
        target.deviceCodePage = codePage;
        m_text.emplace(
            [this](std::string_view bytes) {
                m_bytes += bytes;
                checkBookTextSize(m_path, m_bytes.size(), m_options);
            },
            target);
    }

    void describe(const BookDescription& d) override {
        m_description = d;
        if (m_book)
            m_book->describe(d);
    }
    void chapter(RichChapter c) override {
        if (m_book)
            m_book->chapter(std::move(c));
        else
            m_text->chapter(std::move(c));
    }
    void picture(RichPicture p) override {
        if (m_book)
            m_book->picture(std::move(p));
    }
    void finish(std::vector<RichNote> notes, std::vector<NavigationEntry> navigation) override {
        if (m_book)
            m_book->finish(std::move(notes), std::move(navigation));
        else
            m_text->finish(std::move(notes), std::move(navigation));
    }

    // Once finished: the book into the source.
    void into(LoadedSource& loaded) {
        if (m_options.titleFromText && !m_description.title.empty())
            loaded.source.title = m_description.title;
        if (m_book) {
            loaded.source.rich = std::move(m_book);
            loaded.isHtml = true;
            return;
        }
        loaded.source.text = std::move(m_bytes);
        loaded.source.contents = m_text->bookmarks();
        loaded.source.hasContents = true;
        loaded.withoutForm += m_text->withoutForm();
    }

private:
    const std::string& m_path;
    const ConversionOptions& m_options;
    BookDescription m_description;
    std::shared_ptr<RichBook> m_book;
    std::optional<RichTextWriter> m_text;
    Bytes m_bytes;
};

// The book as its reader hands it on, into the source.
class HandheldTaker final : public BookTaker {
public:
    HandheldTaker(LoadedSource& loaded, const ConversionOptions& options, std::string_view codePage)
        : m_loaded(loaded), m_options(options), m_codePage(codePage),
          m_rich(options.format == EbookFormat::Plucker, m_codePage, loaded.source.path, options) {}

    void plainBook(Book book, const PlainBookHeader& header, bool) override {
        const std::string& path = m_loaded.source.path;
        checkBookTextSize(path, book.text.size(), m_options);
        // The name field's title in the encoding the text is read from: UTF-8 where it is valid
        // UTF-8, the named encoding where the rule names one, else the code page.
        if (m_options.titleFromText && !header.name.empty()) {
            const bool named = m_options.sourceEncoding == SourceEncoding::Named;
            m_loaded.source.title =
                hasNonAscii(header.name) && isValidUtf8(header.name)
                    ? header.name
                    : fromCodePage(header.name, named ? std::string_view(m_options.sourceEncodingName) : m_codePage);
        }
        DeviceText text = bookToDevice(book, m_options.sourceEncoding, m_options.sourceEncodingName, m_codePage);
        m_loaded.source.text = std::move(text.text);
        m_loaded.withoutForm += text.withoutForm;
        m_loaded.source.contents = std::move(book.bookmarks);
        m_loaded.source.hasContents = true;
        m_loaded.source.annotations = std::move(book.annotations);
        m_plain = true;
    }

    RichBookSink& richBook() override { return m_rich; }

    void finish() {
        if (!m_plain)
            m_rich.into(m_loaded);
    }

private:
    LoadedSource& m_loaded;
    const ConversionOptions& m_options;
    std::string m_codePage;
    RichSource m_rich;
    bool m_plain = false;
};

} // namespace

LoadedSource loadHandheldSource(const std::string& path, const ConversionOptions& options, std::string_view codePage) {
    LoadedSource loaded;
    loaded.source.path = path;
    loaded.source.codePage = std::string(codePage);
    const InputFile file(path);
    // The readers take the whole database: bounded as any source is before it is read.
    checkSourceSize(path, file.size(), options);
    const Bytes head = readDatabaseHead(file);
    const BookKindReader* reader = readerOfBook(file, head);
    if (!reader)
        throw Error("Cannot convert \"" + path + "\": it is " + databaseKindName(head) +
                    "; Folidex makes e-books from " + readableBookKinds());
    BookReading reading;
    reading.codePage = std::string(codePage);
    reading.storedText = true;
    HandheldTaker taker(loaded, options, codePage);
    try {
        reader->read(file, reading, taker);
    } catch (const FormatError& e) {
        throw Error("Cannot read \"" + path + "\": " + e.what());
    }
    taker.finish();
    return loaded;
}

} // namespace folidex
