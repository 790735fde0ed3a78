#include "transfer/UnstoreFiles.h"

#include "books/DatabaseKind.h"
#include "core/ByteText.h"
#include "core/Bytes.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "task/TaskOutputs.h"
#include "task/TaskRun.h"
#include "transfer/TransferSupport.h"

#include <algorithm>

namespace folidex {

std::string storedFileName(std::string_view file) {
    return nameFieldText(file.substr(0, std::min<std::size_t>(32, file.size())));
}

std::string_view storedFileBytes(std::string_view file) {
    const ByteReader r(file);
    if (!r.has(kRecordListOffset, 4))
        return {};
    const std::size_t start = r.u32(kRecordListOffset);
    return start < file.size() ? file.substr(start) : std::string_view();
}

std::string unstoredFileName(std::string_view stored, std::string_view source) {
    // A name that names no file of its own ("", blanks, "." or "..") gives way to the database's.
    if (stored.find_first_not_of('.') == std::string_view::npos) {
        std::string own = fileNamePart(source);
        if (const std::size_t dot = own.rfind('.'); dot != std::string::npos && dot > 0)
            own.resize(dot);
        return safeFileName(own);
    }
    return safeFileName(stored);
}

namespace {

void unstoreOne(TaskRun& run, const std::string& source, const std::string& folder, const std::string& codePage,
                const InputGuard& inputs) {
    const InputFile file(source);
    const Bytes head = readDatabaseHead(file);
    if (databaseKind(head) != DatabaseKind::StoredFile) {
        // Named by what it is, as the other tasks name what they pass over.
        Bytes list = head;
        if (head.size() >= DatabaseHeader::Size)
            list = file.read(0, kRecordListOffset + RecordEntry::Size * ByteReader(head).u16(HeaderField::RecordCount));
        const std::string what = plausibleDatabase(list, file.size()) ? databaseKindName(head) : "not a Palm database";
        run.skipped(source, SkipReason::WrongKind,
                    "\"" + source + "\" is " + what + ", not a file stored by Folidex: nothing to take out of it",
                    Prompt{MsgNotStorage, PromptKind::Error, {}});
        return;
    }
    // A file taken from a damaged record list would be an empty or a short copy taken for the whole.
    if (const DatabaseFault fault = storedFileFault(head, file.size()))
        throw FormatError(fault.about(source));
    const std::string name = fromCodePage(storedFileName(head), codePage);
    const std::string output = folder + unstoredFileName(name, source);
    inputs.checkOutput(output);
    // Every byte from record 0's offset to the end, copied by the system.
    const std::uint64_t start = ByteReader(head).u32(kRecordListOffset);
    OutputFile out(
        output,
        OutputOptions(WhenTaken::Replace).replacingOnly(run.replaceRule()).noWiderThan(outputModeFor({source})));
    if (start < file.size())
        out.copyFrom(file, start, file.size() - start);
    run.written(source, out.commit());
}

} // namespace

TaskReport unstoreFiles(const UnstoreRequest& request, TaskHost& host) {
    if (request.sources.empty())
        return {};
    TaskRun run(host, request.setup, request.sources);
    host.setProgress(0);
    const std::string folder =
        request.options.folder.empty() ? std::string() : withTrailingSeparator(request.options.folder);
    const InputGuard inputs(request.sources);
    const std::string codePage = deviceCodePage(request.setup.codePage);
    const int share = kProgressMax / static_cast<int>(request.sources.size());
    int total = 0;
    for (const std::string& source : request.sources) {
        if (lowerExtension(source) != ".pdb" || !fileExists(source)) {
            run.skipped(source, fileExists(source) ? SkipReason::WrongKind : SkipReason::Missing,
                        "\"" + shownEntry(source) + "\" is not a Folidex file: " +
                            (fileExists(source)                                    ? "only .pdb files hold stored files"
                             : isDirectoryEntry(source) || directoryExists(source) ? "it is a directory"
                                                                                   : "no such file"));
            continue; // only the databases looked at move the progress
        }
        if (!run.entry(source, [&] { unstoreOne(run, source, folder, codePage, inputs); }))
            break;
        host.yield();
        total += share;
        host.setProgress(std::min(total, kProgressMax));
    }
    if (!run.stopped())
        host.setProgress(kProgressMax);
    return run.finish(Prompt{MsgBatchComplete, PromptKind::Question, std::to_string(request.sources.size())});
}

} // namespace folidex
