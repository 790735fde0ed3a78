#include "transfer/StoreFiles.h"

#include "core/Error.h"
#include "core/Messages.h"
#include "core/PalmDatabase.h"
#include "core/TaskRun.h"
#include "ebook/MakeEbooks.h"
#include "platform/Files.h"
#include "transfer/TransferSupport.h"

#include <map>
#include <zip.h>

namespace folidex {

std::string storedName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t sep = name.find_last_of(std::string(1, kDirSeparator) + ":");
    std::string_view ext;
    if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep))
        ext = name.substr(dot);
    if (ext.size() >= 32)
        return std::string(name.substr(0, 32));
    const std::size_t stem = std::min(name.size() - ext.size(), 32 - ext.size());
    return std::string(name.substr(0, stem)) + std::string(ext);
}

Bytes storageHeader(std::uint64_t size, std::string_view name, std::int32_t runDate) {
    if (size > kStorageMaxFileSize)
        throw Error("the file is too large to store (at most " + std::to_string(kStorageMaxFileSize) + " bytes)");
    const std::size_t n = static_cast<std::size_t>(size / kStorageRecordSize + 1);
    DatabaseHeader h;
    h.setTitle(storedName(name));
    h.attributes = AttrBackup;
    h.creationDate = runDate;
    h.modificationDate = runDate;
    h.type = DatabaseHeader::code(kStorageType);
    h.creator = DatabaseHeader::code(kStorageCreator);
    h.recordCount = static_cast<std::uint16_t>(n);

    const std::size_t dataStart = kRecordListOffset + RecordEntry::Size * n;
    Bytes header;
    header.reserve(dataStart);
    appendHeader(header, h);
    for (std::size_t i = 0; i < n; ++i)
        appendRecordEntry(header, {static_cast<std::uint32_t>(dataStart + kStorageRecordSize * i),
                                   kStorageRecordAttributes, static_cast<std::uint32_t>(kStorageFirstUniqueId + i)});
    return header;
}

Bytes buildStorageDatabase(std::string_view data, std::string_view name, std::int32_t runDate) {
    Bytes db = storageHeader(data.size(), name, runDate);
    db.append(data);
    return db;
}

std::string temporaryArchivePath(const std::string& directory, std::string_view title) {
    std::string path = directory + std::string(title);
    for (int i = 1; pathExists(path); ++i)
        path = directory + std::to_string(i) + std::string(title);
    return path;
}

namespace {

class Archive {
public:
    explicit Archive(const std::string& path) : m_path(path) {
        int error = 0;
        m_zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
        if (!m_zip) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            const std::string text = zip_error_strerror(&e);
            zip_error_fini(&e);
            throw Error("Cannot make the archive \"" + path + "\": " + text);
        }
    }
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
        zip_source_t* src = zip_source_file(m_zip, from.c_str(), 0, -1);
        if (!src)
            fail(from);
        const zip_int64_t index = zip_file_add(m_zip, name.c_str(), src, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(src);
            fail(from);
        }
        if (zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) < 0)
            fail(from);
    }

    bool empty() const { return m_names.empty(); }

    void close() {
        if (zip_close(m_zip) < 0)
            throw Error("Cannot make the archive \"" + m_path + "\": " + zip_strerror(m_zip));
        m_zip = nullptr;
    }

private:
    void claim(const std::string& name, const std::string& from) {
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

// A directory's tree below it, each path relative to it with "/" between the parts.
void addTree(Archive& archive, const std::string& directory, const std::string& prefix) {
    for (const TreeEntry& e : listTree(directory)) {
        if (e.isDirectory)
            archive.addDirectory(prefix + e.relativePath + "/", e.path);
        else
            archive.addFile(prefix + e.relativePath, e.path);
    }
}

} // namespace

