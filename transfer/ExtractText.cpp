#include "transfer/ExtractText.h"

#include "core/ByteText.h"
#include "core/DocLayout.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "core/TaskRun.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "transfer/DocTextStream.h"
#include "transfer/TransferSupport.h"

#include <algorithm>

namespace folidex {

std::string extractFolder(std::string_view saveTo) {
    const std::size_t sep = saveTo.rfind(kDirSeparator);
    return sep == std::string_view::npos ? std::string() : std::string(saveTo.substr(0, sep + 1));
}

Bytes completeLineEnds(std::string_view text) {
    Bytes out;
    out.reserve(text.size() + text.size() / 16 + 16);
    LineEndCompleter().complete(text, out);
    return out;
}

std::string docTitle(std::string_view file) {
    return nameFieldText(file.substr(0, std::min<std::size_t>(31, file.size())));
}

namespace {

// The record list entry i's offset, when the file holds it.
std::optional<std::uint32_t> recordOffset(std::string_view file, std::size_t i) {
    const ByteReader r(file);
    const std::size_t at = kRecordListOffset + RecordEntry::Size * i;
    return r.has(at, 4) ? std::optional<std::uint32_t>(r.u32(at)) : std::nullopt;
}

// The text's bytes as they lie in the file, for a plain e-book: from record 1's offset to the end of
// its last text record.
std::string_view plainText(std::string_view file) {
    const std::optional<TextExtent> extent = plainTextExtent(
        [&](std::uint64_t offset, std::size_t n) {
            return offset < file.size() ? Bytes(file.substr(static_cast<std::size_t>(offset), n)) : Bytes();
        },
        file.size());
    return extent ? file.substr(extent->start, extent->end - extent->start) : std::string_view();
}

bool compressed(std::string_view file) {
    const std::optional<std::uint32_t> record0 = recordOffset(file, 0);
    const ByteReader r(file);
    return record0 && r.has(*record0, 2) && r.u16(*record0) == 2;
}

} // namespace

Bytes docText(std::string_view file, DecodeYield* hook) {
    if (compressed(file))
        return DecodeDocText(file, hook);
    return Bytes(plainText(file));
}

std::string extractedFileName(const std::string& source, std::string_view file, bool useTitle,
                              std::string_view codePage) {
    if (useTitle)
        return safeFileName(fromCodePage(docTitle(file), codePage) + ".txt");
    return fileNamePart(source) + ".txt";
}

std::string codePageAfter(ChineseConversion conversion, std::string_view codePage) {
    switch (conversion) {
    case ChineseConversion::Big5ToGb:
        return "CP936";
    case ChineseConversion::GbToBig5:
        return "CP950";
    case ChineseConversion::None:
        break;
    }
    return std::string(codePage);
}

std::string bookmarksFileName(const std::string& textFile) {
    const std::string stem = textFile.ends_with(".txt") ? textFile.substr(0, textFile.size() - 4) : textFile;
    return stem + ".bookmarks.txt";
}

Book extractedBook(std::string_view file, const ExtractOptions& options, std::string_view codePage, DecodeYield* hook) {
    Book book;
    book.text = docText(file, hook);
    try {
        book.bookmarks = readDocBookmarks(PalmDatabaseView(file));
    } catch (const FormatError&) {
        // too short to hold a header: no bookmarks
    }
    // A bookmark past the text (another maker's slip) points at its end.
    for (Bookmark& m : book.bookmarks)
        m.offset = std::min(m.offset, book.text.size());
    // Each step keeps the bookmarks at their places (the Chinese conversion keeps every length).
    convertChinese(book.text, options.chinese());
    for (Bookmark& m : book.bookmarks)
        convertChinese(m.name, options.chinese());
    if (options.completeLineEnds) {
        Bytes completed;
        completed.reserve(book.text.size() + book.text.size() / 16 + 16);
        OffsetCursor cursor(&book.bookmarks);
        LineEndCompleter completer;
        std::size_t from = 0;
        while (from < book.text.size()) {
            cursor.reach(from, completed.size());
            const std::size_t to = std::min(book.text.size(), std::max(cursor.next(), from + 1));
            completer.complete(std::string_view(book.text).substr(from, to - from), completed);
            from = to;
        }
        cursor.finish(completed.size());
        book.text = std::move(completed);
    }
    if (options.encoding != TextEncoding::Device) {
        const std::string from = codePageAfter(options.chinese(), codePage);
        const std::string to =
            options.encoding == TextEncoding::Utf8 ? std::string("UTF-8") : std::string(options.encodingName);
        Bytes converted;
        OffsetCursor cursor(&book.bookmarks);
        std::size_t at = 0;
        while (at < book.text.size()) {
            cursor.reach(at, converted.size());
            const std::size_t end = std::min(book.text.size(), cursor.next());
            converted += convertText(std::string_view(book.text).substr(at, end - at), from, to).text;
            at = end;
        }
        cursor.finish(converted.size());
        book.text = std::move(converted);
        for (Bookmark& m : book.bookmarks)
            m.name = convertText(m.name, from, to).text;
    }
    return book;
}

namespace {

// One e-book into the folder.
void extractOne(TaskRun& run, const std::string& source, const std::string& folder, const ExtractOptions& options,
                const std::string& codePage, const InputGuard& inputs) {
    if (!fileExists(source))
        throw Error("Cannot read \"" + source + "\": " +
                    (isDirectoryEntry(source) || directoryExists(source) ? "it is a directory, not a Palm DOC file"
                                                                         : "no such file"));
    const InputFile file(source);
    // The header says what the file is and what its text is called; the text is written as it is
    // decoded (or copied by the system from a plain book).
    const Bytes head = file.read(0, DatabaseHeader::Size);
    if (databaseKind(head) != DatabaseKind::DocBook) {
        run.skipped(source, SkipReason::WrongKind, "\"" + source + "\" is not a Palm DOC file",
                    Prompt{MsgNotDoc, PromptKind::Error, fileNamePart(source)});
        return;
    }
    const std::string output = folder + extractedFileName(source, head, options.titleAsFileName, codePage);
    inputs.checkOutput(output);

    // A file of that name is replaced only when the host confirms it.
    OutputFile out(
        output,
        OutputOptions(WhenTaken::Replace).replacingOnly(run.replaceRule()).noWiderThan(outputModeFor({source})));
    HostDecodeYield hook(run.host());
    std::size_t withoutForm = 0;
    if (options.bookmarks) {
        // The bookmarks point into the text as written, so the text is made whole first.
        const Book book = extractedBook(file.readAll(), options, codePage, &hook);
        const std::string listPath = bookmarksFileName(output);
        inputs.checkOutput(listPath);
        OutputFile list(listPath, OutputOptions(WhenTaken::Replace).replacingOnly(run.replaceRule()));
        Bytes lines;
        for (const Bookmark& m : book.bookmarks)
            lines += std::to_string(m.offset) + "\t" + m.name + "\n";
        list.write(lines);
        out.write(book.text);
        list.commit();
        run.written(source, out.commit(), false, withoutForm);
        return;
    }
    if (options.chinese() == ChineseConversion::None && options.encoding == TextEncoding::Device) {
        writeDocText(file, out, options.completeLineEnds, &hook);
    } else {
        // The code conversions take the whole text: a double-byte character may span two records.
        Bytes text = docText(file.readAll(), &hook);
        convertChinese(text, options.chinese());
        if (options.completeLineEnds)
            text = completeLineEnds(text);
        if (options.encoding != TextEncoding::Device) {
            ConvertedText converted =
                convertText(text, codePageAfter(options.chinese(), codePage),
                            options.encoding == TextEncoding::Utf8 ? std::string_view("UTF-8") : options.encodingName);
            text = std::move(converted.text);
            withoutForm = converted.withoutForm;
        }
        out.write(text);
    }
    run.written(source, out.commit(), false, withoutForm);
}

} // namespace

TaskReport extractText(const ExtractRequest& request, TaskHost& host) {
    TaskRun run(host, request.setup, request.sources.size());
    host.setProgress(0);
    const InputGuard inputs(request.sources);
    const std::string folder = extractFolder(request.options.saveTo);
    const std::string codePage = deviceCodePage(request.setup.codePage);
    const int share = request.sources.empty() ? 0 : kProgressMax / static_cast<int>(request.sources.size());
    int total = 0;
    for (const std::string& source : request.sources) {
        if (!run.entry(source, [&] { extractOne(run, source, folder, request.options, codePage, inputs); }))
            break;
        total += share;
        host.setProgress(std::min(total, kProgressMax));
        host.yield();
    }
    return run.finish(Prompt{MsgBatchComplete, PromptKind::Question, std::to_string(request.sources.size())});
}

} // namespace folidex
