/*
 * Wraps files in Palm databases: a header and record list computed from the size alone, then the
 * file's bytes unchanged. BtnC1Click either stores each listed file by itself or packs the list
 * into a temporary ZIP archive with libzip and stores that; both ways write through ZIPPDB. The
 * finished database stays where it was written, or is removed again once it has been installed.
 * Errors caught on the way go to report, which throws them on or tells onEntryFailed.
 */
#include "transfer/Storage.h"

#include "core/Error.h"
#include "core/Messages.h"
#include "core/PalmDatabase.h"
#include "ebook/Batch.h"
#include "platform/Files.h"

#include <filesystem>
#include <map>
#include <memory>
#include <zip.h>

namespace fs = std::filesystem;

namespace folidex {

namespace {

// An empty directory stays empty, so that the output path remains relative to the current
// directory.
std::string directoryText(const std::string& directory) {
    return directory.empty() ? std::string() : AddBackslash(directory);
}

} // namespace

std::string StoredName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t sep = name.find_last_of(std::string(1, kDirSeparator) + ":");
    std::string_view ext;
    // A dot before the last separator or colon belongs to a directory name and starts no
    // extension.
    if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep))
        ext = name.substr(dot);
    // This test also keeps 32 - ext.size() below from wrapping around.
    if (ext.size() >= 32)
        return std::string(name.substr(0, 32));
    // A 40-byte name ending in ".zip" keeps min(36, 28) = 28 bytes of its stem, 32 in all with the
    // extension.
    const std::size_t stem = std::min(name.size() - ext.size(), 32 - ext.size());
    return std::string(name.substr(0, stem)) + std::string(ext);
}

Bytes StorageHeader(std::uint64_t size, std::string_view storedName, std::int32_t runDate) {
    if (size > kStorageMaxFileSize)
        throw Error("the file is too large to store (at most " + std::to_string(kStorageMaxFileSize) + " bytes)");
    // The last record holds size mod 40960 bytes and may be empty: size 0 gives one empty record,
    // size 40960 gives a full one and an empty one. The largest size allowed gives 65534 + 1 =
    // 65535 records, the most that recordCount can hold.
    const std::size_t n = static_cast<std::size_t>(size / kStorageRecordSize + 1);
    DatabaseHeader h;
    h.setTitle(StoredName(storedName));
    h.attributes = AttrBackup;
    h.creationDate = runDate;
    h.modificationDate = runDate;
    h.type = DatabaseHeader::code("File");
    h.creator = DatabaseHeader::code("Zerk");
    h.recordCount = static_cast<std::uint16_t>(n);

    // The data must start exactly where the record list ends, because the callers put the file's
    // bytes there without a gap. Record i then starts 40960 * i bytes later; even the last of
    // 65535 records lies below 2^32, so the casts to 32 bits lose nothing.
    const std::size_t dataStart = kRecordListOffset + RecordEntry::Size * n;
    Bytes header;
    header.reserve(dataStart);
    appendHeader(header, h);
    for (std::size_t i = 0; i < n; ++i)
        appendRecordEntry(header, {static_cast<std::uint32_t>(dataStart + kStorageRecordSize * i),
                                   kStorageRecordAttributes, static_cast<std::uint32_t>(kStorageFirstUniqueId + i)});
    return header;
}

Bytes BuildStorageDatabase(std::string_view data, std::string_view storedName, std::int32_t runDate) {
    Bytes db = StorageHeader(data.size(), storedName, runDate);
    db.append(data);
    return db;
}

bool ZIPPDB(const std::string& source, std::string_view storedName, const std::string& output, std::int32_t runDate) {
    // A missing source is an answer and no error: storeArchive learns from it that there was
    // nothing to pack.
    if (!fileExists(source))
        return false;
    // The file's bytes go from the source to the database by the system's copy, after the header.
    copyFileAtomic(source, output, [&](std::uint64_t size) {
        // StorageHeader knows just a size and a name, so its Error is thrown anew with the path of
        // the file.
        try {
            return StorageHeader(size, storedName, runDate);
        } catch (const Error& e) {
            throw Error("Cannot store \"" + source + "\": " + e.what());
        }
    });
    return true;
}

std::string TemporaryArchivePath(const std::string& directory, std::string_view title) {
    std::string path = directory + std::string(title);
    // The number goes before the title, so the extension survives: "Archive.zip", "1Archive.zip",
    // "2Archive.zip". The path is free only at the moment of the test; should it be taken
    // afterwards, ZIP_EXCL in Archive makes the opening fail instead of touching that file.
    for (int i = 1; pathExists(path); ++i)
        path = directory + std::to_string(i) + std::string(title);
    return path;
}

