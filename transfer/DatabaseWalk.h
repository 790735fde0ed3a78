#pragma once
// The walk of a folder tree for the databases in it, as the retrieval of a whole collection takes it.
#include <string>
#include <vector>

namespace folidex {

struct WalkedDatabase {
    std::string path;   // the full path
    std::string folder; // the folder it lies in below the walked one: "" or "a/b/" (parts joined by "/")
};

// Every file below directory that is a Palm database by its first bytes (plausibleDatabase), whatever
// its name (".mobi", none), and every file named like one (".pdb", ".prc", any letter case) so that
// the walk can say what it is; in the order of their paths, parents' files before their subfolders'.
// A file that cannot be read is walked only when its name is one of those. The walk follows the rules of every folder
// walk (listTree): links to folders are not followed, links to files outside the directory are left
// out (added to linksOut when given). Throws Error naming the directory when it cannot be listed.
std::vector<WalkedDatabase> databasesBelow(const std::string& directory, std::vector<std::string>* linksOut = nullptr);

} // namespace folidex
