#include "transfer/MergeDatabases.h"

#include "core/ByteText.h"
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
#include <cstring>

namespace folidex {

// A longer code is refused rather than cut, since its first four bytes would be a different code.
std::array<char, 4> mergeCode(std::string_view code, std::string_view what) {
    if (code.size() > 4)
        throw Error("The " + std::string(what) + " \"" + std::string(code) +
                    "\" is longer than four characters; a code has at most four");
    return DatabaseHeader::code(code);
}

namespace {

// What the second pass needs of each input; sizes are 64-bit because they describe files, not
// loaded bytes.
struct Input {
    std::uint64_t size = 0;
    std::size_t count = 0;
    std::uint64_t first = 0; // the first record's offset, clipped to the file
};

// An input's record count and where its data area starts; throws Error naming it when it cannot be
// merged.
Input checkedInput(const MergeInput& input) {
    const std::string_view head = input.head;
    const ByteReader r(head);
    if (head.size() >= DatabaseHeader::Size && (r.u16(HeaderField::Attributes) & AttrResourceDatabase))
        throw Error("Cannot merge \"" + input.name +
                    "\": it is a resource database (an application or its resources); only databases of "
                    "records can be merged");
    if (const DatabaseFault fault = databaseFault(head, input.size))
        throw Error("Cannot merge: " + fault.about(input.name));
    Input in{input.size, r.u16(HeaderField::RecordCount), input.size}; // no records: no data area
    if (in.count > 0)
        in.first = r.u32(kRecordListOffset);
    return in;
}

} // namespace

void checkMergeInput(const MergeInput& input) {
    checkedInput(input);
}

MergeLayout mergeLayout(const std::vector<MergeInput>& inputs, const MergeOptions& options, std::int32_t runDate,
                        const MergeProgress& progress) {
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
    std::vector<Input> found;
    std::size_t total = 0;
    for (const MergeInput& input : inputs) {
        const std::string_view head = input.head;
        const Input in = checkedInput(input);
        if (total == 0) {
            if (!options.newTitle)
                std::memcpy(h.name.data(), head.data() + HeaderField::Name, h.name.size());
            if (!options.newType)
                std::memcpy(h.type.data(), head.data() + HeaderField::Type, 4);
            if (!options.newCreator)
                std::memcpy(h.creator.data(), head.data() + HeaderField::Creator, 4);
        }
        total += in.count;
        found.push_back(in);
    }
    if (total > 0xFFFF)
        throw Error("Cannot merge: the inputs hold " + std::to_string(total) +
                    " records, more than one database can list (65535)");
    h.recordCount = static_cast<std::uint16_t>(total);

    std::uint64_t size = kRecordListOffset + RecordEntry::Size * total;
    for (const Input& in : found)
        size += in.size - in.first;
    if (size > 0xFFFFFFFFu)
        throw Error("Cannot merge: the merged database would be larger than 4 GB");

    MergeLayout layout;
    appendHeader(layout.head, h);
    appendZeros(layout.head, RecordEntry::Size * total);

    // Second pass: each input's records moved by where its data area lands.
    std::size_t j = 0;
    std::uint64_t base = layout.head.size();
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Input& in = found[i];
        const ByteReader r(inputs[i].head);
        for (std::size_t k = 0; k < in.count; ++k) {
            // Within in.first and in.size: databaseFault has seen to it.
            const std::uint64_t old = r.u32(kRecordListOffset + RecordEntry::Size * k);
            putRecordEntry(layout.head, j,
                           {static_cast<std::uint32_t>(old - in.first + base), kMergeRecordAttributes,
                            static_cast<std::uint32_t>(j + 1)});
            ++j;
            if (progress)
                progress(j, total);
        }
        layout.dataStarts.push_back(in.first);
        base += in.size - in.first;
    }
    return layout;
}

Bytes mergeDatabaseBytes(const std::vector<std::string_view>& files, const std::vector<std::string>& names,
                         const MergeOptions& options, std::int32_t runDate, const MergeProgress& progress) {
    std::vector<MergeInput> inputs;
    for (std::size_t i = 0; i < files.size(); ++i)
        inputs.push_back({files[i], files[i].size(), i < names.size() ? names[i] : std::string()});
    const MergeLayout layout = mergeLayout(inputs, options, runDate, progress);
    Bytes out = layout.head;
    // A data start is at most the input's size, so substr stays in range and yields nothing for an
    // input without records.
    for (std::size_t i = 0; i < files.size(); ++i)
        out.append(files[i].substr(static_cast<std::size_t>(layout.dataStarts[i])));
    return out;
}

