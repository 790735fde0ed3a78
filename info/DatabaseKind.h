#pragma once
// What kind of Palm database a file is, told by the type and creator in its header: a database the
// desktop opens with the program goes to the task that handles that kind.
#include <string>

namespace folidex {

enum class DatabaseKind {
    DocEbook,   // type "TEXt", creator "REAd"
    StoredFile, // type "File", creator "Zerk": a file kept by the storage task
    Other,      // any other database, and anything that is no readable database at all
};

// Reads only the header; never throws.
DatabaseKind databaseKind(const std::string& path) noexcept;

} // namespace folidex
