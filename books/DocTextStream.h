#pragma once
// A DOC e-book's text written to a file as it is decoded, in memory that does not grow with the
// book: the database is read through one reused window, the text made in one reused buffer, and a
// plain book's bytes are copied by the system.
#include "core/Bytes.h"
#include "core/DocLayout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace folidex {

class InputFile;
class OutputFile;

// A database file as the streaming decoder reads it: each view comes out of one window of the file,
// read again only when a view leaves it.
class DatabaseFileViews final : public DocFileBytes {
public:
    static constexpr std::size_t kWindow = 256 * 1024;

    explicit DatabaseFileViews(const InputFile& file, std::size_t window = kWindow);
    std::uint64_t size() const override;
    // Throws Error naming the file when it has become shorter than it was.
    std::string_view at(std::uint64_t offset, std::size_t n) override;
    // Throws Error naming the file when it has become shorter than it was.
    void copy(std::uint64_t offset, std::size_t n, char* to) const override;

private:
    void readExactly(std::uint64_t offset, std::size_t n, char* to) const;

    const InputFile& m_file;
    std::size_t m_windowSize;
    Bytes m_window;
    std::uint64_t m_start = 0; // the file offset of m_window[0]
};

// Where a plain e-book's text lies in its file: from record 1's offset to the end of its last text
// record (docTextRecords), the end of the file for a book whose text records are its last.
struct TextExtent {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};
// read gives the file's bytes at an offset (fewer where it ends). nullopt when the book has no text
// record or its record list is cut off before record 1.
std::optional<TextExtent> plainTextExtent(const std::function<Bytes(std::uint64_t, std::size_t)>& read,
                                          std::uint64_t size);

// Adds the line-end completion of completeLineEnds to text that comes in pieces: each piece's
// completed bytes are appended to out, and a CR at the end of one piece waits for the next one's
// first byte.
class LineEndCompleter {
public:
    void complete(std::string_view piece, Bytes& out);

private:
    bool m_previousCr = false;
};

// Hands the text that docText gives for the e-book in file to sink in pieces, as it is decoded (or
// read, for a plain book). Throws Error naming the file when it cannot be read.
void readDocText(const InputFile& file, DocTextSink& sink, DecodeYield* hook = nullptr);

// Writes the text that docText gives for the e-book in file to out, with its line ends completed
// when asked. Throws Error naming the file when it cannot be read, or the output when it cannot be
// written.
void writeDocText(const InputFile& file, OutputFile& out, bool completeLines, DecodeYield* hook = nullptr);

} // namespace folidex
