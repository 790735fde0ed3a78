#include "books/BookReaders.h"

#include "books/DocTextStream.h"
#include "books/EreaderBook.h"
#include "books/MobiBook.h"
#include "books/PlainBook.h"
#include "books/PluckerBook.h"
#include "books/ZtxtBook.h"
#include "core/ByteText.h"
#include "core/DocLayout.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/CodePage.h"
#include "platform/InputFile.h"
#include "platform/MappedFile.h"

#include <algorithm>
#include <array>

namespace folidex {

std::string codePageAfter(ChineseConversion conversion, std::string_view codePage) {
    switch (conversion) {
    case ChineseConversion::Big5ToGb:
        return "CP936";
    case ChineseConversion::GbToBig5:
        return "CP950";
    case ChineseConversion::None:
        break;
    }
    return std::string(codePage);
}

namespace {

// Text pieces as they come, into UTF-8 from a code page (after a Chinese conversion), each mark (an
// offset into the pieces, in order) placed where the text it points at lands. A character cut by a
// piece's end waits for the next piece.
class Utf8Text final : public DocTextSink {
public:
    Utf8Text(std::string& out, std::string from, ChineseConversion chinese, std::vector<Bookmark>& marks)
        : m_out(out), m_from(std::move(from)), m_utf8(isUtf8CodePage(m_from)), m_chinese(chinese), m_cursor(&marks) {}

    void write(std::string_view piece) override {
        m_carry += piece;
        const std::size_t whole = characterSafeLength(m_carry, m_carry.size(), m_from);
        take(std::string_view(m_carry).substr(0, whole));
        m_carry.erase(0, whole);
    }

    void finish() {
        take(m_carry);
        m_carry.clear();
        m_cursor.finish(m_out.size());
    }

private:
    void take(std::string_view bytes) {
        if (m_chinese != ChineseConversion::None) {
            m_converted.assign(bytes);
            convertChinese(m_converted, m_chinese);
            bytes = m_converted;
        }
        std::size_t at = 0;
        while (at < bytes.size()) {
            m_cursor.reach(m_read + at, m_out.size());
            std::size_t end = bytes.size();
            const std::size_t next = m_cursor.next();
            if (next < m_read + bytes.size()) {
                end = at + characterSafeLength(bytes.substr(at), next - m_read - at, m_from);
                if (end == at) { // a mark inside a character: placed at the character's start
                    m_cursor.reach(next, m_out.size());
                    continue;
                }
            }
            append(bytes.substr(at, end - at));
            at = end;
        }
        m_read += bytes.size();
    }

    void append(std::string_view bytes) {
        if (m_utf8 || !hasNonAscii(bytes))
            m_out += bytes;
        else
            m_out += convertText(bytes, m_from, "UTF-8").text;
    }

