#include "core/PalmBitmap.h"

#include "core/Bytes.h"
#include "core/Error.h"

#include <algorithm>
#include <vector>

namespace folidex {
namespace {

using Colour = std::array<std::uint8_t, 3>;

constexpr std::uint16_t kCompressed = 0x8000;
constexpr std::uint16_t kHasColourTable = 0x4000;
constexpr std::uint16_t kHasTransparency = 0x2000;
constexpr std::uint16_t kDirectColour = 0x0400;

enum Compression : std::uint8_t { ScanLine = 0, Rle = 1, PackBits = 2, None = 0xFF };

// The 256 colours of 8 bits: the 215 web colours but black (red slowest, then blue in two halves,
// green fastest), ten greys, five colours of the Windows table, and black for the rest.
std::array<Colour, 256> makeSystemPalette() {
    std::array<Colour, 256> p{};
    std::size_t i = 0;
    const std::uint8_t steps[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
    for (int half = 0; half < 2; ++half)
        for (const std::uint8_t r : steps)
            for (int b = half * 3; b < half * 3 + 3; ++b)
                for (const std::uint8_t g : steps)
                    if (!(r == 0 && g == 0 && steps[b] == 0))
                        p[i++] = {r, g, steps[b]};
    for (const std::uint8_t grey : {0x11, 0x22, 0x44, 0x55, 0x77, 0x88, 0xAA, 0xBB, 0xDD, 0xEE})
        p[i++] = {grey, grey, grey};
    for (const Colour c : {Colour{0xC0, 0xC0, 0xC0}, Colour{0x80, 0, 0}, Colour{0x80, 0, 0x80}, Colour{0, 0x80, 0},
                           Colour{0, 0x80, 0x80}})
        p[i++] = c;
    return p; // the rest stays black
}

struct Rendition {
    std::size_t offset = 0; // of its header in the buffer
    int width = 0, height = 0, rowBytes = 0;
    std::uint16_t flags = 0;
    int depth = 1;
    int version = 0;
    std::size_t headerSize = 16;
    Compression compression = None;
    bool littleEndian = false; // 16 bits, version 3's rgb565LE
    std::uint32_t transparent = 0;
};

// The rendition whose header starts at offset, and where the next one of the family starts (0: none).
Rendition readRendition(const ByteReader& r, std::size_t offset, std::size_t& next) {
    Rendition b;
    b.offset = offset;
    b.width = r.u16(offset);
    b.height = r.u16(offset + 2);
    b.rowBytes = r.u16(offset + 4);
    b.flags = r.u16(offset + 6);
    b.depth = r.u8(offset + 8);
    b.version = r.u8(offset + 9);
    next = 0;
    if (b.version >= 3) {
        b.headerSize = std::max<std::size_t>(r.u8(offset + 10), 24);
        const int format = r.u8(offset + 11);
        b.littleEndian = format == 2; // pixelFormat565LE; 1 is 565 big-endian, 0 and 3 indexed
        b.compression = static_cast<Compression>(r.u8(offset + 13));
        b.transparent = r.u32(offset + 16);
        if (const std::uint32_t n = r.u32(offset + 20))
            next = offset + n;
    } else {
        if (b.version == 0)
            b.depth = 1;
        b.compression = b.version == 2 ? static_cast<Compression>(r.u8(offset + 13)) : ScanLine;
        b.transparent = r.u8(offset + 12);
        if (const std::uint16_t n = r.u16(offset + 10))
            next = offset + std::size_t{n} * 4;
    }
    if (!(b.flags & kCompressed))
        b.compression = None;
    return b;
}

// The pixel bytes, rowBytes a row, unpacked; what the data does not give stays zero.
std::vector<std::uint8_t> unpack(std::string_view data, const Rendition& b, bool sixteen) {
    const std::size_t row = static_cast<std::size_t>(b.rowBytes);
    const std::size_t total = row * static_cast<std::size_t>(b.height);
    std::vector<std::uint8_t> out(total, 0);
    const auto* in = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::size_t n = data.size();
    std::size_t p = 0;
    std::size_t o = 0;
    switch (b.compression) {
    case None:
        std::copy_n(in, std::min(n, total), out.begin());
        break;
    case ScanLine:
        // Each 8 bytes of a row follow a byte whose bits (from the top) say which of them are given;
        // the others are those of the row above.
        for (std::size_t y = 0; y < static_cast<std::size_t>(b.height) && p < n; ++y)
            for (std::size_t x = 0; x < row && p < n; x += 8) {
                const std::uint8_t given = in[p++];
                for (std::size_t k = 0; k < 8 && x + k < row; ++k) {
                    const std::size_t at = y * row + x + k;
                    if (given & (0x80 >> k))
                        out[at] = p < n ? in[p++] : 0;
                    else if (y > 0)
                        out[at] = out[at - row];
                }
            }
        break;
    case Rle:
        // Pairs of a count and the byte to repeat.
        while (p + 1 < n && o < total) {
            const std::size_t count = std::min<std::size_t>(in[p], total - o);
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(o), count, in[p + 1]);
            o += count;
            p += 2;
        }
        break;
    case PackBits: {
        // A signed count: 0..127 takes the next count + 1 units as they are, -1..-127 repeats the next
        // unit 1 - count times (-128 does nothing); a unit is a byte, or a pixel of 16 bits.
        const std::size_t unit = sixteen ? 2 : 1;
        while (p < n && o < total) {
            const auto c = static_cast<std::int8_t>(in[p++]);
            if (c >= 0) {
                const std::size_t len = std::min({(static_cast<std::size_t>(c) + 1) * unit, n - p, total - o});
                std::copy_n(in + p, len, out.begin() + static_cast<std::ptrdiff_t>(o));
                p += (static_cast<std::size_t>(c) + 1) * unit;
                o += len;
            } else if (c != -128) {
                if (p + unit > n)
                    break;
                for (int k = 0; k < 1 - c && o < total; ++k)
                    for (std::size_t u = 0; u < unit && o < total; ++u)
                        out[o++] = in[p + u];
                p += unit;
            }
        }
        break;
    }
    default:
        throw FormatError("the bitmap is compressed by a scheme Folidex does not know (" +
                          std::to_string(static_cast<int>(b.compression)) + ")");
    }
    return out;
}

RgbaImage decode(const ByteReader& r, const Rendition& b) {
    if (b.depth != 1 && b.depth != 2 && b.depth != 4 && b.depth != 8 && b.depth != 16)
        throw FormatError("the bitmap has " + std::to_string(b.depth) + " bits a pixel, which no Palm bitmap has");
    if (b.width == 0 || b.height == 0)
        throw FormatError("the bitmap is empty");
    if (static_cast<std::uint64_t>(b.width) * b.height > kPalmBitmapMaxPixels)
        throw FormatError("the bitmap is larger than " + std::to_string(kPalmBitmapMaxPixels) + " pixels");
    const std::uint64_t rowBits = static_cast<std::uint64_t>(b.width) * b.depth;
    if (static_cast<std::uint64_t>(b.rowBytes) * 8 < rowBits)
        throw FormatError("the bitmap's rows are shorter than its width");
    if (static_cast<std::uint64_t>(b.rowBytes) > (rowBits + 31) / 32 * 4 + 64)
        throw FormatError("the bitmap's rows are far longer than its width");
    std::size_t p = b.offset + b.headerSize;
    std::vector<Colour> table;
    if (b.flags & kHasColourTable) {
        const std::size_t entries = std::min<std::size_t>(r.u16(p), 256);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::string_view e = r.bytes(p + 2 + 4 * i, 4);
            table.push_back(
                {static_cast<std::uint8_t>(e[1]), static_cast<std::uint8_t>(e[2]), static_cast<std::uint8_t>(e[3])});
        }
        p += 2 + 4 * entries;
    }
    const bool sixteen = b.depth == 16;
    std::uint32_t transparent = b.transparent;
    if (sixteen && b.version == 2 && (b.flags & kDirectColour)) {
        // Bits of red, green and blue, a reserved byte, and the transparent colour.
        const std::string_view info = r.bytes(p, 8);
        const auto c = [&](int k) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(info[k])); };
        transparent = ((c(5) >> 3) << 11) | ((c(6) >> 2) << 5) | (c(7) >> 3);
        p += 8;
    }
    std::string_view data = r.data().substr(std::min(p, r.size()));
    if (b.compression != None) {
        // The compressed size, its own field included, then the data.
        const std::size_t field = b.version >= 3 ? 4 : 2;
        const std::size_t size = r.has(p, field) ? r.readBE(p, static_cast<int>(field)) : 0;
        data = data.substr(std::min(field, data.size()));
        if (size > field)
            data = data.substr(0, size - field);
        const std::uint64_t unpacked = static_cast<std::uint64_t>(b.rowBytes) * b.height;
        if (unpacked > 128 * static_cast<std::uint64_t>(data.size()) + static_cast<std::uint64_t>(b.rowBytes))
            throw FormatError("the bitmap is larger than its compressed bytes can make");
    }
    const std::vector<std::uint8_t> pixels = unpack(data, b, sixteen);

    RgbaImage image;
    image.width = b.width;
    image.height = b.height;
    image.pixels.resize(static_cast<std::size_t>(b.width) * b.height * 4);
    const bool transparency = (b.flags & kHasTransparency) != 0;
    const int levels = sixteen ? 0 : 1 << b.depth;
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * b.rowBytes;
        for (int x = 0; x < b.width; ++x) {
            std::uint8_t* out = image.pixels.data() + image.at(x, y);
            std::uint32_t value;
            Colour c;
            if (sixteen) {
                const std::uint8_t hi = row[2 * x], lo = row[2 * x + 1];
                value = b.littleEndian ? (std::uint32_t{lo} << 8 | hi) : (std::uint32_t{hi} << 8 | lo);
                const auto widen = [](std::uint32_t v, int bits) {
                    return static_cast<std::uint8_t>((v << (8 - bits)) | (v >> (2 * bits - 8)));
                };
                c = {widen(value >> 11, 5), widen((value >> 5) & 0x3F, 6), widen(value & 0x1F, 5)};
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * b.depth;
                value = (row[bit / 8] >> (8 - b.depth - bit % 8)) & (levels - 1);
                if (!table.empty())
                    c = value < table.size() ? table[value] : Colour{0, 0, 0};
                else
                    c = palmSystemColour(b.depth, static_cast<int>(value));
            }
            out[0] = c[0];
            out[1] = c[1];
            out[2] = c[2];
            out[3] = transparency && value == transparent ? 0 : 255;
        }
    }
    return image;
}

} // namespace

