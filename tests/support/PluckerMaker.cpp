#include "support/PluckerMaker.h"

#include "core/DocCodec.h"
#include "support/TestSupport.h"

#include <zlib.h>

namespace folidex::test {
namespace {

bool compressed(std::uint8_t type) {
    return type == 1 || type == 3 || type == 7 || type == 14;
}

std::string pack(const std::string& data, int compression) {
    if (compression == 1)
        return EncodeDocRecord(data);
    uLongf n = compressBound(data.size());
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
    out.resize(n);
    return out;
}

} // namespace

std::string fn(std::uint8_t code, std::initializer_list<int> arguments) {
    std::string f(1, '\0');
    f += static_cast<char>(code);
    for (const int a : arguments)
        f += static_cast<char>(a);
    return f;
}

std::string be16(int value) {
    Bytes b;
    appendBE(b, value, 2);
    return b;
}

Bytes PluckerRecipe::bytes() const {
    std::vector<std::string> out;
    Bytes index;
    appendBE(index, 1, 2);
    appendBE(index, compression, 2);
    appendBE(index, static_cast<std::int64_t>(reserved.size()), 2);
    for (const auto& [reservedName, uid] : reserved) {
        appendBE(index, reservedName, 2);
        appendBE(index, uid, 2);
    }
    out.push_back(index);
    for (const PluckerRecord& r : records) {
        const bool text = r.type == 0 || r.type == 1;
        std::string data, paragraphHeaders;
        for (const std::string& p : r.paragraphs) {
            data += p;
            appendBE(paragraphHeaders, static_cast<std::int64_t>(p.size()), 2);
            appendBE(paragraphHeaders, 0, 2);
        }
        if (!text)
            data = r.data;
        Bytes record;
        appendBE(record, r.uid, 2);
        appendBE(record, text ? static_cast<std::int64_t>(r.paragraphs.size()) : 0, 2);
        appendBE(record, static_cast<std::int64_t>(data.size()), 2);
        appendBE(record, r.type, 1);
        appendBE(record, r.flags, 1);
        record += paragraphHeaders;
        record += compressed(r.type) ? pack(data, compression) : data;
        out.push_back(record);
    }
    return makeDatabase(name, "DataPlkr", out);
}

} // namespace folidex::test
