// libjpeg-turbo's TurboJPEG, loaded by the first JPEG picture read (OnDemandLibrary.h).
#include "platform/posix/OnDemandLibrary.h"

#include <turbojpeg.h>

#ifndef FOLIDEX_TURBOJPEG_SONAME
#define FOLIDEX_TURBOJPEG_SONAME "libturbojpeg.so"
#endif

#define FOLIDEX_TURBOJPEG_FUNCTIONS(X)                                                                                 \
    X(tjhandle, tjInitDecompress, (void), ())                                                                          \
    X(int, tjDestroy, (tjhandle handle), (handle))                                                                     \
    X(char*, tjGetErrorStr2, (tjhandle handle), (handle))                                                              \
    X(int, tjGetErrorCode, (tjhandle handle), (handle))                                                                \
    X(tjscalingfactor*, tjGetScalingFactors, (int* count), (count))                                                    \
    X(int, tjDecompressHeader3,                                                                                        \
      (tjhandle handle, const unsigned char* data, unsigned long size, int* width, int* height, int* subsampling,      \
       int* colourSpace),                                                                                              \
      (handle, data, size, width, height, subsampling, colourSpace))                                                   \
    X(int, tjDecompress2,                                                                                              \
      (tjhandle handle, const unsigned char* data, unsigned long size, unsigned char* out, int width, int pitch,       \
       int height, int format, int flags),                                                                             \
      (handle, data, size, out, width, pitch, height, format, flags))

FOLIDEX_ON_DEMAND_LIBRARY(FOLIDEX_TURBOJPEG_FUNCTIONS, FOLIDEX_TURBOJPEG_SONAME, "JPEG pictures cannot be read")