namespace {

// Owns the libzip handle from opening to close. Adding only notes what to pack; libzip reads the
// files and writes the archive in close, so the sources must still be there then.
class Archive {
public:
    explicit Archive(const std::string& path) : m_path(path) {
        int error = 0;
        m_zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
        if (!m_zip) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            // The text belongs to the error object and must be copied before zip_error_fini
            // releases it.
            const std::string text = zip_error_strerror(&e);
            zip_error_fini(&e);
            throw Error("Cannot make the archive \"" + path + "\": " + text);
        }
    }
    // After a successful close the handle is null. Otherwise an Error is on its way out, and
    // zip_discard drops everything added without writing an archive.
    ~Archive() {
        if (m_zip)
            zip_discard(m_zip);
    }

    void addDirectory(const std::string& name, const std::string& from) {
        claim(name, from);
        if (zip_dir_add(m_zip, name.c_str(), ZIP_FL_ENC_GUESS) < 0)
            fail(from);
    }

    void addFile(const std::string& name, const std::string& from) {
        claim(name, from);
        // Offset 0 and length -1 mean the whole file.
        zip_source_t* src = zip_source_file(m_zip, from.c_str(), 0, -1);
        if (!src)
            fail(from);
        const zip_int64_t index = zip_file_add(m_zip, name.c_str(), src, ZIP_FL_ENC_GUESS);
        // libzip takes over the source only when the entry is added; after a failure it still
        // belongs to this method and must be freed.
        if (index < 0) {
            zip_source_free(src);
            fail(from);
        }
        if (zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) < 0)
            fail(from);
    }

    bool empty() const { return m_names.empty(); }

    void close() {
        // A failed zip_close leaves the handle open, which is why its error text can still be read
        // here and the destructor still has to discard it.
        if (zip_close(m_zip) < 0)
            throw Error("Cannot make the archive \"" + m_path + "\": " + zip_strerror(m_zip));
        m_zip = nullptr;
    }

private:
    void claim(const std::string& name, const std::string& from) {
        // emplace leaves an existing entry alone, so it->second is the path that took the name
        // first.
        const auto [it, added] = m_names.emplace(name, from);
        if (!added)
            throw Error("Cannot archive \"" + from + "\": \"" + it->second + "\" is stored under the same name \"" +
                        name + "\"");
    }
    [[noreturn]] void fail(const std::string& from) {
        throw Error("Cannot add \"" + from + "\" to the archive \"" + m_path + "\": " + zip_strerror(m_zip));
    }

    std::string m_path;
    zip_t* m_zip = nullptr;
    std::map<std::string, std::string> m_names;
};

// A directory's tree below it, each path relative to it with "/" between the parts; symbolic links
// to directories are not followed (they could lead in circles), other special files are left out.
void addTree(Archive& archive, const std::string& directory, const std::string& prefix) {
    std::error_code ec;
    fs::recursive_directory_iterator it(fs::path(directory), ec), end;
    if (ec)
        throw Error("Cannot list directory \"" + directory + "\": " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec)
            throw Error("Cannot list directory \"" + directory + "\": " + ec.message());
        const fs::path& p = it->path();
        const std::string name = prefix + p.lexically_relative(fs::path(directory)).generic_string();
        // symlink_status looks at the entry itself, status at what a link leads to. A link to a
        // regular file therefore passes the last test and is packed with the target's bytes under
        // the link's own name.
        const fs::file_status link = it->symlink_status();
        if (fs::is_directory(link)) {
            archive.addDirectory(name + "/", p.string());
        } else if (fs::is_symlink(link) && fs::is_directory(it->status())) {
            continue;
        } else if (fs::is_regular_file(it->status())) {
            archive.addFile(name, p.string());
        }
    }
}

} // namespace

