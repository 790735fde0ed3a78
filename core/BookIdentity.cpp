#include "core/BookIdentity.h"

#include "core/PalmDate.h"

#include <cstdio>

namespace folidex {
namespace {

// FNV-1a over the bytes, twice with different starts: enough to tell books apart, and stable.
struct Hash128 {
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

} // namespace

std::string contentIdentifier(std::initializer_list<std::string_view> parts) {
    Hash128 h;
    bool first = true;
    for (const std::string_view part : parts) {
        if (!first)
            h.add(std::string_view("\0", 1));
        first = false;
        h.add(part);
    }
    std::uint64_t hi = h.a;
    std::uint64_t lo = h.b;
    hi = (hi & ~0xF000ULL) | 0x8000ULL;             // version 8
    lo = (lo & ~(0xC0ULL << 56)) | (0x80ULL << 56); // variant 10
    char buf[64];
    std::snprintf(buf, sizeof buf, "urn:uuid:%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return buf;
}

std::string isoDateTime(std::int32_t stored) {
    const CalendarDate d = storedDateValue(stored);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
    return buf;
}

} // namespace folidex
