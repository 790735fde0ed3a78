#include "support/EreaderMaker.h"

#include "core/DocCodec.h"
#include "support/TestSupport.h"

#include <zlib.h>

namespace folidex::test {
namespace {

std::string compressed(const std::string& text, int compression, bool xorText) {
    if (compression == 2 || xorText) {
        Bytes doc;
        for (std::size_t at = 0; at < text.size() || at == 0; at += 4096) {
            EncodeDocRecord(std::string_view(text).substr(at, 4096), doc);
            if (text.empty())
                break;
        }
        if (xorText)
            for (char& c : doc)
                c = static_cast<char>(c ^ 0xA5);
        return doc;
    }
    uLongf n = compressBound(text.size());
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
    out.resize(n);
    return out;
}

std::string indexRecord(std::uint32_t offset, const std::string& name) {
    Bytes r;
    appendBE(r, offset, 4);
    return r + name + std::string(1, '\0');
}

std::string noteIds(const std::vector<std::pair<std::string, std::string>>& notes, bool newIds) {
    std::string r;
    for (const auto& [id, text] : notes)
        r += newIds ? std::string("\0\1", 2) + static_cast<char>(id.size()) + id + std::string(1, '\0')
                    : id + std::string(1, '\0');
    return r;
}

void put16(Bytes& r, std::size_t at, std::size_t value) {
    putBE(r, at, static_cast<std::int64_t>(value), 2);
}

} // namespace

Bytes EreaderRecipe::bytes() const {
    const int scheme = compression == 260 || compression == 272 ? 10 : compression;
    std::vector<std::string> records(1);
    for (const std::string& t : text)
        records.push_back(compressed(t, scheme, earlier));
    const std::size_t nonText = records.size();
    const std::size_t chapterStart = records.size();
    for (const auto& [offset, name] : chapters)
        records.push_back(indexRecord(offset, name));
    const std::size_t linkStart = records.size();
    for (const auto& [offset, name] : links)
        records.push_back(indexRecord(offset, name));
    const std::size_t imageStart = records.size();
    for (const auto& [name, png] : pictures) {
        std::string r = "PNG " + name;
        r.resize(62, '\0');
        records.push_back(r + png);
    }
    const std::size_t metadataStart = records.size();
    if (!metadata.empty()) {
        std::string m;
        for (const std::string& field : metadata)
            m += field + std::string(1, '\0');
        records.push_back(m);
    }
    const auto addNotes = [&](const std::vector<std::pair<std::string, std::string>>& notes) {
        const std::size_t start = records.size();
        if (!notes.empty()) {
            records.push_back(noteIds(notes, newNoteIds));
            for (const auto& [id, pml] : notes)
                records.push_back(compressed(pml, scheme, earlier));
        }
        return start;
    };
    const std::size_t footnoteStart = addNotes(footnotes);
    const std::size_t sidebarStart = addNotes(sidebars);
    const std::size_t last = records.size();

    Bytes r0(earlier ? 202 : 132, '\0');
    if (earlier) {
        put16(r0, 0, 2);
        put16(r0, 8, nonText);
    } else {
        put16(r0, 0, static_cast<std::size_t>(compression));
        put16(r0, 6, encoding);
        put16(r0, 12, nonText);
        put16(r0, 14, chapters.size());
        put16(r0, 16, 0);
        put16(r0, 20, pictures.size());
        put16(r0, 22, links.size());
        put16(r0, 24, metadata.empty() ? 0 : 1);
        put16(r0, 28, footnotes.empty() ? 0 : footnotes.size() + 1);
        put16(r0, 30, sidebars.empty() ? 0 : sidebars.size() + 1);
        put16(r0, 32, chapters.empty() ? last : chapterStart);
        put16(r0, 34, 2560);
        put16(r0, 36, last);
        put16(r0, 38, last);
        put16(r0, 40, pictures.empty() ? last : imageStart);
        put16(r0, 42, links.empty() ? last : linkStart);
        put16(r0, 44, metadata.empty() ? last : metadataStart);
        put16(r0, 48, footnotes.empty() ? last : footnoteStart);
        put16(r0, 50, sidebars.empty() ? last : sidebarStart);
        put16(r0, 52, last);
    }
    records[0] = r0;
    return makeDatabase(title, "PNRdPPrs", records);
}

std::string tinyPng(int width, int height) {
    // Grey, 8 bits, no filter: each row a zero byte and its pixels, deflated into one IDAT.
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(static_cast<std::size_t>(width), static_cast<char>(0x80 + y));
    }
    uLongf n = compressBound(raw.size());
    std::string idat(n, '\0');
    compress2(reinterpret_cast<Bytef*>(idat.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
    idat.resize(n);
    const auto chunk = [](const std::string& type, const std::string& data) {
        Bytes c;
        appendBE(c, static_cast<std::int64_t>(data.size()), 4);
        c += type + data;
        const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(c.data() + 4), c.size() - 4);
        appendBE(c, static_cast<std::int64_t>(crc), 4);
        return c;
    };
    Bytes ihdr;
    appendBE(ihdr, width, 4);
    appendBE(ihdr, height, 4);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);
    return "\x89PNG\r\n\x1A\n" + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
}

} // namespace folidex::test
