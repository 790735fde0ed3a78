#include "info/DatabaseKind.h"

#include "info/HeaderInfo.h"

#include <exception>

namespace folidex {

DatabaseKind databaseKind(const std::string& path) noexcept {
    try {
        const std::optional<PdbInfo> info = GetPDBInfo(path);
        if (!info)
            return DatabaseKind::Other;
        if (info->type == "TEXt" && info->creator == "REAd")
            return DatabaseKind::DocEbook;
        if (info->type == "File" && info->creator == "Zerk")
            return DatabaseKind::StoredFile;
    } catch (const std::exception&) {
        // Unreadable or too short: the header page says what is wrong with it.
    }
    return DatabaseKind::Other;
}

} // namespace folidex
