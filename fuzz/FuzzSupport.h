// What the fuzz targets share: a check that aborts, the text of an encoder's input, a private folder
// made once per process, and a host that checks the progress it is given.
#pragma once

#include "task/Task.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace folidex::fuzz {

inline void check(bool ok) {
    if (!ok)
        std::abort();
}

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The text an encoder target takes from an input: its first byte chooses how the rest is read, as it
// is, over two or four letters, or over the bytes where the token kinds meet.
inline std::string encoderText(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return {};
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    static const char mixed[8] = {' ', 'a', 'A', '\x80', '\x01', '\0', '\xC0', '~'};
    for (auto& ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (data[0] % 4) {
        case 1:
            ch = "ab"[c & 1];
            break;
        case 2:
            ch = "abcd"[c & 3];
            break;
        case 3:
            ch = mixed[c & 7];
            break;
        default:
            break;
        }
    }
    return text;
}

// A folder of the process's own under the system's temporary folder, removed at exit; ends in "/".
// Its name has the same length in every run, so that paths built on it take the same code paths and
// a run with a fixed seed covers the same code.
inline const std::string& scratchFolder() {
    // Never destroyed, so that the removal at exit still has it.
    static const std::string* folder = [] {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "folidex-fuzz-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr);
        auto* text = new std::string(pattern + "/");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchFolder(), ec);
        });
        return text;
    }();
    return *folder;
}

// An empty folder below the scratch folder (emptied when it exists); ends in "/".
inline std::string freshFolder(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path p = fs::path(scratchFolder()) / name;
    std::error_code ec;
    fs::remove_all(p, ec);
    fs::create_directories(p);
    return p.string() + "/";
}

// The number of regular files below folder.
inline std::size_t countFiles(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        n += e.is_regular_file() ? 1 : 0;
    return n;
}

// A host that checks the progress it is given and shows nothing.
class QuietHost : public TaskHost {
public:
    void setProgress(int value) override { check(value >= 0 && value <= kProgressMax); }
    void yield() override {}
};

} // namespace folidex::fuzz
