// The parts of the file seams that are the same on every system, built on the per-system ones.
#include "platform/Files.h"

#include "core/Error.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"

#include <algorithm>

namespace folidex {

Bytes readFile(const std::string& path) {
    return InputFile(path).readAll();
}

unsigned outputModeFor(const std::vector<std::string>& sources) {
    unsigned others = 0044;
    for (const std::string& source : sources) {
        try {
            others &= fileMode(source);
        } catch (const Error&) {
            // gone: it gives nothing to the output
        }
    }
    return 0600 | others;
}

void writeFileAtomic(const std::string& path, std::string_view data) {
    writeOutput(path, data);
}

void writeFileAtomic(const std::string& path, std::initializer_list<std::string_view> parts) {
    OutputFile out(path);
    for (const std::string_view part : parts)
        out.write(part);
    out.commit();
}

void copyFileAtomic(const std::string& source, const std::string& target) {
    copyFileAtomic(source, target, [](std::uint64_t) { return Bytes(); });
}

void copyFileAtomic(const std::string& source, const std::string& target,
                    const std::function<Bytes(std::uint64_t size)>& head) {
    const InputFile in(source);
    OutputFile out(target);
    out.write(head(in.size()));
    out.copyFrom(in, 0, in.size());
    out.commit();
}

std::string describeFileKind(FileKind kind) {
    switch (kind) {
    case FileKind::Missing:
        return "missing";
    case FileKind::Regular:
        return "a regular file";
    case FileKind::Directory:
        return "a directory";
    case FileKind::Fifo:
        return "a named pipe (FIFO)";
    case FileKind::Socket:
        return "a socket";
    case FileKind::Device:
        return "a device";
    case FileKind::Other:
        break;
    }
    return "a special file";
}

bool isRegularFile(const std::string& path) {
    return fileKind(path) == FileKind::Regular;
}

namespace {

// A walk's folder, by its real path, and what it does with links that lead out of it.
struct Walk {
    std::string root; // the real path, ending in the separator
    LinksOut links;
    std::vector<std::string>* leftOut;

    // True when the entry at path, a link to a file, may be taken.
    bool takes(const std::string& path) const {
        if (links == LinksOut::Follow)
            return true;
        try {
            if (realPath(path).rfind(root, 0) == 0)
                return true;
        } catch (const Error&) {
            // gone since it was listed: it is not taken
        }
        if (leftOut)
            leftOut->push_back(path);
        return false;
    }
};

Walk walkOf(const std::string& directory, LinksOut links, std::vector<std::string>* leftOut) {
    return {withTrailingSeparator(realPath(directory)), links, leftOut};
}

void addTree(std::vector<TreeEntry>& tree, const Walk& walk, const std::string& directory,
             const std::string& relative) {
    std::vector<DirectoryEntry> entries = listDirectory(directory);
    // In name order, so that the same tree always gives the same list.
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    const std::string base = withTrailingSeparator(directory);
    for (const DirectoryEntry& e : entries) {
        const std::string path = base + e.name;
        const std::string below = relative.empty() ? e.name : relative + "/" + e.name;
        if (e.kind == FileKind::Directory && !e.link) {
            tree.push_back({path, below, true});
            addTree(tree, walk, path, below);
        } else if (e.kind == FileKind::Regular && (!e.link || walk.takes(path))) {
            tree.push_back({path, below, false});
        }
    }
}

} // namespace

std::vector<std::string> listFiles(const std::string& directory, LinksOut links, std::vector<std::string>* leftOut) {
    const std::vector<DirectoryEntry> entries = listDirectory(directory);
    const Walk walk = walkOf(directory, links, leftOut);
    std::vector<std::string> files;
    const std::string base = withTrailingSeparator(directory);
    for (const DirectoryEntry& e : entries)
        if (e.kind == FileKind::Regular && (!e.link || walk.takes(base + e.name)))
            files.push_back(base + e.name);
    return files;
}

std::vector<TreeEntry> listTree(const std::string& directory, LinksOut links, std::vector<std::string>* leftOut) {
    std::vector<TreeEntry> tree;
    listDirectory(directory); // a folder that cannot be listed is named before anything else is tried
    addTree(tree, walkOf(directory, links, leftOut), directory, {});
    return tree;
}

} // namespace folidex
