#pragma once
// Helpers shared by the Windows files, not part of the platform interface.
#include "core/Error.h"

#include <cstdint>
#include <string>
#include <windows.h>

namespace folidex::win {

inline std::string lastError() {
    return "system error " + std::to_string(::GetLastError());
}

// Throws Error: what "path": reason.
[[noreturn]] inline void fail(const char* what, const std::string& path, const std::string& reason) {
    throw Error(std::string(what) + " \"" + path + "\": " + reason);
}

inline HANDLE handleOf(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

} // namespace folidex::win
