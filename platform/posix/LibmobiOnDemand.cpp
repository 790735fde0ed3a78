// libmobi, loaded on the first call of one of its functions instead of at the start of every process.
//
// Linked as usual, libmobi and what it brings (libxml2, ICU and its 30 MB of data) would be mapped and
// relocated at the start of every command, most of which never meet a MobiPocket book. The engine
// calls libmobi as declared in <mobi.h>; these definitions load the library on the first call and
// forward every call to it. Every libmobi function the engine uses needs its line below.
#include "core/Error.h"

#include <dlfcn.h>
#include <mobi.h>
#include <string>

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

namespace {

struct Libmobi {
#define FOLIDEX_LIBMOBI_MEMBER(result, name, parameters, arguments) decltype(&::name) name = nullptr;
    FOLIDEX_LIBMOBI_FUNCTIONS(FOLIDEX_LIBMOBI_MEMBER)
#undef FOLIDEX_LIBMOBI_MEMBER
};

Libmobi load() {
    // Never closed: the functions stay in use until the process ends.
    void* handle = ::dlopen(FOLIDEX_LIBMOBI_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw folidex::Error(std::string("MobiPocket books cannot be read: ") + (why ? why : FOLIDEX_LIBMOBI_SONAME));
    }
    Libmobi lib;
#define FOLIDEX_LIBMOBI_RESOLVE(result, name, parameters, arguments)                                                   \
    lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(handle, #name));                                           \
    if (!lib.name)                                                                                                     \
        throw folidex::Error("MobiPocket books cannot be read: " FOLIDEX_LIBMOBI_SONAME " lacks " #name);
    FOLIDEX_LIBMOBI_FUNCTIONS(FOLIDEX_LIBMOBI_RESOLVE)
#undef FOLIDEX_LIBMOBI_RESOLVE
    return lib;
}

// Loaded once, by whichever thread calls first; a failed load throws and is tried again next time.
const Libmobi& libmobi() {
    static const Libmobi lib = load();
    return lib;
}

} // namespace

extern "C" {

#define FOLIDEX_LIBMOBI_FORWARD(result, name, parameters, arguments)                                                   \
    result name parameters {                                                                                           \
        return libmobi().name arguments;                                                                               \
    }
FOLIDEX_LIBMOBI_FUNCTIONS(FOLIDEX_LIBMOBI_FORWARD)
#undef FOLIDEX_LIBMOBI_FORWARD

} // extern "C"
