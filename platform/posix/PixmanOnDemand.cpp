// pixman, loaded by the first picture scaled (OnDemandLibrary.h).
#include "platform/posix/OnDemandLibrary.h"

#include <pixman.h>

#ifndef FOLIDEX_PIXMAN_SONAME
#define FOLIDEX_PIXMAN_SONAME "libpixman-1.so"
#endif

#define FOLIDEX_PIXMAN_FUNCTIONS(X)                                                                                    \
    X(pixman_image_t*, pixman_image_create_bits,                                                                       \
      (pixman_format_code_t format, int width, int height, uint32_t* bits, int stride),                                \
      (format, width, height, bits, stride))                                                                           \
    X(pixman_bool_t, pixman_image_unref, (pixman_image_t * image), (image))                                            \
    X(void, pixman_transform_init_scale, (struct pixman_transform * t, pixman_fixed_t sx, pixman_fixed_t sy),          \
      (t, sx, sy))                                                                                                     \
    X(pixman_bool_t, pixman_image_set_transform, (pixman_image_t * image, const pixman_transform_t* t), (image, t))    \
    X(void, pixman_image_set_repeat, (pixman_image_t * image, pixman_repeat_t repeat), (image, repeat))                \
    X(pixman_bool_t, pixman_image_set_filter,                                                                          \
      (pixman_image_t * image, pixman_filter_t filter, const pixman_fixed_t* parameters, int count),                   \
      (image, filter, parameters, count))                                                                              \
    X(pixman_fixed_t*, pixman_filter_create_separable_convolution,                                                     \
      (int* count, pixman_fixed_t sx, pixman_fixed_t sy, pixman_kernel_t rx, pixman_kernel_t ry, pixman_kernel_t px,   \
       pixman_kernel_t py, int bitsX, int bitsY),                                                                      \
      (count, sx, sy, rx, ry, px, py, bitsX, bitsY))                                                                   \
    X(void, pixman_image_composite32,                                                                                  \
      (pixman_op_t op, pixman_image_t * src, pixman_image_t * mask, pixman_image_t * dest, int32_t sx, int32_t sy,     \
       int32_t mx, int32_t my, int32_t dx, int32_t dy, int32_t width, int32_t height),                                 \
      (op, src, mask, dest, sx, sy, mx, my, dx, dy, width, height))

FOLIDEX_ON_DEMAND_LIBRARY(FOLIDEX_PIXMAN_FUNCTIONS, FOLIDEX_PIXMAN_SONAME, "Pictures cannot be scaled")
