#pragma once
// Files as the engine uses them: read whole, written whole. Every failure throws folidex::Error
// with a text that names the file. Paths are byte strings in the system's file-name encoding.
#include "core/Bytes.h"
#include "core/PalmDate.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// The native directory separator ("/" here; a backslash on Windows).
extern const char kDirSeparator;

Bytes readFile(const std::string& path);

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
bool directoryExists(const std::string& path);
bool pathExists(const std::string& path); // anything at all
// Removes a file; false when it could not be removed. Never throws.
bool removeFile(const std::string& path) noexcept;
// Creates the directory and its parents; throws Error naming it on failure.
void createDirectories(const std::string& path);
// True when a and b name the same existing file (through links, relative paths, "..").
bool sameFile(const std::string& a, const std::string& b);

// The files directly in a directory (not its subdirectories), full paths, in no particular order.
// Throws Error naming the directory when it cannot be listed.
std::vector<std::string> listFiles(const std::string& directory);

// The system's temporary folder, ending in the separator.
std::string tempDirectory();
// The current working directory, ending in the separator.
std::string currentDirectory();

// Text helpers on paths, by the native separator.
std::string AddBackslash(std::string_view directory); // one separator at the end
std::string directoryPart(std::string_view path);     // up to and including the last separator
std::string fileNamePart(std::string_view path);      // after the last separator

// The clock of the machine: today's local date.
class SystemClock : public Clock {
public:
    CalendarDate today() const override;
};

} // namespace folidex
