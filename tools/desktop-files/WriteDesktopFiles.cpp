// folidex-desktop-files OUT BINDIR: writes the desktop's entries that the package installs below
// share/ into OUT (emptied first), each calling the programs in BINDIR. The install step runs it with
// the install prefix, so the entries name the programs by the paths they are installed at.
#include "shellext/DesktopEntries.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Usage: folidex-desktop-files OUT BINDIR\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    for (const auto& file : folidex::shellext::systemDesktopFiles(argv[2])) {
        const std::filesystem::path path = out / file.path;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream stream(path, std::ios::binary);
        stream << file.content;
        stream.close();
        if (!stream) {
            std::cerr << "folidex-desktop-files: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
