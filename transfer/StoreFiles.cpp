#include "transfer/StoreFiles.h"

#include "core/ByteText.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/Cleanup.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "platform/PrivateFolder.h"
#include "task/Messages.h"
#include "task/TaskOutputs.h"
#include "task/TaskRun.h"
#include "transfer/TransferSupport.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <zip.h>

namespace folidex {

std::string storedName(std::string_view name, bool utf8) {
    const std::size_t dot = name.rfind('.');
    const std::size_t sep = name.find_last_of(std::string(1, kDirSeparator) + ":");
    std::string_view ext;
    if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep))
        ext = name.substr(dot);
    if (ext.size() >= 32)
        return std::string(name.substr(0, 32));
    std::size_t stem = std::min(name.size() - ext.size(), 32 - ext.size());
    if (utf8)
        stem = utf8SafeLength(name, stem);
    return std::string(name.substr(0, stem)) + std::string(ext);
}

Bytes storageHeader(std::uint64_t size, std::string_view name, std::int32_t runDate) {
    if (size > kStorageMaxFileSize)
        throw Error("the file is too large to store (at most " + std::to_string(kStorageMaxFileSize) + " bytes)");
    const std::size_t n = static_cast<std::size_t>(size / kStorageRecordSize + 1);
    DatabaseHeader h = DatabaseHeader::made(storedName(name), true, runDate, kStorageType, kStorageCreator);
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

namespace {

// A file of the archive, read through InputFile when the archive is written: only a regular file,
// only as many bytes as it had when it was added, and an error that names it.
class FileSource {
public:
    FileSource(std::string path, std::uint64_t size, std::int64_t mtime)
        : m_path(std::move(path)), m_size(size), m_mtime(mtime) {
        zip_error_init(&m_error);
    }
    ~FileSource() { zip_error_fini(&m_error); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    const std::string& failure() const { return m_failure; }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<FileSource*>(state)->handle(data, length, command);
    }

private:
    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        try {
            switch (command) {
            case ZIP_SOURCE_OPEN:
                m_file.emplace(m_path);
                m_at = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_size - m_at));
                const std::size_t got = m_file->readInto(m_at, static_cast<char*>(data), n);
                if (got < n)
                    throw Error("Cannot read file \"" + m_path + "\": it became shorter while it was archived");
                m_at += got;
                return static_cast<zip_int64_t>(got);
            }
            case ZIP_SOURCE_CLOSE:
                m_file.reset();
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->size = m_size;
                st->mtime = static_cast<time_t>(m_mtime);
                st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&m_error, data, length);
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
            }
        } catch (const Error& e) {
            m_failure = e.what();
        } catch (const std::bad_alloc&) {
            m_failure = "Not enough memory to archive \"" + m_path + "\"";
        }
        zip_error_set(&m_error, ZIP_ER_READ, 0);
        return -1;
    }

    std::string m_path;
    std::uint64_t m_size;
    std::int64_t m_mtime;
    std::uint64_t m_at = 0;
    std::optional<InputFile> m_file;
    zip_error_t m_error;
    std::string m_failure;
};

