#pragma once
// Files as the engine uses them: read whole, written whole. Every failure throws folidex::Error
// with a text that names the file. Paths are byte strings in the system's file-name encoding.
#include "core/Bytes.h"
#include "core/PalmDate.h"
#include "platform/Paths.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

Bytes readFile(const std::string& path);
// At most n bytes from the start of the file (fewer when it is shorter).
Bytes readFileHead(const std::string& path, std::size_t n);
// Overwrites bytes of an existing file at offset, in place: the file keeps its identity, mode and
// links. Throws Error naming the file.
void writeInPlace(const std::string& path, std::uint64_t offset, std::string_view bytes);

// Writes data to a temporary file in the target's folder and renames it over path, so a failed
// write never leaves a half-written or destroyed file. Throws Error naming path on failure.
void writeFileAtomic(const std::string& path, std::string_view data);
// The same for data in parts, written one after the other without first joining them in memory.
void writeFileAtomic(const std::string& path, std::initializer_list<std::string_view> parts);

// Copies source over target (replacing it) through writeFileAtomic's temporary-and-rename.
void copyFileAtomic(const std::string& source, const std::string& target);
// The same with the bytes head(size of source) returns written before the source's bytes, which the
// system copies without passing them through this program's memory where it can. Throws Error
// naming the file, also when the source changes size while it is copied.
void copyFileAtomic(const std::string& source, const std::string& target,
                    const std::function<Bytes(std::uint64_t size)>& head);

bool fileExists(const std::string& path); // a file (not a directory)
// The size of the file at path; 0 when it cannot be told.
std::uint64_t fileSize(const std::string& path);
bool directoryExists(const std::string& path);
bool pathExists(const std::string& path); // anything at all
// Removes a file; false when it could not be removed. Never throws.
bool removeFile(const std::string& path) noexcept;
// Creates the directory and its parents; throws Error naming it on failure.
void createDirectories(const std::string& path);
// Creates one directory, not its parents; false when it could not be made. Never throws.
bool makeDirectory(const std::string& path) noexcept;
// True when a and b name the same existing file (through links, relative paths, "..").
bool sameFile(const std::string& a, const std::string& b);

// The files directly in a directory (not its subdirectories), full paths, in no particular order.
// Throws Error naming the directory when it cannot be listed.
std::vector<std::string> listFiles(const std::string& directory);

struct TreeEntry {
    std::string path;         // the full path
    std::string relativePath; // below the directory, its parts joined by "/"
    bool isDirectory = false;
};
// Everything below a directory, parents before what they hold: directories and regular files.
// Symbolic links to directories are not followed (they could lead in circles); other special files
// are left out. Throws Error naming the directory when it cannot be listed.
std::vector<TreeEntry> listTree(const std::string& directory);

// The system's temporary folder, ending in the separator.
std::string tempDirectory();
// The current working directory, ending in the separator.
std::string currentDirectory();

// The clock of the machine: today's local date.
class SystemClock : public Clock {
public:
    CalendarDate today() const override;
};

} // namespace folidex
