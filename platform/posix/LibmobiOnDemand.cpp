// libmobi, loaded on the first call of one of its functions (OnDemandLibrary.h): linked as usual, it
// and what it brings (libxml2, ICU and its 30 MB of data) would be mapped and relocated at the start
// of every command, most of which never meet a MobiPocket book.
#include "platform/posix/OnDemandLibrary.h"

#include <mobi.h>

#ifndef FOLIDEX_LIBMOBI_SONAME
#define FOLIDEX_LIBMOBI_SONAME "libmobi.so.0"
#endif

// X(return type, name, parameters, arguments)
#define FOLIDEX_LIBMOBI_FUNCTIONS(X)                                                                                   \
    X(MOBIData*, mobi_init, (void), ())                                                                                \
    X(void, mobi_free, (MOBIData * m), (m))                                                                            \
    X(MOBI_RET, mobi_load_file, (MOBIData * m, FILE * file), (m, file))                                                \
    X(bool, mobi_is_encrypted, (const MOBIData* m), (m))                                                               \
    X(MOBIRawml*, mobi_init_rawml, (const MOBIData* m), (m))                                                           \
    X(void, mobi_free_rawml, (MOBIRawml * rawml), (rawml))                                                             \
    X(MOBI_RET, mobi_parse_rawml, (MOBIRawml * rawml, const MOBIData* m), (rawml, m))                                  \
    X(char*, mobi_meta_get_title, (const MOBIData* m), (m))                                                            \
    X(char*, mobi_meta_get_author, (const MOBIData* m), (m))                                                           \
    X(char*, mobi_meta_get_language, (const MOBIData* m), (m))                                                         \
    X(MOBIFileMeta, mobi_get_filemeta_by_type, (const MOBIFiletype type), (type))

FOLIDEX_ON_DEMAND_LIBRARY(FOLIDEX_LIBMOBI_FUNCTIONS, FOLIDEX_LIBMOBI_SONAME, "MobiPocket books cannot be read")
