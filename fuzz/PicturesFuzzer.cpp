// Pictures decoded from any bytes, within a small pixel limit: a FormatError or a picture of the size
// the header gives, which scales and comes back from PNG unchanged.
#include "core/Error.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Pictures.h"

#include <cstdint>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    PictureLimits limits;
    limits.maxPixels = 1 << 16;
    RgbaImage image;
    try {
        image = decodePicture(bytes, limits);
    } catch (const FormatError&) {
        return 0;
    }
    check(image.width > 0 && image.height > 0 &&
          image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4);
    const PictureSize fitted = fittedSize(image.width, image.height, 40, 30);
    const RgbaImage small = scalePicture(image, fitted.width, fitted.height);
    check(small.width == fitted.width && small.height == fitted.height);
    check(decodePicture(encodePng(small)) == small);
    return 0;
}