bool holdsMergedDatabase(const std::string& path) {
    try {
        const InputFile file(path);
        const Bytes head = file.read(0, DatabaseHeader::Size);
        if (head.size() < DatabaseHeader::Size ||
            (ByteReader(head).u16(HeaderField::Attributes) & AttrResourceDatabase))
            return false;
        const std::size_t count = ByteReader(head).u16(HeaderField::RecordCount);
        // With no records there are no entries to test, so the size is the only mark left.
        if (count == 0)
            return file.size() == DatabaseHeader::Size;
        const Bytes list = file.read(kRecordListOffset, RecordEntry::Size * count);
        if (list.size() < RecordEntry::Size * count)
            return false;
        const ByteReader r(list);
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t at = RecordEntry::Size * j;
            // An entry is a four-byte offset, the attribute byte and a three-byte ID. The third
            // entry (j = 2) must hold 0x40 and then 00 00 03.
            if (r.u8(at + 4) != kMergeRecordAttributes || r.readBE(at + 5, 3) != j + 1)
                return false;
        }
        return true;
    } catch (const Error&) {
        return false;
    }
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
    TaskRun run(host, request.setup, request.sources);
    host.setProgress(0);
    const bool queued = queuesOutputs(options.destination, request.setup);
    const std::string folder = queued || options.destination.folder.empty()
                                   ? std::string()
                                   : withTrailingSeparator(options.destination.folder);
    const std::string output = folder + options.outputName;
    InstallStaging staging(run, options.destination);

    // Refused before anything is read or written.
    const bool ready = run.entry(output, [&] {
        if (options.newType)
            mergeCode(options.type, "type");
        if (options.newCreator)
            mergeCode(options.creator, "creator");
        if (!queued)
            InputGuard(request.sources).checkOutput(output);
    });
    if (!ready || run.report().failure() != nullptr)
        return run.finish();
    // Only the headers and record lists are read; the data areas are copied by the system. Each input
    // is an entry of its own: one that cannot be read fails by its name, and no merge is tried.
    std::vector<Bytes> heads;
    std::vector<MergeInput> inputs;
    for (const std::string& source : request.sources) {
        const std::string ext = lowerExtension(source);
        if (ext != ".pdb" && ext != ".prc") {
            run.skipped(source, SkipReason::WrongKind,
                        "\"" + shownEntry(source) + "\" is not merged: only .pdb and .prc files take part");
            continue;
        }
        const bool read = run.entry(source, [&] {
            const InputFile file(source);
            Bytes head = readDatabaseHead(file);
            checkMergeInput({head, file.size(), source});
            heads.push_back(std::move(head));
            inputs.push_back({{}, file.size(), source});
        });
        if (!read)
            return run.finish();
    }
    if (run.report().failure() != nullptr)
        return run.finish();
    for (std::size_t i = 0; i < inputs.size(); ++i)
        inputs[i].head = heads[i];

    run.entry(output, [&] {
        const MergeLayout layout = mergeLayout(
            inputs, options, runDateIn(request.setup, options.dateEpoch), [&host](std::size_t done, std::size_t total) {
                host.setProgress(static_cast<int>(std::min<std::size_t>(done * kProgressMax / total, kProgressMax)));
                host.yield();
            });
        // Opened one at a time, so that any number of inputs can be merged; an input that has become
        // shorter since its list was read fails the merge, naming it.
        auto fill = [&](OutputFile& out) {
            out.write(layout.head);
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                const InputFile file(inputs[i].name);
                out.copyFrom(file, layout.dataStarts[i], inputs[i].size - layout.dataStarts[i]);
            }
        };
        if (queued) {
            OutputFile staged = staging.output(fileNamePart(options.outputName));
            fill(staged);
            run.written(output, staging.queue(staged.commit()), true);
            return;
        }
        std::vector<std::string> merged;
        for (const MergeInput& input : inputs)
            merged.push_back(input.name);
        OutputFile out(output, replacingOwnKind(run, holdsMergedDatabase).noWiderThan(outputModeFor(merged)));
        fill(out);
        run.written(output, out.commit());
    });
    return run.finish(Prompt{MsgMergeComplete, PromptKind::Question, {}});
}

} // namespace folidex
