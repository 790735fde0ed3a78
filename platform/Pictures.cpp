#include "platform/Pictures.h"

#include "core/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <pixman.h>
#include <png.h>
#include <string>
#include <turbojpeg.h>
#include <vector>

namespace folidex {

namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

std::uint64_t pixelCount(std::uint64_t width, std::uint64_t height) {
    return width * height;
}

// Refuses a size before anything of that size is made.
void checkSize(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels) {
    if (width == 0 || height == 0)
        throw FormatError("its picture has no pixels");
    if (width > 0x7FFF'FFFF || height > 0x7FFF'FFFF || pixelCount(width, height) > maxPixels)
        throw FormatError("its picture of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is larger than the " + std::to_string(maxPixels / 1'000'000) +
                          " million pixels taken");
}

RgbaImage blankImage(int width, int height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return image;
}

// PNG -----------------------------------------------------------------------------------------------

struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    std::string message() const { return image.message[0] ? image.message : "damaged"; }
};

bool beginPng(PngImage& png, std::string_view bytes) {
    return png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()) != 0;
}

RgbaImage decodePng(std::string_view bytes, const PictureLimits& limits) {
    PngImage png;
    if (!beginPng(png, bytes))
        throw FormatError("its PNG picture cannot be read: " + png.message());
    checkSize(png.image.width, png.image.height, limits.maxPixels);
    png.image.format = PNG_FORMAT_RGBA;
    RgbaImage image = blankImage(static_cast<int>(png.image.width), static_cast<int>(png.image.height));
    if (!png_image_finish_read(&png.image, nullptr, image.pixels.data(), 0, nullptr))
        throw FormatError("its PNG picture is damaged: " + png.message());
    return image;
}

// JPEG ----------------------------------------------------------------------------------------------

struct TurboJpeg {
    tjhandle handle = tjInitDecompress();
    ~TurboJpeg() {
        if (handle)
            tjDestroy(handle);
    }
    TurboJpeg() = default;
    TurboJpeg(const TurboJpeg&) = delete;
    TurboJpeg& operator=(const TurboJpeg&) = delete;
    std::string message() const { return tjGetErrorStr2(handle); }
};

struct JpegHeader {
    int width = 0;
    int height = 0;
    int colourSpace = TJCS_RGB;
};

std::optional<JpegHeader> jpegHeader(TurboJpeg& jpeg, std::string_view bytes) {
    JpegHeader h;
    int subsampling = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!jpeg.handle ||
        tjDecompressHeader3(jpeg.handle, data, bytes.size(), &h.width, &h.height, &subsampling, &h.colourSpace) != 0)
        return std::nullopt;
    return h;
}

// The smallest of the decoder's reductions that still covers the fitted size; the full size when
// none is asked.
PictureSize jpegDecodedSize(const JpegHeader& h, const PictureLimits& limits) {
    PictureSize best{h.width, h.height};
    if (limits.fitWidth <= 0 || limits.fitHeight <= 0)
        return best;
    const PictureSize wanted = fittedSize(h.width, h.height, limits.fitWidth, limits.fitHeight);
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        const PictureSize scaled{TJSCALED(h.width, f), TJSCALED(h.height, f)};
        if (scaled.width >= wanted.width && scaled.height >= wanted.height &&
            pixelCount(scaled.width, scaled.height) < pixelCount(best.width, best.height))
            best = scaled;
    }
    return best;
}

