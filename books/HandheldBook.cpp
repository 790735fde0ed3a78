#include "books/HandheldBook.h"

#include "core/BookIdentity.h"
#include "core/ByteText.h"
#include "core/DocCodec.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <zlib.h>

namespace folidex {

BookDescription describeDatabase(const PalmDatabaseView& db, std::string_view title, std::string_view author,
                                 std::string_view codePage) {
    BookDescription d;
    d.title = collapsedBlanks(title);
    if (d.title.empty())
        d.title = collapsedBlanks(fromCodePage(db.header().title(), codePage));
    d.author = collapsedBlanks(author);
    d.language = "und";
    const std::int32_t date =
        db.header().modificationDate != 0 ? db.header().modificationDate : db.header().creationDate;
    d.modified = isoDateTime(date);
    d.identifier = contentIdentifier({db.data()});
    return d;
}

Bytes decodeDocRecord(std::string_view record) {
    // Each record of these books stands alone: no text before it for pairs to reach into.
    Bytes text(std::min(DocDecodedBound(record.size()), kHandheldRecordTextMax) + kDocDecodeSlack, '\0');
    const DocDecoded d = DecodeDocRecord(record, record.size(), text.data(), 0, text.size());
    text.resize(std::min(d.written, kHandheldRecordTextMax));
    return text;
}

Bytes inflateRecord(std::string_view record, std::size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw FormatError("the decompressor cannot start");
    // zlib takes its input as non-const bytes but never writes them.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(record.data()));
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(record.size(), UINT_MAX));
    Bytes out;
    char piece[16 * 1024];
    int status = Z_OK;
    while (status == Z_OK && out.size() < limit) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        status = inflate(&z, Z_NO_FLUSH);
        const std::size_t made = sizeof piece - z.avail_out;
        out.append(piece, std::min(made, limit - out.size()));
        if (status == Z_BUF_ERROR && made > 0)
            status = Z_OK;
    }
    inflateEnd(&z);
    if (status != Z_OK && status != Z_STREAM_END)
        throw FormatError("a compressed record is damaged");
    return out;
}

namespace {

std::array<std::string, 128> highHalf(std::string_view codePage) {
    std::array<std::string, 128> high;
    for (int b = 0x80; b < 0x100; ++b)
        high[b - 0x80] = fromCodePage(std::string(1, static_cast<char>(b)), codePage);
    return high;
}

void appendVisible(std::string& out, std::string_view utf8) {
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            out += c;
}

} // namespace

BookCharacters::BookCharacters(std::string codePage) : m_codePage(std::move(codePage)) {
    m_cp1252 = highHalf("CP1252");
    if (isUtf8CodePage(m_codePage)) {
        m_form = Form::Utf8;
    } else if (characterSafeLength("\x81\x40", 1, m_codePage) == 0) {
        m_form = Form::Converted; // a lead byte: a double-byte code page
    } else {
        m_form = Form::SingleByte;
        m_high = highHalf(m_codePage);
    }
}

void BookCharacters::append(std::string& out, std::string_view bytes) const {
    switch (m_form) {
    case Form::Utf8:
        appendVisible(out, isValidUtf8(bytes) ? bytes : std::string_view(fromCodePage(bytes, "UTF-8")));
        return;
    case Form::Converted:
        appendVisible(out, fromCodePage(bytes, m_codePage));
        return;
    case Form::SingleByte:
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            if (c >= 0x80)
                out += m_high[c - 0x80];
            else if (c >= 0x20 || c == '\t')
                out += ch;
        }
        return;
    }
}

std::string BookCharacters::text(std::string_view bytes) const {
    std::string out;
    append(out, bytes);
    return out;
}

void BookCharacters::appendCp1252(std::string& out, unsigned c) const {
    if (c >= 0x80 && c < 0x100)
        out += m_cp1252[c - 0x80];
    else if (c >= 0x20 && c < 0x80)
        out += static_cast<char>(c);
}

std::string idFromName(std::string_view prefix, std::string_view name) {
    std::string id(prefix);
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            id += ch;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, ".%02x", c);
            id += hex;
        }
    }
    return id;
}

} // namespace folidex
