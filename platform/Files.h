#pragma once
// Files as the engine uses them: whole-file reads and writes, what a path names, the user's folders.
// Every failure throws folidex::Error with a text that names the file. Paths are byte strings in the
// system's file-name encoding. Reading in pieces: InputFile.h; writing in pieces and the policies for
// a name that is taken: OutputFile.h.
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

// The whole of a regular file, bounded by its size when it was opened (InputFile::readAll). A
// directory, device, FIFO or socket is refused with an Error that says what it is.
Bytes readFile(const std::string& path);

// Writes data to a temporary file in the target's folder and renames it over path, so a failed
// write never leaves a half-written or destroyed file: OutputFile with WhenTaken::Replace (the
// replaced file's mode kept; a read-only file or a directory, device, FIFO or socket refused; a
// symbolic link replaced, not followed). Throws Error naming path on failure.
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

// What a path names, symbolic links followed.
enum class FileKind { Missing, Regular, Directory, Fifo, Socket, Device, Other };
FileKind fileKind(const std::string& path);
// "a directory", "a named pipe (FIFO)", ...: for error texts that say why a path was refused.
std::string describeFileKind(FileKind kind);
bool isRegularFile(const std::string& path);
// The size of a regular file; throws Error naming it when it is missing or is no regular file.
std::uint64_t fileSize(const std::string& path);
// The permission bits (0777 and the set-id and sticky bits); throws Error naming the file.
unsigned fileMode(const std::string& path);
// When the file or folder was last modified, in seconds since 1970-01-01 UTC; throws Error naming it.
std::int64_t modificationTime(const std::string& path);
// The permission bits an output made from these files may have: reading and writing by its owner,
// and reading by group and others only as far as every one of the files allows it, so that a private
// file never gives an output others may read (0644 for no files). A file that is gone counts for
// nothing.
unsigned outputModeFor(const std::vector<std::string>& sources);
// Sets the permission bits; throws Error naming the file.
void setFileMode(const std::string& path, unsigned mode);
// The absolute path of an existing file or folder, every link, "." and ".." resolved; throws Error
// naming it.
std::string realPath(const std::string& path);
// True when the file's permissions let this user write it. Decided by the permission bits that
// apply to the user (owner, group, others) even for the superuser, so a file the user made
// read-only counts as read-only; false also on a read-only file system or when it is missing.
bool isWritableByUser(const std::string& path);
// True when something is at path (symbolic links followed) and another user owns it: a socket or a
// lock there may be a trap set by them. False on Windows, where the window's socket is a named pipe
// and no file of the user's.
bool ownedByAnotherUser(const std::string& path);
// Removes a file; false when it could not be removed. Never throws.
bool removeFile(const std::string& path) noexcept;
// Creates the directory and its parents; throws Error naming it on failure.
void createDirectories(const std::string& path);
// Creates one directory (its parent must exist); false when it could not be made or already exists.
bool createDirectory(const std::string& path) noexcept;
// True when a and b name the same existing file (through links, relative paths, "..").
bool sameFile(const std::string& a, const std::string& b);

// What a walk of a folder does with a symbolic link to a file outside the folder walked (its real
// path not below the folder's): such a link could lead the walk to any file the user may read.
enum class LinksOut {
    LeaveOut, // passed over, and named to the caller
    Follow,   // taken as the file it leads to
};

// The files directly in a directory (not its subdirectories), full paths, in no particular order. A
// link to a file outside the directory is left out unless links says otherwise; its path then goes
// into leftOut when given. Throws Error naming the directory when it cannot be listed.
std::vector<std::string> listFiles(const std::string& directory, LinksOut links = LinksOut::LeaveOut,
                                   std::vector<std::string>* leftOut = nullptr);

struct DirectoryEntry {
    std::string name;  // the entry's name alone, without the directory
    FileKind kind;     // what it names, a symbolic link followed (Missing for a dangling link)
    bool link = false; // the entry itself is a symbolic link
};
// Every entry directly in a directory ("." and ".." aside), in no particular order. Throws Error
// naming the directory when it cannot be listed.
std::vector<DirectoryEntry> listDirectory(const std::string& directory);

struct TreeEntry {
    std::string path;         // the full path
    std::string relativePath; // below the directory, its parts joined by "/"
    bool isDirectory = false;
};
// Everything below a directory, parents before what they hold: directories and regular files.
// Symbolic links to directories are not followed (they could lead in circles); links to files outside
// the directory are left out as listFiles does, and other special files are left out. Throws Error
// naming the directory when it cannot be listed.
std::vector<TreeEntry> listTree(const std::string& directory, LinksOut links = LinksOut::LeaveOut,
                                std::vector<std::string>* leftOut = nullptr);

// The system's temporary folder, ending in the separator.
std::string tempDirectory();
// The folder of this user's own runtime files (the running window's socket, the lists handed to it),
// ending in the separator: $XDG_RUNTIME_DIR when it is the user's and no one else may enter it; else
// "folidex-runtime-<uid>" in the temporary folder, made with mode 0700; else, when another user holds
// that name, "folidex-runtime" in the user's cache folder ($XDG_CACHE_HOME, ~/.cache). A link, or a
// folder of another user, is never taken. Empty when none can be had.
std::string runtimeDirectory();
// The current working directory, ending in the separator.
std::string currentDirectory();
// The user's home folder, ending in the separator.
std::string homeDirectory();
// The user's documents folder (the desktop's documents folder, else "Documents" in the home folder
// when it exists, else the home folder), ending in the separator.
std::string documentsDirectory();

// The clock of the machine: today's local date.
class SystemClock : public Clock {
public:
    CalendarDate today() const override;
};

} // namespace folidex
