#pragma once
// The process's environment, read through one seam so engine code never calls getenv itself.
#include <optional>
#include <string>

namespace folidex {

// The variable's value; nullopt when it is not set (an empty value is returned as "").
std::optional<std::string> environmentVariable(const char* name);

} // namespace folidex
