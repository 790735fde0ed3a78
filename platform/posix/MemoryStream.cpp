#include "platform/MemoryStream.h"

#include "core/Error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace folidex {

Stream openMemoryStream(std::string_view bytes) {
    // A stream opened for reading never writes to its buffer.
    static char empty = 0;
    void* data = bytes.empty() ? &empty : const_cast<char*>(bytes.data());
    std::FILE* f = ::fmemopen(data, bytes.empty() ? 1 : bytes.size(), "rb");
    if (!f)
        throw Error(std::string("a stream over memory cannot be opened: ") + std::strerror(errno));
    if (bytes.empty())
        std::fgetc(f); // at its end: no byte to read
    return Stream(f);
}

} // namespace folidex
