/*
 * Copies a variable's value out of getenv's storage, telling unset from empty.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace folidex {

std::optional<std::string> environmentVariable(const char* name) {
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

} // namespace folidex