    std::string& m_out;
    std::string m_from;
    bool m_utf8;
    ChineseConversion m_chinese;
    OffsetCursor m_cursor;
    std::size_t m_read = 0;
    Bytes m_carry;
    Bytes m_converted;
};

// Text pieces kept as they are, and whether they make valid UTF-8 and hold anything but ASCII.
class KeptText final : public DocTextSink {
public:
    explicit KeptText(std::string& out) : m_out(out) {}
    void write(std::string_view piece) override {
        const std::size_t from = m_out.size() - m_unchecked;
        m_out += piece;
        if (!m_valid)
            return;
        const std::string_view open = std::string_view(m_out).substr(from);
        const std::size_t whole = utf8CompleteLength(open);
        m_valid = isValidUtf8(open.substr(0, whole));
        m_nonAscii = m_nonAscii || hasNonAscii(open.substr(0, whole));
        m_unchecked = open.size() - whole;
    }
    bool utf8() const { return m_valid && m_nonAscii && m_unchecked == 0; }
    bool ascii() const { return !m_nonAscii && m_unchecked == 0; }

private:
    std::string& m_out;
    bool m_valid = true;
    bool m_nonAscii = false;
    std::size_t m_unchecked = 0; // the start of a sequence at the end, checked with the next piece
};

// The bookmark records of a DOC book, read from its record list and their own records alone, and the
// length its DocHeader gives its text (a hint: nothing checks it), bounded by what the decoder makes
// of a file of its size.
std::vector<Bookmark> docBookmarksOf(const InputFile& file, std::size_t& lengthHint) {
    lengthHint = 0;
    try {
        const MappedFile mapped(file.path());
        const PalmDatabaseView view(mapped.bytes());
        std::vector<Bookmark> marks = readDocBookmarks(view);
        if (view.recordCount() > 0)
            if (const std::optional<DocHeader> doc = parseDocHeader(view.record(0)))
                lengthHint = std::min<std::uint64_t>(doc->textLength, 16 * file.size() + (64 << 10));
        mapped.checkWhole();
        return marks;
    } catch (const FormatError&) {
        return {}; // too short to hold a header: no bookmarks
    }
}

void readPlain(const InputFile& file, const BookReading& reading, BookTaker& taker) {
    const Bytes head = file.read(0, kPlausibleHeadSize);
    const bool tealDoc = head.size() >= HeaderField::Creator + 4 && head.substr(HeaderField::Creator, 4) == "TlDc";
    PlainBookHeader header;
    header.name = nameFieldText(std::string_view(head).substr(0, 31));
    header.creationDate = parseHeader(head).creationDate;
    if (reading.storedText) {
        taker.plainBook(readPalmBook(file.readAll(), bookFormat(head), reading.hook), header,
                        tealDoc || reading.tealDocTags);
        return;
    }
    std::string used;
    Book book = readPlainBookUtf8(file, bookFormat(head), reading, &used);
    convertChinese(header.name, reading.chinese);
    header.codePage = used;
    if (isUtf8CodePage(used) && !isValidUtf8(header.name)) {
        header.name = fromCodePage(header.name, codePageAfter(reading.chinese, reading.codePage));
    }
    taker.plainBook(std::move(book), header, tealDoc || reading.tealDocTags);
}

// The rich kinds' readers take the whole database, bounded by the file's size.
template <void (*read)(const PalmDatabaseView&, RichBookSink&)>
void readWhole(const InputFile& file, const BookReading&, BookTaker& taker) {
    const Bytes bytes = file.readAll();
    read(PalmDatabaseView(bytes), taker.richBook());
}

// A MobiPocket book stored as a DOC book: record 0 is a DocHeader with a MOBI header after it.
bool mobiInDoc(const InputFile& file) {
    const Bytes list = file.read(kRecordListOffset, 4);
    if (list.size() < 4)
        return false;
    return file.read(ByteReader(list).u32(0) + std::uint64_t{16}, 4) == "MOBI";
}

void readDoc(const InputFile& file, const BookReading& reading, BookTaker& taker) {
    if (mobiInDoc(file))
        readWhole<&readMobiBook>(file, reading, taker);
    else
        readPlain(file, reading, taker);
}

constexpr std::array kReaders{
    BookKindReader{BookFormat::Doc, true, &readDoc},
    BookKindReader{BookFormat::Ztxt, true, &readPlain},
    BookKindReader{BookFormat::Ereader, false, &readWhole<&readEreaderBook>},
    BookKindReader{BookFormat::Plucker, false, &readWhole<&readPluckerBook>},
    BookKindReader{BookFormat::Mobi, false, &readWhole<&readMobiBook>},
};

} // namespace

const BookKindReader* readerOfBook(const InputFile& file, std::string_view head) {
    // No reader takes an encrypted book: its text would be the cipher's bytes.
    refuseEncryptedBook(file);
    const BookFormat format = bookFormat(head);
    if (format == BookFormat::None)
        return nullptr;
    // A book read from a damaged record list would be an empty or a partial text taken for the whole.
    if (const DatabaseFault fault = databaseFault(head, file.size(), bookHeaderSize(format)))
        throw FormatError(fault.about(file.path()));
    return bookKindReader(format);
}

std::span<const BookKindReader> bookKindReaders() {
    return kReaders;
}

const BookKindReader* bookKindReader(BookFormat format) {
    for (const BookKindReader& r : kReaders)
        if (r.format == format)
            return &r;
    return nullptr;
}

Book readPlainBookUtf8(const InputFile& file, BookFormat format, const BookReading& reading,
                       std::string* usedCodePage) {
    Book book;
    std::string raw; // the stored text, when it is read whole
    // Room for a DOC book's whole text at once: a text grown step by step is at one moment held twice.
    std::size_t lengthHint = 0;
    if (format == BookFormat::Ztxt) {
        const Bytes bytes = file.readAll();
        Book z = readZtxtBook(PalmDatabaseView(bytes));
        raw = std::move(z.text);
        book.bookmarks = std::move(z.bookmarks);
        book.annotations = std::move(z.annotations);
    } else {
        book.bookmarks = docBookmarksOf(file, lengthHint);
    }
    std::string from = codePageAfter(reading.chinese, reading.codePage);
    bool utf8 = isUtf8CodePage(from);
    if (!utf8 && !reading.codePageChosen) {
        // Is it UTF-8? A DOC book's text is kept as it is decoded, so that text of UTF-8 (or ASCII) is
        // read once; other text is let go and read again into UTF-8.
        if (format != BookFormat::Ztxt) {
            raw.reserve(lengthHint);
            KeptText kept(raw);
            readDocText(file, kept, reading.hook);
            utf8 = kept.utf8();
            if (!utf8 && !kept.ascii())
                Bytes().swap(raw);
        } else {
            utf8 = isValidUtf8(raw) && hasNonAscii(raw);
        }
        if (utf8)
            from = "UTF-8";
    }
    if (!raw.empty() && (utf8 || !hasNonAscii(raw))) {
        // Its bytes are its UTF-8 already, and the marks' offsets point into both alike.
        book.text = std::move(raw);
        for (Bookmark& m : book.bookmarks)
            m.offset = std::min(m.offset, book.text.size());
        for (Annotation& a : book.annotations)
            a.offset = std::min(a.offset, book.text.size());
        carryBookMarks(book, [](std::vector<Bookmark>&) {}); // in the order of their offsets
    } else
        carryBookMarks(book, [&](std::vector<Bookmark>& marks) {
            book.text.reserve(raw.empty() ? lengthHint : raw.size());
            Utf8Text text(book.text, from, utf8 ? ChineseConversion::None : reading.chinese, marks);
            if (!raw.empty() || format == BookFormat::Ztxt) {
                text.write(raw);
                Bytes().swap(raw);
            } else {
                readDocText(file, text, reading.hook);
            }
            text.finish();
        });
    for (Bookmark& m : book.bookmarks) {
        if (!utf8)
            convertChinese(m.name, reading.chinese);
        m.name = utf8 && isValidUtf8(m.name) ? m.name
                                             : fromCodePage(m.name, codePageAfter(reading.chinese, reading.codePage));
    }
    for (Annotation& a : book.annotations) {
        if (!utf8) {
            convertChinese(a.name, reading.chinese);
            convertChinese(a.text, reading.chinese);
        }
        const std::string names = codePageAfter(reading.chinese, reading.codePage);
        a.name = utf8 && isValidUtf8(a.name) ? a.name : fromCodePage(a.name, names);
        a.text = utf8 && isValidUtf8(a.text) ? a.text : fromCodePage(a.text, names);
    }
    if (usedCodePage)
        *usedCodePage = from;
    return book;
}

} // namespace folidex
