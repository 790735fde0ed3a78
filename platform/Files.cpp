// The parts of the file seams that are the same on every system, built on the per-system ones.
#include "platform/Files.h"

#include "platform/InputFile.h"
#include "platform/OutputFile.h"

#include <algorithm>

namespace folidex {

Bytes readFile(const std::string& path) {
    return InputFile(path).readAll();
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

std::vector<std::string> listFiles(const std::string& directory) {
    std::vector<std::string> files;
    const std::string base = withTrailingSeparator(directory);
    for (DirectoryEntry& e : listDirectory(directory))
        if (e.kind == FileKind::Regular)
            files.push_back(base + e.name);
    return files;
}

namespace {

void addTree(std::vector<TreeEntry>& tree, const std::string& directory, const std::string& relative) {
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
            addTree(tree, path, below);
        } else if (e.kind == FileKind::Regular) {
            tree.push_back({path, below, false});
        }
    }
}

} // namespace

std::vector<TreeEntry> listTree(const std::string& directory) {
    std::vector<TreeEntry> tree;
    addTree(tree, directory, {});
    return tree;
}

} // namespace folidex
