// A Wine registry file on any bytes: reading never fails, and a DWORD written into a key that has a
// section reads back after the text is parsed again, with the key's other values unchanged.
#include "fuzz/FuzzSupport.h"
#include "platform/WineRegistry.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::bytesOf(data, size));
    const WineRegistry reg(text);
    for (const char* key : {"A", "Software\\Palm Computing\\Pilot Desktop\\Core", "Software"}) {
        const auto before = reg.readString(key, "Path");
        const auto other = reg.readDword(key, "Other");
        const auto written = reg.withDword(key, "Install3", 0x12345678);
        if (!written)
            continue;
        const WineRegistry again(*written);
        check(again.readDword(key, "Install3") == 0x12345678u);
        check(again.readString(key, "Path") == before);
        check(again.readDword(key, "Other") == other);
    }
    return 0;
}
