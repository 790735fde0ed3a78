#include "support/PalmBitmapMaker.h"

#include <algorithm>

namespace folidex::test {
namespace {

Bytes rows(const PalmBitmapRecipe& s, int rowBytes) {
    Bytes out(static_cast<std::size_t>(rowBytes) * s.height, '\0');
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t v = s.pixels[static_cast<std::size_t>(y) * s.width + x];
            char* row = out.data() + static_cast<std::size_t>(y) * rowBytes;
            if (s.depth == 16) {
                row[2 * x] = static_cast<char>(s.littleEndian ? v & 0xFF : v >> 8);
                row[2 * x + 1] = static_cast<char>(s.littleEndian ? v >> 8 : v & 0xFF);
            } else {
                const int bit = x * s.depth;
                row[bit / 8] = static_cast<char>(row[bit / 8] | (v << (8 - s.depth - bit % 8)));
            }
        }
    return out;
}

Bytes scanLine(const Bytes& raw, int rowBytes) {
    Bytes out;
    for (std::size_t y = 0; y * rowBytes < raw.size(); ++y)
        for (int x = 0; x < rowBytes; x += 8) {
            std::uint8_t flags = 0;
            Bytes given;
            for (int k = 0; k < 8 && x + k < rowBytes; ++k) {
                const std::size_t at = y * rowBytes + x + k;
                if (y == 0 || raw[at] != raw[at - rowBytes]) {
                    flags |= 0x80 >> k;
                    given += raw[at];
                }
            }
            out += static_cast<char>(flags);
            out += given;
        }
    return out;
}

Bytes rle(const Bytes& raw) {
    Bytes out;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t n = 1;
        while (i + n < raw.size() && raw[i + n] == raw[i] && n < 255)
            ++n;
        out += static_cast<char>(n);
        out += raw[i];
        i += n;
    }
    return out;
}

// Runs of equal units repeated, everything else literal, in units of unit bytes.
Bytes packBits(const Bytes& raw, std::size_t unit) {
    Bytes out;
    const std::size_t units = raw.size() / unit;
    const auto same = [&](std::size_t a, std::size_t b) {
        return raw.compare(a * unit, unit, raw, b * unit, unit) == 0;
    };
    for (std::size_t i = 0; i < units;) {
        std::size_t n = 1;
        while (i + n < units && same(i, i + n) && n < 128)
            ++n;
        if (n >= 2) {
            out += static_cast<char>(1 - static_cast<int>(n));
            out += raw.substr(i * unit, unit);
            i += n;
            continue;
        }
        std::size_t m = 1;
        while (i + m < units && m < 128 && !(i + m + 1 < units && same(i + m, i + m + 1)))
            ++m;
        out += static_cast<char>(m - 1);
        out += raw.substr(i * unit, m * unit);
        i += m;
    }
    return out;
}

} // namespace

Bytes PalmBitmapRecipe::bytes() const {
    const int rowBytes = ((width * depth + 15) / 16) * 2;
    std::uint16_t flags = 0;
    if (compression >= 0)
        flags |= 0x8000;
    if (!colourTable.empty())
        flags |= 0x4000;
    if (transparency)
        flags |= 0x2000;
    const bool directInfo = depth == 16 && version == 2;
    if (directInfo)
        flags |= 0x0400;
    Bytes out;
    appendBE(out, width, 2);
    appendBE(out, height, 2);
    appendBE(out, rowBytes, 2);
    appendBE(out, flags, 2);
    appendBE(out, version == 0 ? 0 : depth, 1);
    appendBE(out, version, 1);
    if (version >= 3) {
        appendBE(out, 24, 1);
        appendBE(out, depth == 16 ? (littleEndian ? 2 : 1) : 0, 1);
        appendBE(out, 0, 1);
        appendBE(out, compression < 0 ? 0xFF : compression, 1);
        appendBE(out, density, 2);
        appendBE(out, transparent, 4);
        appendBE(out, next, 4);
    } else {
        appendBE(out, next, 2);
        appendBE(out, version == 2 && depth != 16 ? transparent : 0, 1);
        appendBE(out, compression < 0 ? 0xFF : compression, 1);
        appendBE(out, 0, 2);
    }
    if (!colourTable.empty()) {
        appendBE(out, static_cast<std::int64_t>(colourTable.size()), 2);
        for (std::size_t i = 0; i < colourTable.size(); ++i) {
            appendBE(out, static_cast<std::int64_t>(i), 1);
            for (const std::uint8_t v : colourTable[i])
                appendBE(out, v, 1);
        }
    }
    if (directInfo) {
        out += std::string("\x05\x06\x05\x00", 4);
        appendBE(out, 0, 1);
        appendBE(out, (transparent >> 11) << 3, 1);
        appendBE(out, ((transparent >> 5) & 0x3F) << 2, 1);
        appendBE(out, (transparent & 0x1F) << 3, 1);
    }
    const Bytes raw = rows(*this, rowBytes);
    Bytes data;
    switch (compression) {
    case 0:
        data = scanLine(raw, rowBytes);
        break;
    case 1:
    case 2:
        // Row by row: a run never crosses a row's end.
        for (std::size_t at = 0; at < raw.size(); at += static_cast<std::size_t>(rowBytes)) {
            const Bytes row = raw.substr(at, static_cast<std::size_t>(rowBytes));
            data += compression == 1 ? rle(row) : packBits(row, depth == 16 ? 2 : 1);
        }
        break;
    default:
        return out + raw;
    }
    const int field = version >= 3 ? 4 : 2;
    appendBE(out, static_cast<std::int64_t>(data.size() + field), field);
    return out + data;
}

} // namespace folidex::test
