/*
 * Takes files stored inside Palm databases out again, each under the name kept in its database
 * header. BtnC2Click goes through the list in order: it checks the database's type, derives the
 * output name, makes sure no input would be overwritten and writes the contents. Entries that fail
 * go to options.onEntryFailed when it is set; otherwise errors reach the host or the caller.
 */
#include "transfer/FileRetrieve.h"

#include "core/Bytes.h"
#include "core/Error.h"
#include "core/Messages.h"
#include "platform/Files.h"

#include <algorithm>

namespace folidex {

bool IsStorageDatabase(std::string_view file) {
    // In a Palm database header the type lies at byte 60 and the creator at 64, so one comparison
    // of eight bytes tests both.
    return file.size() >= 68 && file.substr(60, 8) == "FileZerk";
}

std::string StoredFileName(std::string_view file) {
    return TrimmedName(file.substr(0, std::min<std::size_t>(32, file.size())));
}

std::string_view StoredFile(std::string_view file) {
    const ByteReader r(file);
    // Byte 78 holds the first record's offset. The contents run from there to the end of the file,
    // and an offset at or past the end gives an empty file.
    if (!r.has(78, 4))
        return {};
    const std::size_t start = r.u32(78);
    return start < file.size() ? file.substr(start) : std::string_view();
}

FileRetrieveResult BtnC2Click(const std::vector<std::string>& SourceList, const FileRetrieveOptions& options,
                              TaskHost& host) {
    FileRetrieveResult result;
    result.ToFileDir = options.ToFileDir;
    if (SourceList.empty())
        return result;
    host.setProgress(0);
    if (!result.ToFileDir.empty()) // empty: the current directory
        result.ToFileDir = AddBackslash(result.ToFileDir);
    const std::string& directory = result.ToFileDir;
    const BatchInputs inputs(SourceList);
    // The division is safe because an empty list has already returned.
    const int share = kProgressMax / static_cast<int>(SourceList.size());
    int total = 0;
    for (const std::string& entry : SourceList) {
        if (LowerExtension(entry) != ".pdb" || !fileExists(entry)) {
            if (options.onEntryFailed)
                options.onEntryFailed("\"" + entry + "\" is not a Folidex file: " +
                                      (fileExists(entry) ? "only .pdb files hold stored files" : "no such file"));
            continue;
        }
        try {
            const Bytes file = readFile(entry);
            if (!IsStorageDatabase(file)) {
                if (options.onEntryFailed)
                    options.onEntryFailed("\"" + entry + "\" is not a Folidex file");
                else
                    host.message(MsgNotStorage, BoxKind::Error);
            } else {
                const std::string name = StoredFileName(file);
                host.notice(name);
                const std::string output = directory + SafeFileName(name);
                // Checked before the write, since a stored name may equal that of a database in
                // the list.
                inputs.checkOutput(output);
                writeFileAtomic(output, StoredFile(file));
                host.fileWritten(output);
            }
        } catch (const Error& e) {
            // Without a callback the first error ends the whole batch; with one, the loop goes on.
            if (!options.onEntryFailed)
                throw;
            options.onEntryFailed(e.what());
        }
        host.yield();
        total += share;
        host.setProgress(std::min(total, kProgressMax));
    }
    host.setProgress(kProgressMax);
    result.clearList = host.message(MsgBatchComplete, BoxKind::Question, std::to_string(SourceList.size()));
    host.setProgress(0);
    return result;
}

} // namespace folidex
