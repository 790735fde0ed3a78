#include "core/DocCompressor.h"

#include "core/Bytes.h"
#include "core/DocCodec.h"
#include "core/OrderedRecords.h"

namespace folidex {

void CompressDocRecords(std::string_view text, std::size_t n, unsigned threads, DocCompression compression,
                        const CompressedRecordSink& sink) {
    using Encoder = void (*)(std::string_view record, Bytes & out);
    const Encoder encode = compression == DocCompression::Smallest ? static_cast<Encoder>(EncodeDocRecordSmallest)
                                                                   : static_cast<Encoder>(EncodeDocRecord);
    encodeRecordsInOrder(
        n, threads,
        [&](std::size_t k, Bytes& out) { encode(text.substr(kDocRecordSize * (k - 1), kDocRecordSize), out); }, sink);
}

} // namespace folidex