RgbaImage decodeJpeg(std::string_view bytes, const PictureLimits& limits) {
    TurboJpeg jpeg;
    if (!jpeg.handle)
        throw Error("JPEG pictures cannot be read: the decoder cannot start");
    const std::optional<JpegHeader> header = jpegHeader(jpeg, bytes);
    if (!header)
        throw FormatError("its JPEG picture cannot be read: " + jpeg.message());
    const PictureSize size = jpegDecodedSize(*header, limits);
    checkSize(size.width, size.height, limits.maxPixels);
    RgbaImage image = blankImage(size.width, size.height);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The decoder turns no CMYK into RGB: those come as their inks, taken the way Adobe's programs
    // write them (inverted).
    const bool inks = header->colourSpace == TJCS_CMYK || header->colourSpace == TJCS_YCCK;
    if (tjDecompress2(jpeg.handle, data, bytes.size(), image.pixels.data(), size.width, 0, size.height,
                      inks ? TJPF_CMYK : TJPF_RGBA, 0) != 0 &&
        tjGetErrorCode(jpeg.handle) != TJERR_WARNING) // a warning (data cut short) still gives the picture
        throw FormatError("its JPEG picture is damaged: " + jpeg.message());
    if (inks) {
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            const unsigned k = image.pixels[i + 3];
            for (std::size_t c = 0; c < 3; ++c)
                image.pixels[i + c] = static_cast<std::uint8_t>((image.pixels[i + c] * k + 127) / 255);
            image.pixels[i + 3] = 255;
        }
    }
    return image;
}

// GIF -----------------------------------------------------------------------------------------------

struct GifInput {
    std::string_view bytes;
    std::size_t position = 0;
};

int readGifBytes(GifFileType* gif, GifByteType* out, int n) {
    auto* in = static_cast<GifInput*>(gif->UserData);
    const std::size_t take =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), in->bytes.size() - in->position);
    std::memcpy(out, in->bytes.data() + in->position, take);
    in->position += take;
    return static_cast<int>(take);
}

struct GifFile {
    GifInput input;
    GifFileType* gif = nullptr;
    explicit GifFile(std::string_view bytes) : input{bytes} {
        int error = 0;
        gif = DGifOpen(&input, readGifBytes, &error);
    }
    ~GifFile() {
        int error = 0;
        if (gif)
            DGifCloseFile(gif, &error);
    }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    std::string message() const {
        const char* text = gif ? GifErrorString(gif->Error) : nullptr;
        return text ? text : "damaged";
    }
};

RgbaImage decodeGif(std::string_view bytes, const PictureLimits& limits) {
    GifFile file(bytes);
    GifFileType* gif = file.gif;
    if (!gif)
        throw FormatError("its GIF picture cannot be read");
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            throw FormatError("its GIF picture is damaged: " + file.message());
        if (type == TERMINATE_RECORD_TYPE)
            throw FormatError("its GIF picture holds no image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                throw FormatError("its GIF picture is damaged: " + file.message());
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
            }
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    throw FormatError("its GIF picture is damaged: " + file.message());
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            throw FormatError("its GIF picture is damaged: " + file.message());
        const GifImageDesc& frame = gif->Image;
        // A screen of no size is the frame's own.
        const std::uint64_t screenWidth = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
        const std::uint64_t screenHeight = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
        checkSize(screenWidth, screenHeight, limits.maxPixels);
        checkSize(frame.Width, frame.Height, limits.maxPixels);
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colours)
            throw FormatError("its GIF picture has no colours");
        RgbaImage image = blankImage(static_cast<int>(screenWidth), static_cast<int>(screenHeight));
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2,
        // every 2nd from 1.
        static constexpr int passStart[] = {0, 4, 2, 1};
        static constexpr int passStep[] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int step = frame.Interlace ? passStep[pass] : 1;
            for (int row = frame.Interlace ? passStart[pass] : 0; row < frame.Height; row += step) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                    throw FormatError("its GIF picture is damaged: " + file.message());
                const std::int64_t y = std::int64_t{frame.Top} + row;
                if (y < 0 || y >= image.height)
                    continue;
                for (int x = 0; x < frame.Width; ++x) {
                    const std::int64_t px = std::int64_t{frame.Left} + x;
                    const int index = line[static_cast<std::size_t>(x)];
                    if (px < 0 || px >= image.width || index == transparent)
                        continue;
                    std::uint8_t* out = &image.pixels[image.at(static_cast<int>(px), static_cast<int>(y))];
                    if (index < colours->ColorCount) {
                        const GifColorType c = colours->Colors[index];
                        out[0] = c.Red;
                        out[1] = c.Green;
                        out[2] = c.Blue;
                    }
                    out[3] = 255;
                }
            }
        }
        return image;
    }
}