void makeArchive(const std::vector<std::string>& entries, const std::string& path,
                 const std::function<void(const std::string& entry, const std::string& text)>& skipped) {
    Archive archive(path);
    for (const std::string& entry : entries) {
        std::string directory;
        if (isDirectoryEntry(entry, &directory)) {
            if (!directoryExists(directory)) {
                skipped(entry, "Cannot archive \"" + directory + "\": no such directory");
                continue;
            }
            std::string stripped = directory;
            while (stripped.size() > 1 && stripped.back() == kDirSeparator)
                stripped.pop_back();
            const std::string own = fileNamePart(stripped);
            std::string prefix;
            if (!own.empty()) {
                prefix = own + "/";
                archive.addDirectory(prefix, directory);
            }
            addTree(archive, directory, prefix);
        } else if (fileExists(entry)) {
            archive.addFile(fileNamePart(entry), entry);
        } else {
            skipped(entry, "Cannot archive \"" + entry + "\": " +
                               (directoryExists(entry) ? "it is a directory; list it as a directory" : "no such file"));
        }
    }
    archive.close(); // with nothing added, libzip makes no file
}

namespace {

// The storage database of the file at source, written whole to output, the file's bytes copied by
// the system after the header.
void storeFile(const std::string& source, std::string_view name, const std::string& output, std::int32_t runDate) {
    copyFileAtomic(source, output, [&](std::uint64_t size) {
        try {
            return storageHeader(size, name, runDate);
        } catch (const Error& e) {
            throw Error("Cannot store \"" + source + "\": " + e.what());
        }
    });
}

struct TemporaryFile {
    std::string path;
    ~TemporaryFile() {
        if (!path.empty())
            removeFile(path);
    }
};

class StoreRun {
public:
    StoreRun(const StoreRequest& request, TaskHost& host)
        : m_request(request), m_options(request.options), m_run(host, request.setup, request.sources.size()),
          m_inputs(request.sources), m_queued(queuesOutputs(m_options.destination, request.setup)) {}

    TaskReport run() {
        if (m_options.mode == StorageMode::EachFile)
            storeEach();
        else
            storeArchive();
        return m_run.finish(Prompt{MsgStoreComplete, PromptKind::Information, {}});
    }

private:
    std::string folder() const {
        const std::string& f = m_options.destination.folder;
        return f.empty() ? std::string() : withTrailingSeparator(f);
    }

    void storeEach() {
        for (const std::string& entry : m_request.sources) {
            if (!fileExists(entry)) {
                m_run.skipped(entry, SkipReason::Missing,
                              "Cannot store \"" + entry + "\": " +
                                  (isDirectoryEntry(entry) || directoryExists(entry)
                                       ? "a directory is stored only in an archive"
                                       : "no such file"));
                continue;
            }
            if (!m_run.entry(entry, [&] { storeOne(entry); }))
                return;
        }
    }

    void storeOne(const std::string& entry) {
        const std::string besideSource = outputNameFor(entry);
        std::string output = besideSource;
        if (m_queued) {
            output = tempDirectory() + fileNamePart(besideSource);
        } else if (m_options.destination.kind == DestinationKind::IntoFolder) {
            // Written where a move from beside the source would put it, unless a file is there.
            const std::string moved = folder() + fileNamePart(besideSource);
            if (!pathExists(moved))
                output = moved;
        }
        m_inputs.checkOutput(output);
        storeFile(entry, fileNamePart(entry), output, m_request.setup.runDate);
        put(entry, output);
    }

    void storeArchive() {
        const std::string& title = m_options.archiveTitle;
        const std::string fileName = safeFileName(title);
        const std::string output = (m_queued ? tempDirectory() : folder()) + fileName + ".pdb";
        m_run.entry(title, [&] {
            m_inputs.checkOutput(output);
            TemporaryFile archive{temporaryArchivePath(tempDirectory(), fileName)};
            makeArchive(m_request.sources, archive.path, [&](const std::string& entry, const std::string& text) {
                m_run.skipped(entry, SkipReason::Missing, text);
            });
            m_run.host().yield();
            if (!fileExists(archive.path))
                return; // nothing to pack: no archive, no database
            storeFile(archive.path, title, output, m_request.setup.runDate);
            put(title, output);
        });
    }

    void put(const std::string& entry, const std::string& output) {
        if (!m_queued) {
            m_run.written(entry, output);
            return;
        }
        const std::string queued = queueOutput(m_options.destination, m_request.setup, output);
        removeFile(output);
        m_run.written(entry, queued, true);
    }

    const StoreRequest& m_request;
    const StoreOptions& m_options;
    TaskRun m_run;
    InputGuard m_inputs;
    bool m_queued;
};

} // namespace

TaskReport storeFiles(const StoreRequest& request, TaskHost& host) {
    return StoreRun(request, host).run();
}

} // namespace folidex