// The kinds of entry in a ZIP archive's Unix attributes, above the permission bits.
constexpr unsigned kZipDirectory = 0040000;
constexpr unsigned kZipRegularFile = 0100000;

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
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // A listed file or directory (a directory's name ends in "/") under its own name, or, when an
    // earlier entry took that name, inside a folder named after the folder it lies in (parentPath,
    // a real path), numbered when that is taken too. Returns the name it is stored under.
    std::string placeTopLevel(const std::string& own, std::string parentPath) {
        const bool folder = own.back() == '/';
        if (!m_names.count(own))
            return own;
        while (parentPath.size() > 1 && parentPath.back() == kDirSeparator)
            parentPath.pop_back();
        const std::string parent = fileNamePart(parentPath);
        const std::string bare = folder ? own.substr(0, own.size() - 1) : own;
        const std::size_t dot = folder ? std::string::npos : bare.rfind('.');
        const std::string stem = dot == std::string::npos || dot == 0 ? bare : bare.substr(0, dot);
        const std::string ext = stem.size() == bare.size() ? std::string() : bare.substr(dot);
        const std::string inside = parent.empty() ? std::string() : parent + "/";
        for (int n = 0;; ++n) {
            if (n == 0 && inside.empty())
                continue;
            const std::string name = inside + (n == 0 ? bare : stem + std::to_string(n) + ext) + (folder ? "/" : "");
            if (m_names.count(name))
                continue;
            if (!inside.empty() && !m_names.count(inside))
                addDirectory(inside, parentPath);
            return name;
        }
    }

    void addDirectory(const std::string& name, const std::string& from) {
        claim(name, from);
        const zip_int64_t index = zip_dir_add(m_zip, name.c_str(), ZIP_FL_ENC_GUESS);
        if (index < 0)
            fail(from);
        setMode(index, kZipDirectory | (fileMode(from) & 0777), from);
        // Its own time, not the time of packing: the same tree gives the same archive.
        if (zip_file_set_mtime(m_zip, static_cast<zip_uint64_t>(index), static_cast<time_t>(modificationTime(from)),
                               0) < 0)
            fail(from);
    }

    void addFile(const std::string& name, const std::string& from) {
        // Opened now to refuse what is no readable regular file, by its own name; read when the
        // archive is written.
        const std::uint64_t size = InputFile(from).size();
        claim(name, from);
        m_sources.push_back(std::make_unique<FileSource>(from, size, modificationTime(from)));
        zip_source_t* src = zip_source_function(m_zip, &FileSource::callback, m_sources.back().get());
        if (!src)
            fail(from);
        const zip_int64_t index = zip_file_add(m_zip, name.c_str(), src, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(src);
            fail(from);
        }
        if (zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) < 0)
            fail(from);
        setMode(index, kZipRegularFile | (fileMode(from) & 0777), from);
    }

    // Every file and folder added, by the path it was read from.
    std::vector<std::string> files() const {
        std::vector<std::string> from;
        for (const auto& [name, path] : m_names)
            from.push_back(path);
        return from;
    }

    void close() {
        if (zip_close(m_zip) < 0) {
            for (const auto& source : m_sources)
                if (!source->failure().empty())
                    throw Error(source->failure());
            throw Error("Cannot make the archive \"" + m_path + "\": " + zip_strerror(m_zip));
        }
        m_zip = nullptr;
        killPoint("archive written");
    }

private:
    void claim(const std::string& name, const std::string& from) {
        const auto [it, added] = m_names.emplace(name, from);
        if (!added)
            throw Error("Cannot archive \"" + from + "\": \"" + it->second + "\" is stored under the same name \"" +
                        name + "\"");
    }
    void setMode(zip_int64_t index, unsigned mode, const std::string& from) {
        if (zip_file_set_external_attributes(m_zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(mode) << 16) < 0)
            fail(from);
    }
    [[noreturn]] void fail(const std::string& from) {
        throw Error("Cannot add \"" + from + "\" to the archive \"" + m_path + "\": " + zip_strerror(m_zip));
    }

    std::string m_path;
    zip_t* m_zip = nullptr;
    std::map<std::string, std::string> m_names;
    std::vector<std::unique_ptr<FileSource>> m_sources; // alive until the archive is written
};

// A directory's tree below it, each path relative to it with "/" between the parts.
void addTree(Archive& archive, const std::string& directory, const std::string& prefix, LinksOut links,
             const std::function<void(const std::string& text)>& leftOut) {
    std::vector<std::string> linksOut;
    const std::vector<TreeEntry> tree = listTree(directory, links, &linksOut);
    if (leftOut)
        for (const std::string& link : linksOut)
            leftOut(leftOutLink(link, directory));
    for (const TreeEntry& e : tree) {
        if (e.isDirectory)
            archive.addDirectory(prefix + e.relativePath + "/", e.path);
        else
            archive.addFile(prefix + e.relativePath, e.path);
    }
}

} // namespace

unsigned makeArchive(const std::vector<std::string>& entries, const std::string& path,
                     const std::function<void(const std::string& entry, const std::string& text)>& skipped,
                     LinksOut links, const std::function<void(const std::string& text)>& leftOut) {
    Archive archive(path);
    for (const std::string& entry : entries) {
        std::string directory;
        if (isDirectoryEntry(entry, &directory)) {
            if (!directoryExists(directory)) {
                skipped(entry, "Cannot archive \"" + directory + "\": no such directory");
                continue;
            }
            // Named after what the folder really is, so that "." or ".." give its own name.
            const std::string real = realPath(directory);
            const std::string own = fileNamePart(real);
            std::string prefix;
            if (!own.empty()) {
                prefix = archive.placeTopLevel(own + "/", directoryPart(real));
                archive.addDirectory(prefix, directory);
            }
            addTree(archive, directory, prefix, links, leftOut);
        } else if (fileExists(entry)) {
            const std::string folder = directoryPart(entry);
            archive.addFile(archive.placeTopLevel(fileNamePart(entry), realPath(folder.empty() ? "." : folder)), entry);
        } else {
            skipped(entry, "Cannot archive \"" + entry + "\": " +
                               (directoryExists(entry) ? "it is a directory; list it as a directory" : "no such file"));
        }
    }
    archive.close(); // with nothing added, libzip makes no file
    return outputModeFor(archive.files());
}

