#pragma once
// Paths as text, by the native directory separator. Nothing here touches the file system.
#include <string>
#include <string_view>

namespace folidex {

// The native directory separator ("/" here; a backslash on Windows).
extern const char kDirSeparator;

// The directory with one separator at its end.
std::string withTrailingSeparator(std::string_view directory);
// Up to and including the last separator; empty when there is none.
std::string directoryPart(std::string_view path);
// After the last separator.
std::string fileNamePart(std::string_view path);
// The file name's extension from its last dot, dot included, in lower case; empty when it has none.
std::string lowerExtension(std::string_view path);

// How a source list names a whole directory: its path, the separator and "*.*" ("/books/novel/*.*").
std::string directoryEntry(std::string_view directory);
// True for such an entry, with its directory (ending in the separator) put into directory.
bool isDirectoryEntry(std::string_view entry, std::string* directory = nullptr);
// An entry as the user knows it: a directory entry as the directory with the separator at its end
// ("/books/novel/"), any other path as it is. Messages and rows name entries so, never by "*.*".
std::string shownEntry(std::string_view entry);
// The last part of shownEntry: a file's name, a directory's name and the separator ("novel/").
std::string shownEntryName(std::string_view entry);

} // namespace folidex