void MakeArchive(const std::vector<std::string>& entries, const std::string& path, const EntryFailed& onEntryFailed) {
    Archive archive(path);
    for (const std::string& entry : entries) {
        std::string directory;
        if (IsDirectoryEntry(entry, &directory)) {
            if (!directoryExists(directory)) {
                if (onEntryFailed)
                    onEntryFailed("Cannot archive \"" + directory + "\": no such directory");
                continue;
            }
            std::string stripped = directory;
            // "/books/novel/" must become "/books/novel" for its last part to be "novel". The size
            // test leaves the root directory as it is.
            while (stripped.size() > 1 && stripped.back() == kDirSeparator)
                stripped.pop_back();
            const std::string own = fileNamePart(stripped);
            std::string prefix;
            // Without a name of its own the directory gets no folder entry, and its tree goes to
            // the top of the archive.
            if (!own.empty()) {
                prefix = own + "/";
                archive.addDirectory(prefix, directory);
            }
            addTree(archive, directory, prefix);
        } else if (fileExists(entry)) {
            archive.addFile(fileNamePart(entry), entry);
        } else if (onEntryFailed) {
            onEntryFailed("Cannot archive \"" + entry + "\": " +
                          (directoryExists(entry) ? "it is a directory; list it as a directory" : "no such file"));
        }
    }
    archive.close(); // with nothing added, libzip makes no file
}

namespace {

void report(const StorageOptions& options, const Error& e) {
    if (!options.onEntryFailed)
        throw e;
    options.onEntryFailed(e.what());
}

void storeEach(const std::vector<std::string>& list, const StorageOptions& options, TaskHost& host,
               const BatchInputs& inputs) {
    for (const std::string& entry : list) {
        try {
            if (!fileExists(entry)) {
                // A missing entry is not thrown even when no callback is set; it is passed over
                // silently.
                if (options.onEntryFailed)
                    options.onEntryFailed("Cannot store \"" + entry + "\": " +
                                          (IsDirectoryEntry(entry) || directoryExists(entry)
                                               ? "a directory is stored only in an archive"
                                               : "no such file"));
                continue;
            }
            const std::string besideSource = MakeOutputName(entry);
            std::string output = besideSource;
            if (options.destination == StorageDestination::ZIPL3) {
                // The window writes beside the source and moves the database without replacing
                // anything; writing it straight to where that move would put it ends the same way.
                const std::string moved = directoryText(options.ZIPL2F) + fileNamePart(besideSource);
                if (!pathExists(moved))
                    output = moved;
            }
            inputs.checkOutput(output);
            if (!ZIPPDB(entry, fileNamePart(entry), output, options.runDate))
                continue;
            // An installed database is removed and not reported as written. When InstallOutput
            // returns false the file stays and is reported; when it throws, the file stays and the
            // Error goes to report.
            if (options.destination == StorageDestination::ZIPAI &&
                InstallOutput(options.install, options.UList2, output)) {
                removeFile(output);
                continue;
            }
            host.fileWritten(output);
        } catch (const Error& e) {
            report(options, e);
        }
    }
}

// Removes the temporary archive on every way out of storeArchive's try block, by return or by
// Error.
struct TemporaryFile {
    std::string path;
    ~TemporaryFile() {
        if (!path.empty())
            removeFile(path);
    }
};

void storeArchive(const std::vector<std::string>& list, const StorageOptions& options, TaskHost& host,
                  const BatchInputs& inputs) {
    const std::string& title = options.ZIPPDBTitle;
    const std::string fileName = SafeFileName(title);
    const std::string temp =
        options.temporaryDirectory.empty() ? tempDirectory() : AddBackslash(options.temporaryDirectory);
    const std::string output = directoryText(options.ZIPL2F) + fileName + ".pdb";
    try {
        // Tested before packing, so that a refused output costs no archive.
        inputs.checkOutput(output);
        TemporaryFile archive{TemporaryArchivePath(temp, fileName)};
        MakeArchive(list, archive.path, options.onEntryFailed);
        host.yield();
        // The database gets the title itself as its name; the form made fit for a file name serves
        // for the paths.
        if (!ZIPPDB(archive.path, title, output, options.runDate))
            return; // nothing to pack: no archive, no database
        if (options.destination == StorageDestination::ZIPAI &&
            InstallOutput(options.install, options.UList2, output)) {
            removeFile(output);
            return;
        }
        host.fileWritten(output);
    } catch (const Error& e) {
        report(options, e);
    }
}

} // namespace

void BtnC1Click(const std::vector<std::string>& SourceList, const StorageOptions& options, TaskHost& host) {
    // Built from the whole list, so that each output is compared with every entry and not just
    // with its own source.
    const BatchInputs inputs(SourceList);
    if (options.File2PDB)
        storeEach(SourceList, options, host, inputs);
    else
        storeArchive(SourceList, options, host, inputs);
    // Shown also after failures told to onEntryFailed, but not when an Error has left the batch.
    host.message(MsgStoreComplete, BoxKind::Information);
}

} // namespace folidex