// Scaling -------------------------------------------------------------------------------------------

struct PixmanImage {
    pixman_image_t* image;
    explicit PixmanImage(pixman_image_t* i) : image(i) {}
    ~PixmanImage() {
        if (image)
            pixman_image_unref(image);
    }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
};

// Pixman's pixels: one 32-bit word each, alpha in the top byte, colours multiplied by it.
std::vector<std::uint32_t> premultiplied(const RgbaImage& image) {
    std::vector<std::uint32_t> words(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint8_t* p = &image.pixels[i * 4];
        const unsigned a = p[3];
        const auto mul = [a](unsigned c) { return (c * a + 127) / 255; };
        words[i] = a << 24 | mul(p[0]) << 16 | mul(p[1]) << 8 | mul(p[2]);
    }
    return words;
}

RgbaImage unpremultiplied(const std::vector<std::uint32_t>& words, int width, int height) {
    RgbaImage image = blankImage(width, height);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint32_t w = words[i];
        const unsigned a = w >> 24;
        std::uint8_t* p = &image.pixels[i * 4];
        p[3] = static_cast<std::uint8_t>(a);
        if (a == 0)
            continue;
        const auto div = [a](unsigned c) { return static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a)); };
        p[0] = div(w >> 16 & 0xFF);
        p[1] = div(w >> 8 & 0xFF);
        p[2] = div(w & 0xFF);
    }
    return image;
}

} // namespace

PictureKind pictureKindOf(std::string_view bytes) {
    if (bytes.starts_with(kPngSignature))
        return PictureKind::Png;
    if (bytes.starts_with("\xFF\xD8\xFF"))
        return PictureKind::Jpeg;
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
        return PictureKind::Gif;
    return PictureKind::Unknown;
}

std::string_view pictureMediaType(PictureKind kind) {
    switch (kind) {
    case PictureKind::Png:
        return "image/png";
    case PictureKind::Jpeg:
        return "image/jpeg";
    case PictureKind::Gif:
        return "image/gif";
    case PictureKind::Unknown:
        break;
    }
    return {};
}

std::optional<PictureSize> readPictureSize(std::string_view bytes) {
    switch (pictureKindOf(bytes)) {
    case PictureKind::Png: {
        PngImage png;
        if (!beginPng(png, bytes))
            return std::nullopt;
        return PictureSize{static_cast<int>(png.image.width), static_cast<int>(png.image.height)};
    }
    case PictureKind::Jpeg: {
        TurboJpeg jpeg;
        const std::optional<JpegHeader> h = jpegHeader(jpeg, bytes);
        if (!h)
            return std::nullopt;
        return PictureSize{h->width, h->height};
    }
    case PictureKind::Gif: {
        // The logical screen: the six bytes of the signature, then width and height, little-endian.
        if (bytes.size() < 10)
            return std::nullopt;
        const auto u16 = [&](std::size_t at) {
            return static_cast<int>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                << 8);
        };
        return PictureSize{u16(6), u16(8)};
    }
    case PictureKind::Unknown:
        break;
    }
    return std::nullopt;
}

RgbaImage decodePicture(std::string_view bytes, const PictureLimits& limits) {
    switch (pictureKindOf(bytes)) {
    case PictureKind::Png:
        return decodePng(bytes, limits);
    case PictureKind::Jpeg:
        return decodeJpeg(bytes, limits);
    case PictureKind::Gif:
        return decodeGif(bytes, limits);
    case PictureKind::Unknown:
        break;
    }
    throw FormatError("its picture is not a PNG, JPEG or GIF picture");
}

