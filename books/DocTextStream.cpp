#include "books/DocTextStream.h"

#include "core/DocLayout.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "platform/Processors.h"

#include <algorithm>
#include <optional>

namespace folidex {

DatabaseFileViews::DatabaseFileViews(const InputFile& file, std::size_t window)
    : m_file(file), m_windowSize(std::max<std::size_t>(window, 1)) {}

std::uint64_t DatabaseFileViews::size() const {
    return m_file.size();
}

std::string_view DatabaseFileViews::at(std::uint64_t offset, std::size_t n) {
    if (offset >= m_file.size())
        return {};
    const std::uint64_t want = std::min<std::uint64_t>(n, m_file.size() - offset);
    if (offset < m_start || offset + want > m_start + m_window.size()) {
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(std::max(m_windowSize, n), m_file.size() - offset));
        if (m_window.size() < length)
            m_window.resize(length);
        readExactly(offset, length, m_window.data());
        m_window.resize(length);
        m_start = offset;
    }
    return std::string_view(m_window).substr(static_cast<std::size_t>(offset - m_start));
}

void DatabaseFileViews::copy(std::uint64_t offset, std::size_t n, char* to) const {
    if (offset >= m_file.size())
        return;
    readExactly(offset, static_cast<std::size_t>(std::min<std::uint64_t>(n, m_file.size() - offset)), to);
}

void DatabaseFileViews::readExactly(std::uint64_t offset, std::size_t n, char* to) const {
    if (m_file.readInto(offset, to, n) != n)
        throw Error("Cannot read file \"" + m_file.path() + "\": it became shorter while it was read");
}

void LineEndCompleter::complete(std::string_view piece, Bytes& out) {
    for (const char c : piece) {
        if (m_previousCr && c != '\n')
            out.push_back('\n');
        else if (!m_previousCr && c == '\n')
            out.push_back('\r');
        out.push_back(c);
        m_previousCr = c == '\r';
    }
}

namespace {

// The text pieces into the output, completed on the way when asked.
class OutputTextSink final : public DocTextSink {
public:
    OutputTextSink(OutputFile& out, bool completeLines) : m_out(out), m_complete(completeLines) {}
    void write(std::string_view text) override {
        if (!m_complete) {
            m_out.write(text);
            return;
        }
        m_completed.clear();
        m_completer.complete(text, m_completed);
        m_out.write(m_completed);
    }

private:
    OutputFile& m_out;
    bool m_complete;
    LineEndCompleter m_completer;
    Bytes m_completed;
};

} // namespace

std::optional<TextExtent> plainTextExtent(const std::function<Bytes(std::uint64_t, std::size_t)>& read,
                                          std::uint64_t size) {
    const Bytes head = read(0, kRecordListOffset);
    if (head.size() < kRecordListOffset)
        return std::nullopt;
    const std::size_t count = ByteReader(head).u16(HeaderField::RecordCount);
    if (count < 2)
        return std::nullopt;
    const Bytes list = read(kRecordListOffset, RecordEntry::Size * count);
    const ByteReader entries(list);
    auto entryOffset = [&](std::size_t i) -> std::optional<std::uint64_t> {
        return entries.has(RecordEntry::Size * i, 4) ? std::optional<std::uint64_t>(entries.u32(RecordEntry::Size * i))
                                                     : std::nullopt;
    };
    const std::optional<std::uint64_t> start = entryOffset(1);
    if (!start)
        return std::nullopt;
    std::size_t headerCount = 0;
    if (const std::optional<std::uint64_t> record0 = entryOffset(0)) {
        const Bytes field = read(*record0 + 8, 2);
        if (field.size() == 2)
            headerCount = ByteReader(field).u16(0);
    }
    const std::size_t last = docTextRecords(count, headerCount);
    std::uint64_t end = size;
    if (last + 1 < count)
        end = std::min(size, entryOffset(last + 1).value_or(size));
    if (*start >= end)
        return TextExtent{size, size};
    return TextExtent{*start, end};
}

namespace {

// Record 0's compression word says what kind of book it is, and its text length what a compressed
// book's text comes to (a hint: nothing holds the records to it).
struct DocTextHeader {
    bool compressed = false;
    std::uint64_t textLength = 0;
};

DocTextHeader docTextHeader(const InputFile& file) {
    const Bytes head = file.read(0, kRecordListOffset + RecordEntry::Size);
    const ByteReader r(head);
    const std::optional<std::uint32_t> record0 =
        r.has(kRecordListOffset, 4) ? std::optional<std::uint32_t>(r.u32(kRecordListOffset)) : std::nullopt;
    const Bytes fields = record0 ? file.read(*record0, 8) : Bytes();
    const ByteReader f(fields);
    DocTextHeader header;
    header.compressed = f.has(0, 2) && f.u16(0) == 2;
    if (f.has(4, 4))
        header.textLength = f.u32(4);
    return header;
}

bool compressedDocText(const InputFile& file) {
    return docTextHeader(file).compressed;
}

std::optional<TextExtent> plainTextExtentOf(const InputFile& file) {
    return plainTextExtent([&](std::uint64_t offset, std::size_t n) { return file.read(offset, n); }, file.size());
}

void readPlainText(const InputFile& file, const TextExtent& extent, DocTextSink& sink) {
    ChunkReader chunks(file, extent.start, extent.end - extent.start);
    for (std::string_view c = chunks.next(); !c.empty(); c = chunks.next())
        sink.write(c);
}

} // namespace

void readDocText(const InputFile& file, DocTextSink& sink, DecodeYield* hook) {
    if (compressedDocText(file)) {
        DatabaseFileViews views(file);
        DecodeDocBook(views, sink, hook, kDocTextPiece / 2, usableProcessors());
        return;
    }
    if (const std::optional<TextExtent> extent = plainTextExtentOf(file); extent && extent->start < extent->end)
        readPlainText(file, *extent, sink);
}

void writeDocText(const InputFile& file, OutputFile& out, bool completeLines, DecodeYield* hook) {
    const DocTextHeader header = docTextHeader(file);
    if (!completeLines && !header.compressed) {
        // A plain book's text is copied by the system.
        if (const std::optional<TextExtent> extent = plainTextExtentOf(file); extent && extent->start < extent->end)
            out.copyFrom(file, extent->start, extent->end - extent->start);
        return;
    }
    // Room for the text set aside before it comes (never more than the records can make of a book
    // whose header says more).
    if (header.compressed)
        out.expect(std::min<std::uint64_t>(header.textLength, DocDecodedBound(file.size())));
    OutputTextSink sink(out, completeLines);
    readDocText(file, sink, hook);
}

} // namespace folidex
