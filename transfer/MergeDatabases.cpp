#include "transfer/MergeDatabases.h"

#include "core/ByteText.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "core/TaskRun.h"
#include "ebook/TaskOutputs.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/OutputFile.h"
#include "transfer/TransferSupport.h"

#include <algorithm>
#include <cstring>

namespace folidex {

std::array<char, 4> mergeCode(std::string_view code, std::string_view what) {
    if (code.size() > 4)
        throw Error("The " + std::string(what) + " \"" + std::string(code) +
                    "\" is longer than four characters; a code has at most four");
    return DatabaseHeader::code(code);
}

namespace {

struct Input {
    std::string_view file;
    std::size_t count = 0;
    std::size_t first = 0; // the first record's offset, clipped to the file
};

} // namespace

Bytes mergeDatabaseBytes(const std::vector<std::string_view>& files, const std::vector<std::string>& names,
                         const MergeOptions& options, std::int32_t runDate, const MergeProgress& progress) {
    DatabaseHeader h;
    if (options.newTitle) {
        const std::string_view title = trimBlankBytes(options.title);
        h.setTitle(title.empty() ? "Untitled" : title);
    }
    if (options.newType)
        h.type = mergeCode(options.type, "type");
    if (options.newCreator)
        h.creator = mergeCode(options.creator, "creator");
    h.attributes = AttrBackup;
    h.creationDate = runDate;
    h.modificationDate = runDate;

    // First pass: the record counts, and the name and codes of the first input.
    std::vector<Input> inputs;
    std::size_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string_view file = files[i];
        const std::string& name = i < names.size() ? names[i] : std::string();
        if (file.size() < DatabaseHeader::Size)
            throw Error("Cannot merge \"" + name + "\": it is not a Palm database (shorter than a database header)");
        const ByteReader r(file);
        if (r.u16(HeaderField::Attributes) & AttrResourceDatabase)
            throw Error("Cannot merge \"" + name +
                        "\": it is a resource database (an application or its resources); only databases of "
                        "records can be merged");
        Input in{file, r.u16(HeaderField::RecordCount), file.size()}; // no records: no data area
        if (total == 0) {
            if (!options.newTitle)
                std::memcpy(h.name.data(), file.data() + HeaderField::Name, h.name.size());
            if (!options.newType)
                std::memcpy(h.type.data(), file.data() + HeaderField::Type, 4);
            if (!options.newCreator)
                std::memcpy(h.creator.data(), file.data() + HeaderField::Creator, 4);
        }
        if (in.count > 0) {
            if (!r.has(kRecordListOffset, RecordEntry::Size * in.count))
                throw Error("Cannot merge \"" + name + "\": the file ends inside its record list");
            in.first = std::min<std::size_t>(r.u32(kRecordListOffset), file.size());
        }
        total += in.count;
        inputs.push_back(in);
    }
    if (total > 0xFFFF)
        throw Error("Cannot merge: the inputs hold " + std::to_string(total) +
                    " records, more than one database can list (65535)");
    h.recordCount = static_cast<std::uint16_t>(total);

    std::size_t size = kRecordListOffset + RecordEntry::Size * total;
    for (const Input& in : inputs)
        size += in.file.size() - in.first;
    if (size > 0xFFFFFFFFu)
        throw Error("Cannot merge: the merged database would be larger than 4 GB");

    Bytes out;
    out.reserve(size);
    appendHeader(out, h);
    appendZeros(out, RecordEntry::Size * total);

    // Second pass: each input's records moved by where its data area lands.
    std::size_t j = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        const ByteReader r(in.file);
        const std::size_t base = out.size();
        for (std::size_t k = 0; k < in.count; ++k) {
            const std::size_t old = r.u32(kRecordListOffset + RecordEntry::Size * k);
            if (old < in.first || old > in.file.size())
                throw Error("Cannot merge \"" + (i < names.size() ? names[i] : std::string()) + "\": its record " +
                            std::to_string(k) + " lies outside its data (offset " + std::to_string(old) + ")");
            putRecordEntry(out, j,
                           {static_cast<std::uint32_t>(old - in.first + base), kMergeRecordAttributes,
                            static_cast<std::uint32_t>(j + 1)});
            ++j;
            if (progress)
                progress(j, total);
        }
        out.append(in.file.substr(in.first));
    }
    return out;
}

TaskReport mergeDatabases(const MergeRequest& request, TaskHost& host) {
    if (request.sources.empty())
        return {};
    MergeOptions options = request.options;
    if (options.newTitle) {
        // Counted in the device code page's bytes: at most 31, ending on a character.
        const std::string codePage = deviceCodePage(request.setup.codePage);
        std::string title = hostToDevice(trimBlankBytes(options.title), codePage).text;
        title.resize(characterSafeLength(title, 31, codePage));
        options.title = std::move(title);
    }
    TaskRun run(host, request.setup, request.sources.size());
    host.setProgress(0);
    const bool queued = queuesOutputs(options.destination, request.setup);
    const std::string folder = queued || options.destination.folder.empty()
                                   ? std::string()
                                   : withTrailingSeparator(options.destination.folder);
    const std::string output = folder + options.outputName;
    InstallStaging staging(run, options.destination);

    run.entry(output, [&] {
        // Refused before anything is read or written.
        if (options.newType)
            mergeCode(options.type, "type");
        if (options.newCreator)
            mergeCode(options.creator, "creator");
        if (!queued)
            InputGuard(request.sources).checkOutput(output);
        std::vector<Bytes> data;
        std::vector<std::string> names;
        for (const std::string& source : request.sources) {
            const std::string ext = lowerExtension(source);
            if (ext != ".pdb" && ext != ".prc") {
                run.skipped(source, SkipReason::WrongKind,
                            "\"" + source + "\" is not merged: only .pdb and .prc files take part");
                continue;
            }
            data.push_back(readFile(source));
            names.push_back(source);
        }
        const std::vector<std::string_view> views(data.begin(), data.end());
        const Bytes merged = mergeDatabaseBytes(
            views, names, options, request.setup.runDate, [&host](std::size_t done, std::size_t total) {
                host.setProgress(static_cast<int>(std::min<std::size_t>(done * kProgressMax / total, kProgressMax)));
                host.yield();
            });
        data.clear();
        if (queued) {
            OutputFile staged = staging.output(fileNamePart(options.outputName));
            staged.write(merged);
            run.written(output, staging.queue(staged.commit()), true);
            return;
        }
        run.written(output, writeOutput(output, merged, replacingOwnKind(run, holdsPalmDatabase)));
    });
    return run.finish(Prompt{MsgMergeComplete, PromptKind::Question, {}});
}

} // namespace folidex
