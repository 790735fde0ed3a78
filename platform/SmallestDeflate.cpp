#include "platform/SmallestDeflate.h"

#include "core/Error.h"

#include <cstdlib>
#include <deflate.h>

namespace folidex {

void deflateSmallest(std::string_view block, bool last, Bytes& out) {
    ZopfliOptions options;
    ZopfliInitOptions(&options);
    unsigned char bits = 0; // the bits used of the last byte written
    unsigned char* data = nullptr;
    std::size_t size = 0;
    ZopfliDeflate(&options, 2, last ? 1 : 0, reinterpret_cast<const unsigned char*>(block.data()), block.size(), &bits,
                  &data, &size);
    if (!data && size > 0)
        throw Error("a block of the text cannot be compressed");
    out.append(reinterpret_cast<const char*>(data), size);
    std::free(data);
    if (last)
        return;
    // The full flush's mark: an empty stored block, not the last (three zero bits), the rest of the
    // byte, and the lengths 0 and its complement.
    if (bits == 0 || bits > 5)
        out += '\0';
    out.append("\0\0\xFF\xFF", 4);
}

} // namespace folidex
