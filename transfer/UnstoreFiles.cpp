#include "transfer/UnstoreFiles.h"

#include "core/ByteText.h"
#include "core/Bytes.h"
#include "core/PalmDatabase.h"
#include "core/TaskRun.h"
#include "platform/Files.h"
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

namespace {

void unstoreOne(TaskRun& run, const std::string& source, const std::string& folder, const InputGuard& inputs) {
    const Bytes file = readFile(source);
    if (databaseKind(file) != DatabaseKind::StoredFile) {
        run.skipped(source, SkipReason::WrongKind, "\"" + source + "\" is not a Folidex file",
                    Prompt{MsgNotStorage, PromptKind::Error, {}});
        return;
    }
    const std::string name = storedFileName(file);
    run.host().notice(name);
    const std::string output = folder + safeFileName(name);
    inputs.checkOutput(output);
    writeFileAtomic(output, storedFileBytes(file));
    run.written(source, output);
}

} // namespace

TaskReport unstoreFiles(const UnstoreRequest& request, TaskHost& host) {
    if (request.sources.empty())
        return {};
    TaskRun run(host, request.setup, request.sources.size());
    host.setProgress(0);
    const std::string folder =
        request.options.folder.empty() ? std::string() : withTrailingSeparator(request.options.folder);
    const InputGuard inputs(request.sources);
    const int share = kProgressMax / static_cast<int>(request.sources.size());
    int total = 0;
    for (const std::string& source : request.sources) {
        if (lowerExtension(source) != ".pdb" || !fileExists(source)) {
            run.skipped(source, fileExists(source) ? SkipReason::WrongKind : SkipReason::Missing,
                        "\"" + source + "\" is not a Folidex file: " +
                            (fileExists(source) ? "only .pdb files hold stored files" : "no such file"));
            continue; // only the databases looked at move the progress
        }
        if (!run.entry(source, [&] { unstoreOne(run, source, folder, inputs); }))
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
