#include "ebook/WordImport.h"

#include <algorithm>
#include <cctype>

#include "core/Error.h"

namespace folidex {

bool isWordDocument(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".doc" || ext == ".rtf";
}

// Placeholder until the word-processor converter lands.
Bytes ImportWordDocument(const std::string& path) {
    throw Error("Cannot import \"" + path + "\": no word-processor converter is available");
}

} // namespace folidex
