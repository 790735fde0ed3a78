#pragma once
// Bytes in memory as a read-only stdio stream, for C libraries that read only from a FILE* (libmobi).
#include <cstdio>
#include <memory>
#include <string_view>

namespace folidex {

struct StreamCloser {
    void operator()(std::FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

// A stream that reads bytes (which must outlive it) from their start. Throws Error when the system
// gives none.
Stream openMemoryStream(std::string_view bytes);

} // namespace folidex
