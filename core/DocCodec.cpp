#include "core/DocCodec.h"

#include <cstdint>

#include "core/PalmDatabase.h"

namespace folidex {

namespace {
inline std::uint8_t at(std::string_view b, std::size_t i) { return static_cast<std::uint8_t>(b[i]); }
} // namespace

std::optional<DocMatch> FindDocMatch(std::string_view b, std::size_t p) {
    std::optional<DocMatch> result;
    const auto ip = static_cast<std::ptrdiff_t>(p);
    int len = 3;
    int dist = 3;
    while (dist <= 2044 && ip - dist > len) {
        int i = 0;
        while (i < len && b[p - i] == b[p - dist - i])
            ++i;
        if (i == len) {
            result = DocMatch{dist, len};
            if (len == 10)
                break;
            ++len;
            dist = len;
        } else {
            ++dist;
        }
    }
    return result;
}

void EncodeDocRecord(std::string_view b, Bytes& out) {
    // Built back to front in a scratch buffer, then appended in reading order.
    const std::size_t n = b.size();
    Bytes rev(2 * n + 2, '\0');
    std::size_t head = rev.size(); // rev[head..] is the output so far
    auto front = [&]() -> std::uint8_t { return static_cast<std::uint8_t>(rev[head]); };
    auto prepend = [&](std::uint8_t c) { rev[--head] = static_cast<char>(c); };
    std::ptrdiff_t p = static_cast<std::ptrdiff_t>(n) - 1;
    while (p >= 0) {
        const std::uint8_t c = at(b, p);
        int k = 0;
        while (k < 10 && p - k - 1 >= 0 && at(b, p - k - 1) == c)
            ++k;
        if (k >= 3) {
            const int v = 0x8000 + 1 * 8 + (k - 3);
            prepend(v & 0xFF);
            prepend(v >> 8);
            p -= k;
            continue;
        }
        if (auto m = FindDocMatch(b, static_cast<std::size_t>(p))) {
            const int v = 0x8000 + m->distance * 8 + (m->length - 3);
            prepend(v & 0xFF);
            prepend(v >> 8);
            p -= m->length;
            continue;
        }
        const bool empty = head == rev.size();
        if (c <= 0x08 || c >= 0x80) {
            if (!empty && front() < 8) {
                const std::uint8_t count = front();
                rev[head] = static_cast<char>(c);
                prepend(count + 1);
            } else {
                prepend(c);
                prepend(0x01);
            }
        } else if (c == 0x20 && !empty && front() >= 0x40 && front() <= 0x7F) {
            rev[head] = static_cast<char>(front() ^ 0x80);
        } else {
            prepend(c);
        }
        --p;
    }
    out.append(rev, head, rev.size() - head);
}

Bytes EncodeDocRecord(std::string_view record) {
    Bytes out;
    EncodeDocRecord(record, out);
    return out;
}

Bytes DecodeDocText(std::string_view file, DecodeYield* hook) {
    Bytes text;
    if (file.size() < 78)
        return text;
    const ByteReader r(file);
    const std::size_t count = r.u16(76);
    if (count <= 1)
        return text;
    const std::size_t size = file.size();
    auto entryOffset = [&](std::size_t i) -> std::size_t {
        const std::size_t at = kRecordListOffset + 8 * i;
        return r.has(at, 4) ? r.u32(at) : size;
    };
    for (std::size_t i = 1; i < count; ++i) {
        if (hook)
            hook->yield();
        std::size_t pos = entryOffset(i);
        std::size_t end = i + 1 < count ? entryOffset(i + 1) : size;
        if (end > size)
            end = size;
        while (pos < end) {
            const std::uint8_t c = at(file, pos++);
            if (c == 0 || (c >= 0x09 && c <= 0x7F)) {
                text.push_back(static_cast<char>(c));
            } else if (c <= 0x08) {
                const std::size_t avail = size - pos < c ? size - pos : c;
                text.append(file.data() + pos, avail);
                if (avail < c)
                    return text; // cut short by the end of the file: the last token
                pos += c;
            } else if (c >= 0xC0) {
                text.push_back(' ');
                text.push_back(static_cast<char>(c ^ 0x80));
            } else {
                if (pos >= size)
                    return text; // a pair without its second byte ends the text
                const std::uint32_t v = (static_cast<std::uint32_t>(c) << 8) | at(file, pos++);
                const std::size_t d = (v - 0x8000) >> 3;
                const std::size_t len = (v & 7) + 3;
                for (std::size_t j = 0; j < len; ++j) {
                    if (d == 0 || d > text.size())
                        text.push_back('\0');
                    else
                        text.push_back(text[text.size() - d]);
                }
            }
            if (hook)
                hook->yield();
        }
    }
    return text;
}

} // namespace folidex
