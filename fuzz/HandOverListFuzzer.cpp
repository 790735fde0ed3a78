// The hand-over list reader on any bytes, as a file the window is handed: no line holds a line end,
// every byte lies in a line or ends one, writing them as the context menu does and reading
// them again gives the same lines, and the file reader agrees with the reader of bytes.
#include "fuzz/FuzzSupport.h"
#include "shellext/ContextMenu.h"
#include "shellext/HandOverList.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content = fuzz::bytesOf(data, size);
    const std::vector<std::string> lines = shellext::handOverListLines(content);
    std::size_t bytes = 0;
    for (const std::string& line : lines) {
        check(line.find_first_of("\r\n") == std::string::npos);
        bytes += line.size();
    }
    // Every byte is in a line or ends one.
    std::size_t ends = 0;
    for (const char c : content)
        ends += c == '\r' || c == '\n' ? 1 : 0;
    check(bytes + ends == size);
    check(shellext::handOverListLines(shellext::listFileContent(lines)) == lines);

    static const std::string path = fuzz::scratchFolder() + "3Folidex7.temp";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), std::streamsize(size));
    const std::optional<std::vector<std::string>> read = shellext::readHandOverList(path);
    check(read && *read == lines);
    check(shellext::isHandOverListName("3Folidex7.temp"));
    if (!lines.empty())
        shellext::isHandOverListName(lines.front());
    return 0;
}
