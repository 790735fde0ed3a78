#include "platform/MemoryStream.h"

#include "core/Error.h"

namespace folidex {

Stream openMemoryStream(std::string_view bytes) {
    // The C runtime has no stream over memory: a temporary file, removed when it is closed.
    Stream f(std::tmpfile());
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
        std::fseek(f.get(), 0, SEEK_SET) != 0)
        throw Error("a temporary stream cannot be written");
    return f;
}

} // namespace folidex
