// The parts of the file seams that are the same on every system, built on the per-system ones.
#include "platform/Files.h"

#include "platform/InputFile.h"
#include "platform/OutputFile.h"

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
    const std::string base = AddBackslash(directory);
    for (DirectoryEntry& e : listDirectory(directory))
        if (e.kind == FileKind::Regular)
            files.push_back(base + e.name);
    return files;
}

std::string AddBackslash(std::string_view directory) {
    std::string d(directory);
    if (d.empty() || d.back() != kDirSeparator)
        d.push_back(kDirSeparator);
    return d;
}

std::string directoryPart(std::string_view path) {
    const std::size_t cut = path.rfind(kDirSeparator);
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string fileNamePart(std::string_view path) {
    const std::size_t cut = path.rfind(kDirSeparator);
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

} // namespace folidex
