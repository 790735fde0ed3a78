#pragma once
// Binary file storage: any file's bytes kept unchanged in a database of type "File", creator "Zerk",
// cut into 40960-byte records; per file, or all list entries packed into one ZIP archive first.
#include "core/Bytes.h"
#include "core/Install.h"
#include "core/TaskHost.h"
#include "transfer/TransferBatch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

constexpr std::size_t kStorageRecordSize = 40960;
constexpr std::uint8_t kStorageRecordAttributes = 0x28;
constexpr std::uint32_t kStorageFirstUniqueId = 0x6F8000;
// N = size div 40960 + 1 records, and N is a 16-bit count.
constexpr std::uint64_t kStorageMaxFileSize = std::uint64_t{kStorageRecordSize} * 65535 - 1;

// The bytes of the name field (at most 32, no padding): a name longer than 32 bytes loses the end of
// its stem, never its extension (from the last dot after the last separator or colon), unless the
// extension alone takes 32 bytes or more.
std::string StoredName(std::string_view name);

// The header and record list of the storage database of a file of that size: the file's bytes follow
// them directly. Throws Error when the size is too large for the record count.
Bytes StorageHeader(std::uint64_t size, std::string_view storedName, std::int32_t runDate);
// The whole storage database of data.
Bytes BuildStorageDatabase(std::string_view data, std::string_view storedName, std::int32_t runDate);

// Builds the storage database of the file at source and writes it whole to output. Returns false,
// doing nothing at all, when no file exists at source. Throws Error naming the file on failure.
bool ZIPPDB(const std::string& source, std::string_view storedName, const std::string& output, std::int32_t runDate);

// The temporary archive's path: directory + title, or, while a file of that name exists,
// directory + 1 + title, directory + 2 + title, ... (directory ends in a separator).
std::string TemporaryArchivePath(const std::string& directory, std::string_view title);

// Packs the entries into a new ZIP archive at path with deflate at level 9. A file entry is stored
// under its file name; a directory entry ("/books/novel/*.*") under the directory's own name, with
// its whole tree below it ("novel/", "novel/a.txt", "novel/sub/b.txt", empty folders included).
// Entries that do not exist are passed over (told to onEntryFailed when it is set). With nothing to
// pack no archive is made. Throws Error naming the entry or the archive on failure, also when two
// entries would be stored under the same name.
void MakeArchive(const std::vector<std::string>& entries, const std::string& path, const EntryFailed& onEntryFailed);

enum class StorageDestination {
    ZIPAI, // "Auto install to" the user UList2 of install
    ZIPL2, // "In the directory same as origin" (per-file mode only)
    ZIPL3, // "In follow directory": ZIPL2F
};

// The options of the storage pages, named after their controls.
struct StorageOptions {
    bool File2PDB = false; // per-file mode; false: archive mode (Dir2PDB)
    std::string ZIPPDBTitle = "Archive.zip";
    StorageDestination destination = StorageDestination::ZIPL2;
    std::string ZIPL2F;               // the destination directory ("" is the current directory)
    InstallTarget* install = nullptr; // for ZIPAI
    int UList2 = -1;                  // the selected user's index
    std::int32_t runDate = 0;
    std::string temporaryDirectory; // where the archive is made; "" is the system's
    EntryFailed onEntryFailed;
};

// The storage batch. Per-file mode: one database per file entry, named by MakeOutputName, beside
// its source, moved into ZIPL2F (unless a file of that name is there already) or installed.
// Archive mode: one database "<ZIPL2F>/<title>.pdb" holding the ZIP archive of every entry,
// installed when ZIPAI. Ends with MessageList entry 3. A failed install keeps the database where it
// is and is reported (thrown, or told to onEntryFailed).
void BtnC1Click(const std::vector<std::string>& SourceList, const StorageOptions& options, TaskHost& host);

} // namespace folidex
