// libpng, loaded by the first PNG picture read or written (OnDemandLibrary.h).
#include "platform/posix/OnDemandLibrary.h"

#include <png.h>

#ifndef FOLIDEX_PNG_SONAME
#define FOLIDEX_PNG_SONAME "libpng16.so"
#endif

#define FOLIDEX_PNG_FUNCTIONS(X)                                                                                       \
    X(int, png_image_begin_read_from_memory, (png_imagep image, png_const_voidp memory, size_t size),                  \
      (image, memory, size))                                                                                           \
    X(int, png_image_finish_read,                                                                                      \
      (png_imagep image, png_const_colorp background, void* buffer, png_int_32 stride, void* colormap),                \
      (image, background, buffer, stride, colormap))                                                                   \
    X(void, png_image_free, (png_imagep image), (image))                                                               \
    X(int, png_image_write_to_memory,                                                                                  \
      (png_imagep image, void* memory, png_alloc_size_t* PNG_RESTRICT bytes, int to8Bit, const void* buffer,           \
       png_int_32 stride, const void* colormap),                                                                       \
      (image, memory, bytes, to8Bit, buffer, stride, colormap))

FOLIDEX_ON_DEMAND_LIBRARY(FOLIDEX_PNG_FUNCTIONS, FOLIDEX_PNG_SONAME, "PNG pictures cannot be read or written")