namespace {

// The storage database of the file at source into out, the file's bytes copied by the system after
// the header.
void writeStorage(OutputFile& out, const std::string& source, std::string_view name, std::int32_t runDate) {
    const InputFile in(source);
    try {
        out.write(storageHeader(in.size(), name, runDate));
    } catch (const Error& e) {
        throw Error("Cannot store \"" + source + "\": " + e.what());
    }
    out.copyFrom(in, 0, in.size());
}

bool holdsStorage(const std::string& path) {
    return holdsDatabaseKind(path, DatabaseKind::StoredFile);
}

class StoreRun {
public:
    StoreRun(const StoreRequest& request, TaskHost& host)
        : m_request(request), m_options(request.options), m_run(host, request.setup, request.sources),
          m_inputs(request.sources), m_queued(queuesOutputs(m_options.destination, request.setup)),
          m_codePage(deviceCodePage(request.setup.codePage)) {}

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
                              "Cannot store \"" + shownEntry(entry) + "\": " +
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
        const std::string name = deviceName(fileNamePart(entry));
        const std::int32_t date = runDateIn(m_request.setup, m_options.dateEpoch);
        if (m_queued) {
            OutputFile staged = m_staging.output(fileNamePart(besideSource));
            writeStorage(staged, entry, name, date);
            m_run.written(entry, m_staging.queue(staged.commit()), true);
            return;
        }
        // Into the folder when one is asked for, whatever is there: an existing file is replaced only
        // by the rule of every output (a storage database, or what the host lets go).
        const std::string output = m_options.destination.kind == DestinationKind::IntoFolder
                                       ? folder() + fileNamePart(besideSource)
                                       : besideSource;
        m_inputs.checkOutput(output);
        OutputFile out(output, replacingOwnKind(m_run, holdsStorage).noWiderThan(outputModeFor({entry})));
        writeStorage(out, entry, name, date);
        m_run.written(entry, out.commit());
    }

    void storeArchive() {
        const std::string& title = m_options.archiveTitle;
        const std::string fileName = safeFileName(title) + ".pdb";
        m_run.entry(title, [&] {
            const std::string output = m_queued ? std::string() : folder() + fileName;
            if (!m_queued)
                m_inputs.checkOutput(output);
            // Made in a folder of this user's alone, removed with it however the task ends.
            const PrivateFolder work;
            const std::string archive = work.file(safeFileName(title));
            const unsigned mode = makeArchive(
                m_request.sources, archive,
                [&](const std::string& entry, const std::string& text) {
                    m_run.skipped(entry, SkipReason::Missing, text);
                },
                m_request.links, [&](const std::string& text) { m_run.host().warning(text); });
            if (!fileExists(archive))
                return; // nothing to pack: no archive, no database
            setFileMode(archive, 0600);
            m_run.host().yield();
            if (m_queued) {
                OutputFile staged = m_staging.output(fileName);
                writeStorage(staged, archive, deviceName(title), runDateIn(m_request.setup, m_options.dateEpoch));
                m_run.written(title, m_staging.queue(staged.commit()), true);
                return;
            }
            OutputFile out(output, replacingOwnKind(m_run, holdsStorage).noWiderThan(mode));
            writeStorage(out, archive, deviceName(title), runDateIn(m_request.setup, m_options.dateEpoch));
            m_run.written(title, out.commit());
        });
    }

    // A name from the desktop as the name field holds it.
    std::string deviceName(std::string_view name) const {
        return storedName(hostToDevice(name, m_codePage).text, isUtf8CodePage(m_codePage));
    }

    const StoreRequest& m_request;
    const StoreOptions& m_options;
    TaskRun m_run;
    InputGuard m_inputs;
    bool m_queued;
    InstallStaging m_staging{m_run, m_options.destination};
    std::string m_codePage;
};

} // namespace

TaskReport storeFiles(const StoreRequest& request, TaskHost& host) {
    return StoreRun(request, host).run();
}

} // namespace folidex
