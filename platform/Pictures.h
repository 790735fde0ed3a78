#pragma once
// Pictures in the forms books carry them (PNG, JPEG, GIF) decoded into RgbaImage, scaled, and
// encoded as PNG, through the image libraries (libpng, libjpeg-turbo, giflib, pixman), which are
// loaded only by a process that meets a picture.
//
// Decoding is bounded: the picture's size is read from its header and a picture of more pixels than
// the limit is refused before any pixel is decoded, whatever its bytes say after that. Damaged bytes
// give FormatError, never a read outside the buffer. The errors' texts name no file: the caller
// knows which one it read.
#include "core/Bytes.h"
#include "core/RgbaImage.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace folidex {

enum class PictureKind { Unknown, Png, Jpeg, Gif };

// The kind by the bytes' signature, whatever a file's name or a media type says.
PictureKind pictureKindOf(std::string_view bytes);
// "image/png", "image/jpeg", "image/gif"; empty for Unknown.
std::string_view pictureMediaType(PictureKind kind);

// 32 million pixels: 128 MB decoded, more than any picture of a book needs.
constexpr std::uint64_t kPictureMaxPixels = std::uint64_t{1} << 25;

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

struct PictureLimits {
    std::uint64_t maxPixels = kPictureMaxPixels;
    // The picture is wanted at most this large (0: full size). A decoder that can give a smaller
    // picture for less work (a JPEG's reduced decoding, down to an eighth) does so, never smaller
    // than the picture fitted into this box; the result is still to be scaled.
    int fitWidth = 0;
    int fitHeight = 0;
};

// The width and height the header gives; nullopt when the bytes are no picture of a kind above or
// their header is damaged.
std::optional<PictureSize> readPictureSize(std::string_view bytes);

// The picture's pixels; a GIF's first frame on its screen, transparent where the frame leaves it
// uncovered. Throws FormatError: not a PNG, JPEG or GIF, damaged, or larger than limits.maxPixels.
// Throws Error when the library for its kind cannot be loaded.
RgbaImage decodePicture(std::string_view bytes, const PictureLimits& limits = {});

// The size of a width x height picture fitted into the box with its aspect kept: never larger than
// the picture itself, never smaller than one pixel a side.
PictureSize fittedSize(int width, int height, int boxWidth, int boxHeight);

// The picture at width x height (each at least 1): reductions average the area each new pixel
// covers, enlargements interpolate with a cubic filter; colours are weighted by their opacity, so
// transparent pixels lend no colour to their neighbours.
RgbaImage scalePicture(const RgbaImage& image, int width, int height);

// A PNG file of the picture, as grey, grey and alpha, colour or colour and alpha, whichever holds
// every pixel exactly.
Bytes encodePng(const RgbaImage& image);

} // namespace folidex
