#pragma once
// Shared libraries loaded on the first call of one of their functions instead of at the start of
// every process.
//
// Linked as usual, a library and what it brings would be mapped and relocated at the start of every
// command, also of the many that never use it. A file of platform/posix/ lists the functions the
// engine calls (as declared in the library's own header) and FOLIDEX_ON_DEMAND_LIBRARY defines each of
// them: the first call loads the library and every call is forwarded to it. A program that links the
// library itself keeps the library's own definitions, and these are left out.
//
// Every function the engine uses needs its line in the list; until it has one, linking fails with an
// undefined reference to it.
#include "core/Error.h"

namespace folidex::posix {

// Loads soname once for the process (never closed: its functions stay in use until the process ends).
// Throws Error "<what>: <why>" when it cannot be loaded.
void* loadLibrary(const char* soname, const char* what);
// The function name in the library loaded from soname; throws Error "<what>: <soname> lacks <name>".
void* libraryFunction(void* library, const char* soname, const char* name, const char* what);

} // namespace folidex::posix

// The list is an X-macro: X(return type, name, parameters, arguments), one line per function.
#define FOLIDEX_ON_DEMAND_MEMBER(result, name, parameters, arguments) decltype(&::name) name = nullptr;
#define FOLIDEX_ON_DEMAND_RESOLVE(result, name, parameters, arguments)                                                 \
    functions.name =                                                                                                   \
        reinterpret_cast<decltype(functions.name)>(::folidex::posix::libraryFunction(library, soname, #name, what));
#define FOLIDEX_ON_DEMAND_FORWARD(result, name, parameters, arguments)                                                 \
    result name parameters {                                                                                           \
        return onDemandFunctions().name arguments;                                                                     \
    }

// Defines every function of LIST so that the first call loads SONAME; WHAT begins the error of a
// library that cannot be loaded ("Pictures cannot be read"). Loaded once, by whichever thread calls
// first; a failed load throws, and is tried again at the next call. One use per file.
#define FOLIDEX_ON_DEMAND_LIBRARY(LIST, SONAME, WHAT)                                                                  \
    namespace {                                                                                                        \
    struct OnDemandFunctions {                                                                                         \
        LIST(FOLIDEX_ON_DEMAND_MEMBER)                                                                                 \
    };                                                                                                                 \
    OnDemandFunctions loadOnDemandFunctions() {                                                                        \
        const char* soname = SONAME;                                                                                   \
        const char* what = WHAT;                                                                                       \
        void* library = ::folidex::posix::loadLibrary(soname, what);                                                   \
        OnDemandFunctions functions;                                                                                   \
        LIST(FOLIDEX_ON_DEMAND_RESOLVE)                                                                                \
        return functions;                                                                                              \
    }                                                                                                                  \
    const OnDemandFunctions& onDemandFunctions() {                                                                     \
        static const OnDemandFunctions functions = loadOnDemandFunctions();                                            \
        return functions;                                                                                              \
    }                                                                                                                  \
    }                                                                                                                  \
    extern "C" {                                                                                                       \
    LIST(FOLIDEX_ON_DEMAND_FORWARD)                                                                                    \
    }
