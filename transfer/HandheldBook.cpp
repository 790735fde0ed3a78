#include "transfer/HandheldBook.h"

#include "core/ByteText.h"
#include "core/DocCodec.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "core/PalmDate.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <zlib.h>

namespace folidex {
namespace {

// FNV-1a over the bytes, twice with different starts: enough to tell books apart, and stable.
struct ContentHash {
    std::uint64_t a = 0xcbf29ce484222325ULL;
    std::uint64_t b = 0x84222325cbf29ce4ULL;
    void add(std::string_view bytes) {
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            a = (a ^ c) * 0x100000001b3ULL;
            b = (b ^ c) * 0x100000001b3ULL + (b >> 29);
        }
    }
};

std::string uuidUrn(std::uint64_t hi, std::uint64_t lo) {
    hi = (hi & ~0xF000ULL) | 0x8000ULL;             // version 8: of this program's own making
    lo = (lo & ~(0xC0ULL << 56)) | (0x80ULL << 56); // variant 10
    char buf[64];
    std::snprintf(buf, sizeof buf, "urn:uuid:%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return buf;
}

} // namespace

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
    const CalendarDate when = storedDateValue(date);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", when.year, when.month, when.day, when.hour,
                  when.minute, when.second);
    d.modified = buf;
    ContentHash h;
    h.add(db.data());
    d.identifier = uuidUrn(h.a, h.b);
    return d;
}

Bytes decodeDocRecord(std::string_view record) {
    // A record of these kinds stands alone: its pairs reach only into its own text.
    Bytes text(DocDecodedBound(record.size()) + kDocDecodeSlack, '\0');
    const DocDecoded decoded = DecodeDocRecord(record, record.size(), text.data(), 0, text.size());
    text.resize(std::min(decoded.written, kHandheldRecordTextMax));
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

bool pngSize(std::string_view png, int& width, int& height) {
    if (png.size() < 24 || png.substr(0, 8) != "\x89PNG\r\n\x1A\n" || png.substr(12, 4) != "IHDR")
        return false;
    const ByteReader r(png);
    width = static_cast<int>(std::min<std::uint32_t>(r.u32(16), INT_MAX));
    height = static_cast<int>(std::min<std::uint32_t>(r.u32(20), INT_MAX));
    return true;
}

} // namespace folidex
