#include "platform/posix/OnDemandLibrary.h"

#include <dlfcn.h>
#include <string>

namespace folidex::posix {

void* loadLibrary(const char* soname, const char* what) {
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        throw Error(std::string(what) + ": " + (why ? why : soname));
    }
    return library;
}

void* libraryFunction(void* library, const char* soname, const char* name, const char* what) {
    void* function = ::dlsym(library, name);
    if (!function)
        throw Error(std::string(what) + ": " + soname + " lacks " + name);
    return function;
}

} // namespace folidex::posix
