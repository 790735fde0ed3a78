#include "transfer/DatabaseWalk.h"

#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/Files.h"
#include "platform/InputFile.h"

#include <algorithm>

namespace folidex {

namespace {

bool startsLikeDatabase(const std::string& path) {
    try {
        const InputFile file(path);
        return plausibleDatabase(file.read(0, kPlausibleHeadSize), file.size());
    } catch (const Error&) {
        return false; // not to be read: not taken for a database by its name either
    }
}

} // namespace

std::vector<WalkedDatabase> databasesBelow(const std::string& directory, std::vector<std::string>* linksOut) {
    std::vector<WalkedDatabase> found;
    for (const TreeEntry& e : listTree(directory, LinksOut::LeaveOut, linksOut)) {
        if (e.isDirectory)
            continue;
        const std::string ext = lowerExtension(e.relativePath);
        if (ext != ".pdb" && ext != ".prc" && !startsLikeDatabase(e.path))
            continue;
        const std::size_t slash = e.relativePath.rfind('/');
        found.push_back({e.path, slash == std::string::npos ? std::string() : e.relativePath.substr(0, slash + 1)});
    }
    // A folder's own files first, then its subfolders', each in name order: the order a reader of the
    // report expects.
    std::sort(found.begin(), found.end(), [](const WalkedDatabase& a, const WalkedDatabase& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.path < b.path;
    });
    return found;
}

} // namespace folidex
