// giflib, loaded by the first GIF picture read (OnDemandLibrary.h).
#include "platform/posix/OnDemandLibrary.h"

#include <gif_lib.h>

#ifndef FOLIDEX_GIF_SONAME
#define FOLIDEX_GIF_SONAME "libgif.so"
#endif

#define FOLIDEX_GIF_FUNCTIONS(X)                                                                                       \
    X(GifFileType*, DGifOpen, (void* user, InputFunc read, int* error), (user, read, error))                           \
    X(int, DGifCloseFile, (GifFileType * gif, int* error), (gif, error))                                               \
    X(const char*, GifErrorString, (int error), (error))                                                               \
    X(int, DGifGetRecordType, (GifFileType * gif, GifRecordType * type), (gif, type))                                  \
    X(int, DGifGetImageDesc, (GifFileType * gif), (gif))                                                               \
    X(int, DGifGetLine, (GifFileType * gif, GifPixelType * line, int length), (gif, line, length))                     \
    X(int, DGifGetExtension, (GifFileType * gif, int* code, GifByteType** block), (gif, code, block))                  \
    X(int, DGifGetExtensionNext, (GifFileType * gif, GifByteType * *block), (gif, block))                              \
    X(int, DGifExtensionToGCB, (const size_t length, const GifByteType* block, GraphicsControlBlock* control),         \
      (length, block, control))

FOLIDEX_ON_DEMAND_LIBRARY(FOLIDEX_GIF_FUNCTIONS, FOLIDEX_GIF_SONAME, "GIF pictures cannot be read")
