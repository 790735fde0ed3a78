#pragma once
// The DOC codec written as plainly as possible, step by step in the order of its rules: the
// reference that the fast encoder and decoder in core/ must match byte for byte. Slow; used only by
// tests and by the fuzz targets.
#include "core/DocCodec.h"
#include "core/DocLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace folidex::oracle {

// The back-reference search in its literal order: lengths from 3 up, distances from the smallest
// allowed up, starting again at D = L after each success.
inline std::optional<DocMatch> findDocMatch(std::string_view b, std::size_t p) {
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

inline Bytes encodeDocRecord(std::string_view b) {
    auto at = [&](std::ptrdiff_t i) { return static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]); };
    // Built back to front in a scratch buffer: out[head..] is the output so far.
    const std::size_t n = b.size();
    Bytes rev(2 * n + 2, '\0');
    std::size_t head = rev.size();
    auto front = [&]() -> std::uint8_t { return static_cast<std::uint8_t>(rev[head]); };
    auto prepend = [&](std::uint8_t c) { rev[--head] = static_cast<char>(c); };
    std::ptrdiff_t p = static_cast<std::ptrdiff_t>(n) - 1;
    while (p >= 0) {
        const std::uint8_t c = at(p);
        // Step 1: a run of the same byte, copied from distance 1.
        int k = 0;
        while (k < 10 && p - k - 1 >= 0 && at(p - k - 1) == c)
            ++k;
        if (k >= 3) {
            const int v = 0x8000 + 1 * 8 + (k - 3);
            prepend(v & 0xFF);
            prepend(v >> 8);
            p -= k;
            continue;
        }
        // Step 2: a back-reference.
        if (auto m = findDocMatch(b, static_cast<std::size_t>(p))) {
            const int v = 0x8000 + m->distance * 8 + (m->length - 3);
            prepend(v & 0xFF);
            prepend(v >> 8);
            p -= m->length;
            continue;
        }
        // Step 3: a literal.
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
    return rev.substr(head);
}

// Token by token, every read checked, with the decoder's documented answers for damaged files
// (see DocCodec.h), including where it checks the size limit: at the start of each record and of
// each further kDecodeYieldBytes of a record. yields, when given, gets the number of nominal hook
// calls: one per record started and one per token.
inline Bytes decodeDocText(std::string_view file, std::size_t* yields = nullptr) {
    std::size_t ignored = 0;
    std::size_t& calls = yields ? *yields : ignored;
    calls = 0;
    const std::size_t size = file.size();
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(file[i]); };
    if (size < 78)
        return {};
    const std::size_t count = byte(76) * 256u + byte(77);
    auto entry = [&](std::size_t i) -> std::size_t {
        const std::size_t at = 78 + 8 * i;
        if (at + 4 > size)
            return size;
        const std::size_t offset = (std::size_t{byte(at)} << 24) | (std::size_t{byte(at + 1)} << 16) |
                                   (std::size_t{byte(at + 2)} << 8) | byte(at + 3);
        return offset < size ? offset : size;
    };
    const std::size_t limit = 16 * size + 64 * 1024;
    // The text records: as many as the DocHeader counts when it can be right, else all after record 0.
    std::size_t textRecords = count > 0 ? count - 1 : 0;
    if (count > 1 && entry(0) + 10 <= size) {
        const std::size_t counted = byte(entry(0) + 8) * 256u + byte(entry(0) + 9);
        if (counted >= 1 && counted <= count - 1)
            textRecords = counted;
    }
    Bytes text;
    for (std::size_t i = 1; i <= textRecords; ++i) {
        ++calls;
        std::size_t pos = entry(i);
        const std::size_t end = i + 1 < count ? entry(i + 1) : size;
        std::size_t stretchEnd = pos;
        while (pos < end) {
            if (pos >= stretchEnd) {
                if (text.size() >= limit)
                    return text;
                stretchEnd = pos + kDecodeYieldBytes < end ? pos + kDecodeYieldBytes : end;
            }
            const std::uint8_t c = byte(pos++);
            ++calls;
            if (c == 0 || (c >= 0x09 && c <= 0x7F)) {
                text.push_back(static_cast<char>(c));
            } else if (c <= 0x08) {
                for (std::uint8_t k = 0; k < c; ++k) {
                    if (pos >= size)
                        return text;
                    text.push_back(file[pos++]);
                }
            } else if (c >= 0xC0) {
                text.push_back(' ');
                text.push_back(static_cast<char>(c ^ 0x80));
            } else {
                if (pos >= size)
                    return text;
                const std::size_t v = c * 256u + byte(pos++);
                const std::size_t d = (v - 0x8000) >> 3;
                const std::size_t n = (v & 7) + 3;
                for (std::size_t j = 0; j < n; ++j)
                    text.push_back(d == 0 || d > text.size() ? '\0' : text[text.size() - d]);
            }
        }
    }
    return text;
}

} // namespace folidex::oracle
