#pragma once
// Files kept inside Palm databases: any file's bytes unchanged in a database of type "File", creator
// "Zerk", cut into 40960-byte records; one database per file, or all entries packed into one ZIP
// archive first.
#include "core/Bytes.h"
#include "core/Choice.h"
#include "platform/Files.h"
#include "task/Task.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

constexpr std::size_t kStorageRecordSize = 40960;
constexpr std::uint8_t kStorageRecordAttributes = 0x28;
constexpr std::uint32_t kStorageFirstUniqueId = 0x6F8000;
// N = size div 40960 + 1 records, and N is a 16-bit count.
constexpr std::uint64_t kStorageMaxFileSize = std::uint64_t{kStorageRecordSize} * 65535 - 1;

enum class StorageMode {
    EachFile, // one database per file, named like an e-book of it (NAME_EXT.PDB)
    Archive,  // every entry packed into one ZIP archive, stored as "<title>.pdb"
};
template <> struct Choice<StorageMode> {
    static constexpr std::array<ChoiceWord<StorageMode>, 2> words{{
        {StorageMode::EachFile, "each"},
        {StorageMode::Archive, "archive"},
    }};
};
static_assert(choiceWordsInOrder<StorageMode>());

struct StoreOptions {
    StorageMode mode = StorageMode::Archive;
    std::string archiveTitle = "Archive.zip";
    // BesideSource: a database is written beside its file. IntoFolder: into folder. An archive goes
    // into folder ("" is the current directory) whatever the kind. PalmDesktopUser: staged in a
    // private folder and queued. An existing file is replaced only when it is a storage database, or
    // the host confirms it.
    Destination destination;
    DateEpoch dateEpoch = DateEpoch::Unix1970; // the epoch the databases' dates count from
    bool operator==(const StoreOptions&) const = default;
};

struct StoreRequest {
    std::vector<std::string> sources; // files, and directory entries (see directoryEntry)
    StoreOptions options;
    TaskSetup setup;
    // What the walk of a directory entry does with a link to a file outside the directory.
    LinksOut links = LinksOut::LeaveOut;
};

// Stores the entries, each under its file name (or the archive under its title) turned into bytes
// of request.setup.codePage. Each-file mode takes file entries (a directory or a missing file is skipped);
// archive mode packs every entry (missing ones skipped) and stores nothing when nothing is packed.
// The closing notice says it is done.
TaskReport storeFiles(const StoreRequest& request, TaskHost& host);

// The bytes of the name field (at most 32, no padding): a name longer than 32 bytes loses the end of
// its stem, never its extension (from the last dot after the last separator or colon), unless the
// extension alone takes 32 bytes or more. utf8: the stem is cut on a character boundary.
std::string storedName(std::string_view name, bool utf8 = false);

// The header and record list of the storage database of a file of that size: the file's bytes follow
// them directly. Throws Error when the size is too large for the record count.
Bytes storageHeader(std::uint64_t size, std::string_view storedName, std::int32_t runDate);
// The whole storage database of data.
Bytes buildStorageDatabase(std::string_view data, std::string_view storedName, std::int32_t runDate);

// Packs the entries into a new ZIP archive at path with deflate at level 9. A file entry is stored
// under its file name; a directory entry ("/books/novel/*.*") under the directory's own name (its
// real name also when it is given as "." or ".."), with its whole tree below it ("novel/",
// "novel/a.txt", "novel/sub/b.txt", empty folders included); each file and folder keeps its
// permission bits and modification time, so the same files give the same archive. An entry whose name an earlier one
// took goes into a folder named after the folder it lies in ("/d1/x.txt" and "/d2/x.txt" give "x.txt" and "d2/x.txt").
// Entries that do not exist are passed to skipped (with a text naming them). A link to a file outside a
// listed directory is left out, and leftOut told (leftOutLink), unless links says to follow it. With
// nothing to pack no archive is made. Returns the mode an output made of the archive may have
// (outputModeFor its files). Throws Error naming the file that cannot be read (also one that is no
// regular file), or the archive.
unsigned makeArchive(const std::vector<std::string>& entries, const std::string& path,
                     const std::function<void(const std::string& entry, const std::string& text)>& skipped,
                     LinksOut links = LinksOut::LeaveOut,
                     const std::function<void(const std::string& text)>& leftOut = {});

} // namespace folidex