PictureSize fittedSize(int width, int height, int boxWidth, int boxHeight) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    boxWidth = std::max(boxWidth, 1);
    boxHeight = std::max(boxHeight, 1);
    if (width <= boxWidth && height <= boxHeight)
        return {width, height};
    // The side that meets the box first sets the scale; the other is rounded to the nearest pixel.
    if (std::int64_t{width} * boxHeight >= std::int64_t{height} * boxWidth) {
        const auto h = static_cast<int>((std::int64_t{height} * boxWidth * 2 + width) / (std::int64_t{width} * 2));
        return {boxWidth, std::clamp(h, 1, boxHeight)};
    }
    const auto w = static_cast<int>((std::int64_t{width} * boxHeight * 2 + height) / (std::int64_t{height} * 2));
    return {std::clamp(w, 1, boxWidth), boxHeight};
}

RgbaImage scalePicture(const RgbaImage& image, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (image.width <= 0 || image.height <= 0)
        return blankImage(width, height);
    if (width == image.width && height == image.height)
        return image;
    std::vector<std::uint32_t> source = premultiplied(image);
    std::vector<std::uint32_t> target(static_cast<std::size_t>(width) * height);
    PixmanImage from(
        pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width, image.height, source.data(), image.width * 4));
    PixmanImage to(pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, target.data(), width * 4));
    if (!from.image || !to.image)
        throw Error("a picture cannot be scaled: out of memory");
    const double sx = static_cast<double>(image.width) / width;
    const double sy = static_cast<double>(image.height) / height;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    pixman_image_set_transform(from.image, &transform);
    // Each axis on its own: a reduction takes the source's pixels as squares and averages those under
    // each new pixel; an enlargement samples a cubic curve through them.
    const auto reconstruct = [](double s) { return s > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_CUBIC; };
    const auto sample = [](double s) { return s > 1 ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE; };
    int count = 0;
    pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(std::max(sx, 1.0)), pixman_double_to_fixed(std::max(sy, 1.0)), reconstruct(sx),
        reconstruct(sy), sample(sx), sample(sy), 4, 4);
    if (!parameters)
        throw Error("a picture cannot be scaled: out of memory");
    const std::unique_ptr<pixman_fixed_t, decltype(&std::free)> owned(parameters, &std::free);
    pixman_image_set_filter(from.image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
    pixman_image_set_repeat(from.image, PIXMAN_REPEAT_PAD); // the edges' pixels go on past them
    pixman_image_composite32(PIXMAN_OP_SRC, from.image, nullptr, to.image, 0, 0, 0, 0, 0, 0, width, height);
    return unpremultiplied(target, width, height);
}

Bytes encodePng(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        throw Error("a picture of no pixels cannot be written as PNG");
    bool grey = true;
    bool opaque = true;
    for (std::size_t i = 0; i < image.pixels.size() && (grey || opaque); i += 4) {
        const std::uint8_t* p = &image.pixels[i];
        grey = grey && p[0] == p[1] && p[1] == p[2];
        opaque = opaque && p[3] == 255;
    }
    PngImage png;
    png.image.width = static_cast<png_uint_32>(image.width);
    png.image.height = static_cast<png_uint_32>(image.height);
    png.image.format = grey ? (opaque ? PNG_FORMAT_GRAY : PNG_FORMAT_GA) : (opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA);
    const std::size_t channels = PNG_IMAGE_SAMPLE_CHANNELS(png.image.format);
    std::vector<std::uint8_t> packed;
    const std::uint8_t* rows = image.pixels.data();
    if (channels != 4) {
        packed.resize(static_cast<std::size_t>(image.width) * image.height * channels);
        for (std::size_t i = 0, o = 0; i < image.pixels.size(); i += 4) {
            const std::uint8_t* p = &image.pixels[i];
            if (grey) {
                packed[o++] = p[0];
            } else {
                packed[o++] = p[0];
                packed[o++] = p[1];
                packed[o++] = p[2];
            }
            if (!opaque)
                packed[o++] = p[3];
        }
        rows = packed.data();
    }
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png.image);
    Bytes out(size, '\0');
    if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, rows, 0, nullptr))
        throw Error("a picture cannot be written as PNG: " + png.message());
    out.resize(size);
    return out;
}

} // namespace folidex
