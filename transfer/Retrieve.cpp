/*
 * Turns Palm DOC e-books back into text files, one list entry at a time. BtnC4Click walks the list
 * and hands each entry to DOC2TXT, which reads the whole file, tests its signature, settles and
 * checks the output path, gets the text and writes it. The text is a view that points either into
 * the file's bytes or into one owned buffer; the Chinese conversion and then the line-end
 * completion replace that buffer. An Error ends the batch unless onEntryFailed is set, in which
 * case it is told there and the next entry follows.
 */
#include "transfer/Retrieve.h"

#include "core/DocCodec.h"
#include "core/Error.h"
#include "core/Messages.h"
#include "core/PalmDatabase.h"
#include "ebook/ChineseConvert.h"
#include "platform/Files.h"

#include <algorithm>

namespace folidex {

std::string RetrieveTargetDirectory(std::string_view TxtDoc) {
    const std::size_t sep = TxtDoc.rfind(kDirSeparator);
    return sep == std::string_view::npos ? std::string() : std::string(TxtDoc.substr(0, sep + 1));
}

Bytes CompleteLineEnds(std::string_view text) {
    Bytes out;
    out.reserve(text.size() + text.size() / 16 + 16);
    char previous = '\0';
    bool first = true;
    for (const char c : text) {
        // A pair already complete passes unchanged: "a LF b CR c CR LF" becomes "a CR LF b CR LF c
        // CR LF".
        const bool previousCr = !first && previous == '\r';
        if (previousCr && c != '\n')
            out.push_back('\n');
        else if (!previousCr && c == '\n')
            out.push_back('\r');
        out.push_back(c);
        previous = c;
        first = false;
    }
    return out;
}

bool IsDocBook(std::string_view file) {
    return file.size() >= 68 && file.substr(60, 8) == "TEXtREAd";
}

std::string DocTitle(std::string_view file) {
    return TrimmedName(file.substr(0, std::min<std::size_t>(31, file.size())));
}

namespace {

// The text's bytes as they lie in the file, for a plain e-book: from record 1's offset to the end.
std::string_view plainText(std::string_view file) {
    const ByteReader r(file);
    // The record count lies at 76 and the 8-byte record entries begin at 78, so record 1's offset
    // is at 86. Each range is tested before it is read.
    if (!r.has(76, 2) || r.u16(76) < 2 || !r.has(86, 4))
        return {};
    const std::size_t start = r.u32(86);
    // The offset comes from the file; substr would throw for one past the end.
    return start < file.size() ? file.substr(start) : std::string_view();
}

bool compressed(std::string_view file) {
    const ByteReader r(file);
    if (!r.has(78, 4))
        return false;
    const std::size_t record0 = r.u32(78);
    return r.has(record0, 2) && r.u16(record0) == 2;
}

} // namespace

Bytes DocText(std::string_view file, DecodeYield* hook) {
    if (compressed(file))
        return DecodeDocText(file, hook);
    return Bytes(plainText(file));
}

std::string RetrieveOutputName(const std::string& source, std::string_view file, bool useTitle) {
    if (useTitle)
        return SafeFileName(DocTitle(file) + ".txt");
    return fileNamePart(source) + ".txt";
}

std::string DOC2TXT(const std::string& source, const std::string& targetDirectory, const RetrieveOptions& options,
                    TaskHost& host, const BatchInputs* inputs) {
    const Bytes file = readFile(source);
    if (!IsDocBook(file)) {
        if (options.onEntryFailed)
            options.onEntryFailed("\"" + source + "\" is not a Palm DOC file");
        else
            host.message(MsgNotDoc, BoxKind::Error, fileNamePart(source));
        return {};
    }
    const std::string output = targetDirectory + RetrieveOutputName(source, file, options.udt);
    if (inputs)
        inputs->checkOutput(output);

    // A plain book without conversions is written straight from the file's bytes.
    Bytes owned;
    std::string_view text;
    if (compressed(file)) {
        HostDecodeYield hook(host);
        owned = DecodeDocText(file, &hook);
        text = owned;
    } else {
        text = plainText(file);
    }
    if (options.C4C2) {
        // Decoded text already lies in owned; a plain book's text is still a view of the file and
        // must be copied before it is converted in place.
        if (text.data() != owned.data())
            owned.assign(text);
        ConvertChineseText(owned, options.C4C2R1 ? ChineseBig5ToGb : ChineseGbToBig5);
        text = owned;
    }
    if (options.aad) {
        // The completed text is a new buffer, built before owned gives up the bytes that text may
        // still view.
        owned = CompleteLineEnds(text);
        text = owned;
    }
    writeFileAtomic(output, text);
    host.fileWritten(output);
    return output;
}

BatchResult BtnC4Click(const std::vector<std::string>& SourceList, const RetrieveOptions& options, TaskHost& host) {
    host.setProgress(0);
    const BatchInputs inputs(SourceList);
    // Whole division: 3 entries give 333 each and end at 999; above 1000 entries the share is 0
    // and the bar stays still.
    const int share = SourceList.empty() ? 0 : kProgressMax / static_cast<int>(SourceList.size());
    int total = 0;
    for (const std::string& entry : SourceList) {
        const std::string directory = RetrieveTargetDirectory(options.TxtDoc);
        try {
            if (options.onEntryFailed && !fileExists(entry))
                throw Error("Cannot read \"" + entry + "\": " +
                            (IsDirectoryEntry(entry) || directoryExists(entry)
                                 ? "it is a directory, not a Palm DOC file"
                                 : "no such file"));
            DOC2TXT(entry, directory, options, host, &inputs);
        } catch (const Error& e) {
            if (!options.onEntryFailed)
                throw;
            options.onEntryFailed(e.what());
        }
        total += share;
        host.setProgress(std::min(total, kProgressMax));
        host.yield();
    }
    BatchResult result;
    result.clearList = host.message(MsgBatchComplete, BoxKind::Question, std::to_string(SourceList.size()));
    host.setProgress(0);
    return result;
}

} // namespace folidex
