// Zopfli, loaded by the first block it deflates (OnDemandLibrary.h).
#include "platform/posix/OnDemandLibrary.h"

#include <deflate.h>

#ifndef FOLIDEX_ZOPFLI_SONAME
#define FOLIDEX_ZOPFLI_SONAME "libzopfli.so.1"
#endif

#define FOLIDEX_ZOPFLI_FUNCTIONS(X)                                                                                    \
    X(void, ZopfliInitOptions, (ZopfliOptions * options), (options))                                                   \
    X(void, ZopfliDeflate,                                                                                             \
      (const ZopfliOptions* options, int type, int final, const unsigned char* in, size_t size, unsigned char* bits,   \
       unsigned char** out, size_t* outSize),                                                                          \
      (options, type, final, in, size, bits, out, outSize))

FOLIDEX_ON_DEMAND_LIBRARY(FOLIDEX_ZOPFLI_FUNCTIONS, FOLIDEX_ZOPFLI_SONAME, "zTXT books cannot be deflated by Zopfli")
