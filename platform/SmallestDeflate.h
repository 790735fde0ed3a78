#pragma once
// The smallest deflate data of a block that Zopfli finds (about 3.5 per cent smaller than zlib's best
// on prose, some 150 times slower), for the zTXT books of the best compression: a ZtxtDeflater.
// Zopfli is loaded by the first block.
#include "core/Bytes.h"

#include <string_view>

namespace folidex {

// Raw deflate data of block, ending in a full flush's mark as zlib writes it, or for the last block
// in the stream's final block. Throws Error when Zopfli cannot be loaded.
void deflateSmallest(std::string_view block, bool last, Bytes& out);

} // namespace folidex
