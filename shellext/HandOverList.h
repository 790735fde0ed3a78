#pragma once
// The reading side of the list files the context menu hands to the window (ContextMenu.h writes
// them): which files are ours to delete, and their lines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex::shellext {

// A list file larger than this is no hand-over (a selection of that many paths is not made by hand).
inline constexpr std::uint64_t kMaxHandOverListBytes = 16 * 1024 * 1024;

// The lines of a list file: ended by CR LF as the handler writes them, by a lone LF or CR as well; a
// last line without an end counts too. No line holds a CR or LF.
std::vector<std::string> handOverListLines(std::string_view content);

// The lines of the list file at path; nullopt when it cannot be read: missing, no regular file (a
// directory, a pipe or a device, never waited on), or larger than kMaxHandOverListBytes.
std::optional<std::vector<std::string>> readHandOverList(const std::string& path);

// True when a file name has the form of the handler's lists, <digit>Folidex<number>.temp: such a
// file belongs to the program once it has been handed over.
bool isHandOverListName(std::string_view fileName);

} // namespace folidex::shellext
