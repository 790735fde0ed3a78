#include "transfer/DocTextStream.h"

#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"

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
        if (m_file.readInto(offset, m_window.data(), length) != length)
            throw Error("Cannot read file \"" + m_file.path() + "\": it became shorter while it was read");
        m_window.resize(length);
        m_start = offset;
    }
    return std::string_view(m_window).substr(static_cast<std::size_t>(offset - m_start));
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

void writeDocText(const InputFile& file, OutputFile& out, bool completeLines, DecodeYield* hook) {
    // The header and the first two record entries say what kind of book it is and where its text is.
    const Bytes head = file.read(0, kRecordListOffset + 2 * RecordEntry::Size);
    const ByteReader r(head);
    auto entryOffset = [&](std::size_t i) -> std::optional<std::uint32_t> {
        const std::size_t at = kRecordListOffset + RecordEntry::Size * i;
        return r.has(at, 4) ? std::optional<std::uint32_t>(r.u32(at)) : std::nullopt;
    };
    const std::optional<std::uint32_t> record0 = entryOffset(0);
    const Bytes compression = record0 ? file.read(*record0, 2) : Bytes();
    OutputTextSink sink(out, completeLines);
    if (compression.size() == 2 && ByteReader(compression).u16(0) == 2) {
        DatabaseFileViews views(file);
        DecodeDocText(views, sink, hook);
        return;
    }
    const std::optional<std::uint32_t> start = entryOffset(1);
    if (!r.has(HeaderField::RecordCount, 2) || r.u16(HeaderField::RecordCount) < 2 || !start || *start >= file.size())
        return;
    if (!completeLines) {
        out.copyFrom(file, *start, file.size() - *start);
        return;
    }
    ChunkReader chunks(file, *start);
    for (std::string_view c = chunks.next(); !c.empty(); c = chunks.next())
        sink.write(c);
}

} // namespace folidex
