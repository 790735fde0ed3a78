#pragma once
// What kind of Palm database a file is, told by the type and creator in its header: a database the
// desktop opens with the program goes to the task that handles that kind.
#include "core/PalmDatabase.h"

#include <string>

namespace folidex {

// Reads only the header; NotDatabase for a file that cannot be read or is too short. Never throws.
DatabaseKind databaseKindOfFile(const std::string& path) noexcept;

} // namespace folidex