std::array<std::uint8_t, 3> palmSystemColour(int depth, int index) {
    static const std::array<Colour, 256> system = makeSystemPalette();
    if (depth == 8)
        return system[static_cast<std::size_t>(index & 0xFF)];
    const int levels = (1 << depth) - 1;
    const auto grey = static_cast<std::uint8_t>(255 - (std::clamp(index, 0, levels) * 255) / levels);
    return {grey, grey, grey};
}

RgbaImage decodePalmBitmap(std::string_view bytes) {
    const ByteReader r(bytes);
    if (bytes.size() < 16)
        throw FormatError("the bitmap is cut short");
    // The family, followed link by link while each leads further on.
    std::vector<Rendition> family;
    std::size_t offset = 0;
    for (int k = 0; k < 32 && r.has(offset, 16); ++k) {
        std::size_t next = 0;
        const bool v3 = r.u8(offset + 9) >= 3;
        if (v3 && !r.has(offset, 24))
            break;
        const Rendition b = readRendition(r, offset, next);
        if (b.depth == 0xFF) {
            next = offset + 16; // a marker before the high-density renditions, no picture itself
        } else {
            family.push_back(b);
        }
        if (next <= offset)
            break;
        offset = next;
    }
    if (family.empty())
        throw FormatError("the bitmap is cut short");
    std::stable_sort(family.begin(), family.end(), [](const Rendition& a, const Rendition& b) {
        const int da = a.depth > 16 ? 0 : a.depth, db = b.depth > 16 ? 0 : b.depth;
        if (da != db)
            return da > db;
        return static_cast<std::uint64_t>(a.width) * a.height > static_cast<std::uint64_t>(b.width) * b.height;
    });
    // The best that can be read; the error of the best where none can.
    for (std::size_t i = 0; i < family.size(); ++i) {
        try {
            return decode(r, family[i]);
        } catch (const FormatError&) {
            if (i + 1 == family.size())
                throw;
        }
    }
    throw FormatError("the bitmap is cut short");
}

} // namespace folidex
