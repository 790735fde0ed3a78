#include "transfer/DatabaseWalk.h"

#include "platform/Files.h"

#include <algorithm>

namespace folidex {

std::vector<WalkedDatabase> databasesBelow(const std::string& directory, std::vector<std::string>* linksOut) {
    std::vector<WalkedDatabase> found;
    for (const TreeEntry& e : listTree(directory, LinksOut::LeaveOut, linksOut)) {
        if (e.isDirectory)
            continue;
        const std::string ext = lowerExtension(e.relativePath);
        if (ext != ".pdb" && ext != ".prc")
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
