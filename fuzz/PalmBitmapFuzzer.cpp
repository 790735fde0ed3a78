// The Palm bitmap decoder on any bytes: never a crash or a read outside the buffer; a picture it
// gives has the pixels its size says, within the bound; a refusal is a FormatError with its reason.
#include "core/Error.h"
#include "core/PalmBitmap.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const RgbaImage image = decodePalmBitmap(fuzz::bytesOf(data, size));
        check(image.width > 0 && image.height > 0);
        check(static_cast<std::uint64_t>(image.width) * image.height <= kPalmBitmapMaxPixels);
        check(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4);
    } catch (const FormatError& e) {
        check(*e.what() != '\0');
    }
    return 0;
}
