// DecodeDocBook on any bytes, read twice: as a whole database file, and as the tokens of two text
// records behind 2100 bytes of plain text, so that their pairs reach into text before their record. Both must equal the
// plain reference decoder, and the batched hook must account for every record and token. The streaming form must give
// the same text and yields, reading only the bytes it asks for and handing the text over in small pieces, also when it
// decodes the records on several threads.
#include "core/DocCodecOracle.h"
#include "core/DocLayout.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace folidex;

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

struct Counter : DecodeYield {
    std::size_t total = 0;
    void yield(std::size_t n) override { total += n; }
};

// Each view is a copy of exactly the bytes asked for, so a read past them shows under the sanitizers.
class ExactViews : public DocFileBytes {
public:
    explicit ExactViews(std::string_view file) : m_file(file) {}
    std::uint64_t size() const override { return m_file.size(); }
    std::string_view at(std::uint64_t offset, std::size_t n) override {
        const std::string_view bytes = offset < m_file.size() ? m_file.substr(offset, n) : std::string_view();
        m_view = std::vector<char>(bytes.begin(), bytes.end());
        return {m_view.data(), m_view.size()};
    }
    void copy(std::uint64_t offset, std::size_t n, char* to) const override {
        if (offset < m_file.size())
            m_file.copy(to, n, offset);
    }

private:
    std::string_view m_file;
    std::vector<char> m_view;
};

struct Pieces : DocTextSink {
    Bytes text;
    std::vector<std::size_t> sizes;
    void write(std::string_view piece) override {
        text += piece;
        sizes.push_back(piece.size());
    }
};

Bytes database(const std::vector<std::string_view>& records) {
    Bytes db(78, '\0');
    db[77] = static_cast<char>(records.size());
    std::size_t offset = 78 + 8 * records.size();
    for (const auto r : records) {
        appendBE(db, static_cast<std::int64_t>(offset), 4);
        appendZeros(db, 4);
        offset += r.size();
    }
    for (const auto r : records)
        db += r;
    return db;
}

void checkDecode(std::string_view file) {
    Counter hook;
    std::size_t yields = 0;
    const Bytes text = DecodeDocBook(file, &hook);
    check(text == oracle::decodeDocText(file, &yields));
    check(hook.total == yields);
    check(DecodeDocBook(file) == text);

    for (const std::size_t piece : {std::size_t{1}, std::size_t{700} + file.size() % 3000, kDocTextPiece}) {
        ExactViews views(file);
        Pieces pieces;
        Counter streamed;
        DecodeDocBook(views, pieces, &streamed, piece, piece == 1 ? 1 : 3);
        check(pieces.text == text);
        check(streamed.total == hook.total);
        for (std::size_t i = 0; i + 1 < pieces.sizes.size(); ++i)
            check(pieces.sizes[i] >= piece);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkDecode(bytes);

    std::string lead;
    while (lead.size() < 2100)
        lead += "A lead-in of plain text. ";
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    checkDecode(database({std::string_view("docheader16bytes"), lead, bytes.substr(0, cut), bytes.substr(cut)}));
    return 0;
}
