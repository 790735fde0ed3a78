#include "platform/Paths.h"

#include "core/ByteText.h"

namespace folidex {

std::string withTrailingSeparator(std::string_view directory) {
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

std::string lowerExtension(std::string_view path) {
    const std::string name = fileNamePart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : asciiLower(std::string_view(name).substr(dot));
}

namespace {
constexpr std::string_view kEveryFile = "*.*";
}

std::string directoryEntry(std::string_view directory) {
    return withTrailingSeparator(directory) + std::string(kEveryFile);
}

bool isDirectoryEntry(std::string_view entry, std::string* directory) {
    if (entry.size() < kEveryFile.size() + 1 || !entry.ends_with(kEveryFile) ||
        entry[entry.size() - kEveryFile.size() - 1] != kDirSeparator)
        return false;
    if (directory)
        *directory = std::string(entry.substr(0, entry.size() - kEveryFile.size()));
    return true;
}

std::string shownEntry(std::string_view entry) {
    std::string directory;
    return isDirectoryEntry(entry, &directory) ? directory : std::string(entry);
}

std::string shownEntryName(std::string_view entry) {
    std::string shown = shownEntry(entry);
    if (shown.size() > 1 && shown.back() == kDirSeparator) {
        shown.pop_back();
        return fileNamePart(shown) + kDirSeparator;
    }
    return fileNamePart(shown);
}

} // namespace folidex
