#include "transfer/TransferSupport.h"

#include "core/Error.h"
#include "platform/Files.h"
#include "platform/OutputFile.h"

#include <algorithm>
#include <cstring>

namespace folidex {

std::string safeFileName(std::string_view name) {
    std::string safe(name);
    for (char& ch : safe) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", ch) != nullptr || ch == kDirSeparator)
            ch = '_';
    }
    if (safe.find_first_not_of('.') == std::string::npos)
        safe.assign(std::max<std::size_t>(safe.size(), 1), '_');
    // The names of our own temporaries are left to them: a later run would remove such a file.
    if (isTemporaryName(safe))
        safe.insert(0, 1, '_');
    return safe;
}

} // namespace folidex
