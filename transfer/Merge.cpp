/*
 * Joins Palm databases in memory: MergePDB reads the accepted entries whole, MergeDatabases builds
 * the new database from them, and the result is written to a folder or to a temporary file that is
 * then installed. The build takes two passes, because the size of the new record list must be
 * known before a record's new offset can be worked out. Codes and output path are checked before
 * the first read, and the temporary file is removed only once its install has succeeded.
 */
#include "transfer/Merge.h"

#include "core/Error.h"
#include "core/Messages.h"
#include "core/PalmDatabase.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstring>

namespace folidex {

std::array<char, 4> MergeCode(std::string_view code, std::string_view what) {
    if (code.size() > 4)
        throw Error("The " + std::string(what) + " \"" + std::string(code) +
                    "\" is longer than four characters; a code has at most four");
    return DatabaseHeader::code(code);
}

namespace {

// The unsigned cast keeps bytes from 0x80 up, which would be negative as signed char and count as
// blank. For all-blank text first is the end and last the beginning, so the comparison yields an
// empty string.
std::string trimSpaces(std::string_view text) {
    auto fit = [](char ch) { return static_cast<unsigned char>(ch) > 0x20; };
    const auto first = std::find_if(text.begin(), text.end(), fit);
    const auto last = std::find_if(text.rbegin(), text.rend(), fit).base();
    return first < last ? std::string(first, last) : std::string();
}

struct Input {
    std::string_view file;
    std::size_t count = 0;
    std::size_t first = 0; // the first record's offset, clipped to the file
};

} // namespace

Bytes MergeDatabases(const std::vector<std::string_view>& files, const std::vector<std::string>& names,
                     const MergeOptions& options, const MergeProgress& progress) {
    DatabaseHeader h;
    if (options.MTR2) {
        const std::string title = trimSpaces(options.MTText);
        h.setTitle(title.empty() ? "Untitled" : title);
    }
    if (options.MCR2) {
        h.type = MergeCode(options.MCT, "type");
        h.creator = MergeCode(options.MCC, "creator");
    }
    h.attributes = AttrBackup;
    h.creationDate = options.runDate;
    h.modificationDate = options.runDate;

    // First pass: the record counts, and the name and codes of the first input.
    std::vector<Input> inputs;
    std::size_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string_view file = files[i];
        const std::string& name = i < names.size() ? names[i] : std::string();
        if (file.size() < DatabaseHeader::Size)
            throw Error("Cannot merge \"" + name + "\": it is not a Palm database (shorter than a database header)");
        const ByteReader r(file);
        Input in{file, r.u16(76), file.size()}; // no records: no data area
        // Holds until an input with records has been counted, so each empty input overwrites the
        // name and codes of the one before. With counts 0, 3, 5 the second input's values stay.
        if (total == 0) {
            if (!options.MTR2)
                std::memcpy(h.name.data(), file.data(), 32);
            if (!options.MCR2) {
                std::memcpy(h.type.data(), file.data() + 60, 4);
                std::memcpy(h.creator.data(), file.data() + 64, 4);
            }
        }
        if (in.count > 0) {
            if (!r.has(kRecordListOffset, RecordEntry::Size * in.count))
                throw Error("Cannot merge \"" + name + "\": the file ends inside its record list");
            // An offset past the end is clipped here so that the size sum below cannot wrap; the
            // second pass then refuses the record itself.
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
    // Record offsets are stored in 32 bits, so a larger file could not be addressed.
    if (size > 0xFFFFFFFFu)
        throw Error("Cannot merge: the merged database would be larger than 4 GB");

    Bytes out;
    out.reserve(size);
    appendHeader(out, h);
    // Reserves the list as zeros so that the data can be appended behind it while putRecordEntry
    // fills the entries in place.
    appendZeros(out, RecordEntry::Size * total);

    // Second pass: each input's records moved by where its data area lands.
    std::size_t j = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        const ByteReader r(in.file);
        // Taken before this input's data is appended, so it is where that data will begin. With
        // first 100 and base 500, a record at 140 moves to 540.
        const std::size_t base = out.size();
        for (std::size_t k = 0; k < in.count; ++k) {
            const std::size_t old = r.u32(kRecordListOffset + RecordEntry::Size * k);
            // An offset equal to the file size is accepted: it is an empty record at the end. One
            // below first would make the subtraction wrap.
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
        // One block from the first record on, so the distances between records, and with them
        // their lengths, stay as they were. Bytes between the record list and the first record are
        // left out.
        out.append(in.file.substr(in.first));
    }
    return out;
}

MergeResult MergePDB(const std::vector<std::string>& SourceList, const MergeOptions& options, TaskHost& host) {
    MergeResult result;
    host.setProgress(0);
    MergeOptions opts = options;
    if (opts.MTR2)
        opts.MTText = trimSpaces(opts.MTText);
    result.MTText = opts.MTText;
    // Called only for the exception; MergeDatabases makes the codes again when it fills the
    // header.
    if (opts.MCR2) { // refused before anything is read or written
        MergeCode(opts.MCT, "type");
        MergeCode(opts.MCC, "creator");
    }

    // Without users this is false, and the merge goes to MSText like an ordinary folder output.
    const bool install = opts.destination == MergeDestination::MSR1 && opts.install && opts.install->userCount() > 0;
    std::string directory;
    if (install)
        directory = opts.temporaryDirectory.empty() ? tempDirectory() : AddBackslash(opts.temporaryDirectory);
    else if (!opts.MSText.empty())
        directory = AddBackslash(opts.MSText);
    const std::string output = directory + opts.MPDB;
    BatchInputs(SourceList).checkOutput(output);

    std::vector<Bytes> data;
    std::vector<std::string> names;
    for (const std::string& entry : SourceList) {
        const std::string ext = LowerExtension(entry);
        if (ext != ".pdb" && ext != ".prc") {
            if (opts.onEntryFailed)
                opts.onEntryFailed("\"" + entry + "\" is not merged: only .pdb and .prc files take part");
            continue;
        }
        data.push_back(readFile(entry));
        names.push_back(entry);
    }
    // Made only after the loop, because the views point into data, and a growing vector could move
    // the bytes they refer to.
    std::vector<std::string_view> views(data.begin(), data.end());
    const Bytes merged = MergeDatabases(views, names, opts, [&host](std::size_t done, std::size_t total) {
        // total is never zero here, since progress is reported only after a record; 3 of 12
        // records give a quarter of kProgressMax.
        host.setProgress(static_cast<int>(std::min<std::size_t>(done * kProgressMax / total, kProgressMax)));
        host.yield();
    });
    // Frees the inputs before writing. The views dangle from here on, but merged holds its own
    // copy.
    data.clear();
    writeFileAtomic(output, merged);
    if (!install) {
        result.output = output;
        host.fileWritten(output);
    }
    result.clearList = host.message(MsgMergeComplete, BoxKind::Question);
    if (install) {
        InstallOutput(opts.install, opts.UList3, output); // throws, keeping the file, when it fails
        removeFile(output);
    }
    host.setProgress(0);
    return result;
}

} // namespace folidex
