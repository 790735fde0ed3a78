#pragma once
// A ZIP archive read from memory, as e-book sources come in one (an EPUB book, a zipped FictionBook):
// its files found by name, exactly and then without regard to letter case as some makers get it
// wrong, and unpacked only up to a bound.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip; // libzip's archive

namespace folidex {

class ZipReader {
public:
    // Throws Error naming path when bytes are no ZIP archive. bytes must outlive the reader.
    ZipReader(std::string_view bytes, const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool has(const std::string& name) const { return index(name) >= 0; }
    // True when both names lead to one file of the archive, as read() finds them.
    bool sameFile(const std::string& a, const std::string& b) const;
    // The names of its files, in the archive's order.
    std::vector<std::string> names() const;

    // The unpacked bytes of the named file (or of the file at a place in names()), or nothing with
    // why set: missing, damaged, or unpacking to more than bound bytes.
    std::optional<std::string> read(const std::string& name, std::size_t bound, std::string& why) const;
    std::optional<std::string> readAt(std::size_t at, std::size_t bound, std::string& why) const;

private:
    std::int64_t index(const std::string& name) const;

    zip* m_zip = nullptr;
};

} // namespace folidex
