#include "info/DatabaseKind.h"

#include "info/HeaderInfo.h"

#include <exception>

namespace folidex {

DatabaseKind databaseKindOfFile(const std::string& path) noexcept {
    try {
        const std::optional<HeaderFields> header = readHeader(path);
        if (!header)
            return DatabaseKind::NotDatabase;
        if (header->type == kDocType && header->creator == kDocCreator)
            return DatabaseKind::DocBook;
        if (header->type == kStorageType && header->creator == kStorageCreator)
            return DatabaseKind::StoredFile;
        return DatabaseKind::Other;
    } catch (const std::exception&) {
        return DatabaseKind::NotDatabase; // unreadable or too short: the header page says why
    }
}

} // namespace folidex
