#include "ebook/PluckerWriter.h"

#include "core/ByteText.h"
#include "core/DatabaseWriter.h"
#include "core/DocCodec.h"
#include "core/Error.h"
#include "core/OrderedRecords.h"
#include "core/PalmBitmapEncoder.h"
#include "ebook/SourceText.h"
#include "platform/CodePage.h"
#include "platform/Pictures.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <zlib.h>

namespace folidex {

namespace {

// Record types.
constexpr std::uint8_t kText = 0, kTextCompressed = 1, kImage = 2, kImageCompressed = 3, kCategory = 9, kMetadata = 10,
                       kTable = 13, kTableCompressed = 14, kComposite = 15;
constexpr std::uint8_t kContinued = 0x01;
// A page's text per record: well below the viewer's 32 KB; DOC compression works on 4 KB at a time.
constexpr std::size_t kZlibPageText = 30000;
constexpr std::size_t kDocPageText = 4096;
// A paragraph longer than this (a text of one long line) goes on in a paragraph of its own.
constexpr std::size_t kParagraphMax = 8000;
// Full-size versions of pictures: at most this many times the screen a side.
constexpr int kFullSizeScreens = 2;

HandheldScreen screenOf(HandheldDevice device) {
    switch (device) {
    case HandheldDevice::Mono:
        return {160, 160, 1};
    case HandheldDevice::Grey4:
        return {160, 160, 2};
    case HandheldDevice::Grey:
        return {160, 160, 4};
    case HandheldDevice::Colour256:
        return {160, 160, 8};
    case HandheldDevice::Colour:
        return {160, 160, 16};
    case HandheldDevice::HiRes:
        return {320, 320, 16};
    }
    return {};
}

// The character set's number in IANA's registry, as the metadata record gives it.
int mibEnum(std::string_view codePage) {
    if (isUtf8CodePage(codePage))
        return 106;
    std::string digits;
    for (const char c : codePage)
        if (c >= '0' && c <= '9')
            digits += c;
    const int number = digits.empty() ? 1252 : std::stoi(digits);
    if (number >= 1250 && number <= 1258)
        return 2250 + (number - 1250);
    switch (number) {
    case 874:
        return 2109; // windows-874
    case 932:
        return 17; // Shift_JIS
    case 936:
        return 113; // GBK
    case 949:
        return 36; // KS_C_5601-1987
    case 950:
        return 2026; // Big5
    default:
        return 2252;
    }
}

void function(Bytes& out, std::uint8_t code, std::initializer_list<int> arguments = {}) {
    out += '\0';
    out += static_cast<char>(code);
    for (const int a : arguments)
        out += static_cast<char>(a & 0xFF);
}

// A place in a paragraph whose record ID (and paragraph number) are known only once every record
// has its ID.
struct Fix {
    enum Kind { Link, Picture, FullPicture, Table } kind;
    std::size_t paragraph;
    std::size_t at; // the first byte of the arguments
    std::string key;
};

// A page as it is built: its paragraphs with their functions, the anchors in it, and what its
// functions point at.
struct Page {
    std::string id; // the chapter's id, where a link to it leads
    std::vector<Bytes> paragraphs;
    std::vector<std::uint8_t> spacing;
    std::vector<Fix> fixes;
    std::vector<std::pair<std::string, std::size_t>> anchors;
    // Filled once laid out: the first record's ID and the paragraphs each record starts at.
    std::uint16_t firstUid = 0;
    std::vector<std::size_t> starts;
};

struct TableRecord {
    Bytes data;             // after the table header's fixed part: rows and cells
    std::vector<Fix> fixes; // paragraph 0: offsets into data
    int columns = 0;
    int rows = 0;
};

// A picture as the book will hold it: the screen's version, and the full size where larger.
struct PicturePlan {
    const RichPicture* picture = nullptr;
    PictureSize screen;
    std::optional<PictureSize> full;
    std::uint16_t screenUid = 0;
    std::uint16_t fullUid = 0;
};

// How a picture of that size is cut so that each part stays within the viewer's bound.
struct Tiling {
    int columns = 1;
    int rows = 1;
    int tileWidth = 0;
    int tileHeight = 0;
    int parts() const { return columns * rows == 1 ? 1 : columns * rows + 1; } // the composite record too
};

Tiling tilingFor(PictureSize size, int depth) {
    Tiling t;
    t.tileWidth = std::min(size.width, 256);
    t.columns = (size.width + t.tileWidth - 1) / t.tileWidth;
    const std::uint64_t rowBits = static_cast<std::uint64_t>(t.tileWidth) * depth;
    t.tileHeight = static_cast<int>(std::max<std::uint64_t>(1, kPalmBitmapMaxBits / rowBits));
    t.tileHeight = std::min(t.tileHeight, size.height);
    t.rows = (size.height + t.tileHeight - 1) / t.tileHeight;
    if (t.columns == 1 && t.rows == 1) {
        t.tileWidth = size.width;
        t.tileHeight = size.height;
    }
    return t;
}

Bytes recordHeader(std::uint16_t uid, std::size_t paragraphs, std::size_t size, std::uint8_t type,
                   std::uint8_t flags = 0) {
    Bytes h;
    appendBE(h, uid, 2);
    appendBE(h, static_cast<std::int64_t>(paragraphs), 2);
    appendBE(h, static_cast<std::int64_t>(std::min<std::size_t>(size, 0xFFFF)), 2);
    appendBE(h, type, 1);
    appendBE(h, flags, 1);
    return h;
}

Bytes compressed(std::string_view data, bool zlib) {
    if (!zlib)
        return EncodeDocRecord(data);
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw Error("a record of the book cannot be compressed");
    out.resize(size);
    return out;
}

// The ids a link may lead to: chapters, blocks, anchors and notes.
void collectIds(const std::vector<Block>& blocks, std::set<std::string>& ids) {
    const auto inlines = [&](const std::vector<Inline>& list) {
        for (const Inline& i : list)
            if (i.kind == Inline::Kind::Anchor && !i.id.empty())
                ids.insert(i.id);
    };
    for (const Block& b : blocks) {
        if (!b.id.empty())
            ids.insert(b.id);
        inlines(b.inlines);
        for (const TableRow& r : b.rows)
            for (const TableCell& c : r.cells)
                inlines(c.inlines);
    }
}

class Builder {
public:
    Builder(const RichBook& book, const PluckerBookOptions& options)
        : m_book(book), m_options(options), m_screen(screenOf(options.device)) {
        for (const RichChapter& c : book.chapters) {
            if (!c.id.empty())
                m_ids.insert(c.id);
            collectIds(c.blocks, m_ids);
        }
        for (const RichNote& n : book.notes) {
            m_ids.insert(n.id);
            collectIds(n.blocks, m_ids);
        }
        for (const RichPicture& p : book.pictures)
            m_pictureById.emplace(p.id, &p);
    }

    PluckerResult write(std::string_view title, DocDatabaseSink& sink, const RecordProgress& progress);

private:
    // Text -------------------------------------------------------------------------------------------

    // UTF-8 text as the viewer's: ASCII as it is, any other character as the Unicode function and its
    // bytes in the code page. (FBReader reads the bytes of a Plucker book for UTF-8 and calibre for
    // Latin-1, whatever its character set; both show the function's character.)
    Bytes device(std::string_view text) {
        Bytes out;
        out.reserve(text.size());
        for (std::size_t at = 0; at < text.size();) {
            const auto c = static_cast<unsigned char>(text[at]);
            if (c < 0x80) {
                if (c != 0)
                    out += static_cast<char>(c);
                ++at;
                continue;
            }
            const std::size_t n = std::max<std::size_t>(1, utf8SequenceLength(text.substr(at)));
            const std::string_view character = text.substr(at, n);
            at += n;
            auto known = m_characters.find(std::string(character));
            if (known == m_characters.end()) {
                const DeviceText d = unicodeToDevice(character, m_options.codePage);
                known = m_characters.emplace(std::string(character), std::pair{d.text, d.withoutForm}).first;
            }
            const auto& [bytes, withoutForm] = known->second;
            m_result.withoutForm += withoutForm;
            const char32_t code = decodeUtf8(character);
            const int alternate = static_cast<int>(std::min<std::size_t>(bytes.size(), 255));
            if (code <= 0xFFFF)
                function(out, 0x83, {alternate, static_cast<int>(code >> 8), static_cast<int>(code)});
            else
                function(out, 0x85,
                         {alternate, static_cast<int>(code >> 24), static_cast<int>(code >> 16),
                          static_cast<int>(code >> 8), static_cast<int>(code)});
            out += bytes.substr(0, static_cast<std::size_t>(alternate));
        }
        return out;
    }

    // The code point of one UTF-8 character; U+FFFD for bytes that are none.
    static char32_t decodeUtf8(std::string_view c) {
        const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(c[i])); };
        switch (c.size()) {
        case 2:
            return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        case 3:
            return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        case 4:
            return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
        default:
            return 0xFFFD;
        }
    }

    static int fontOf(std::uint16_t style, int base) {
        using namespace inline_style;
        if (style & Monospace)
            return 8;
        if (style & Subscript)
            return 10;
        if (style & Superscript)
            return 11;
        if (base != 0)
            return base;
        if (style & (Bold | Large))
            return 7;
        if (style & Small)
            return 9;
        return 0;
    }

    // One paragraph being written: the styles in force, closed at its end.
    struct Writer {
        Page& page;
        Bytes out;
        int baseFont = 0;
        int font = 0;
        std::uint16_t toggles = 0; // italic, underline, strike in force
        bool linked = false;
    };

    void setFont(Writer& w, int font) {
        if (font != w.font) {
            function(w.out, 0x11, {font});
            w.font = font;
        }
    }

    void setToggles(Writer& w, std::uint16_t style) {
        using namespace inline_style;
        struct Toggle {
            std::uint16_t bit;
            std::uint8_t on, off;
        };
        for (const Toggle t : {Toggle{Italic, 0x40, 0x48}, Toggle{Underline, 0x60, 0x68}, Toggle{Strike, 0x70, 0x78}}) {
            const bool want = (style & t.bit) != 0;
            if (want != ((w.toggles & t.bit) != 0)) {
                function(w.out, want ? t.on : t.off);
                w.toggles ^= t.bit;
            }
        }
    }

    void fix(Writer& w, Fix::Kind kind, const std::string& key) {
        w.page.fixes.push_back({kind, w.page.paragraphs.size(), w.out.size(), key});
    }

    // A link to "#id" where the book has that id; nothing for any other.
    bool beginLink(Writer& w, const std::string& link) {
        if (m_inCell || link.size() < 2 || link[0] != '#' || !m_ids.contains(link.substr(1)))
            return false;
        function(w.out, 0x0C);
        fix(w, Fix::Link, link.substr(1));
        w.out.append(4, '\0');
        w.linked = true;
        return true;
    }
    void endLink(Writer& w) {
        if (w.linked)
            function(w.out, 0x08);
        w.linked = false;
    }

    void picture(Writer& w, const std::string& id) {
        const auto plan = m_plans.find(id);
        if (m_inCell || plan == m_plans.end())
            return;
        // A picture reduced for the screen leads to its full size.
        const bool full = plan->second.full.has_value() && !w.linked;
        if (full) {
            function(w.out, 0x0A);
            fix(w, Fix::FullPicture, id);
            w.out.append(2, '\0');
        }
        function(w.out, 0x1A);
        fix(w, Fix::Picture, id);
        w.out.append(2, '\0');
        if (full)
            function(w.out, 0x08);
    }

    void inlines(Writer& w, const std::vector<Inline>& list) {
        for (const Inline& i : list) {
            switch (i.kind) {
            case Inline::Kind::Text: {
                // Many runs make a long paragraph too: it goes on in another before it outgrows a record.
                if (w.out.size() > kParagraphMax && !w.linked && !m_inCell)
                    continueParagraph(w, i.style);
                const bool link = !i.link.empty() && beginLink(w, i.link);
                setFont(w, fontOf(i.style, w.baseFont));
                setToggles(w, i.style);
                std::string_view rest(i.text);
                while (rest.size() > kParagraphMax && !w.linked && !m_inCell) {
                    std::size_t cut = rest.rfind(' ', kParagraphMax);
                    cut = cut == std::string_view::npos || cut == 0 ? kParagraphMax : cut;
                    while (cut < rest.size() && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80)
                        ++cut; // never inside a UTF-8 character
                    w.out += device(rest.substr(0, cut));
                    rest.remove_prefix(cut);
                    continueParagraph(w, i.style);
                }
                w.out += device(rest);
                if (link)
                    endLink(w);
                break;
            }
            case Inline::Kind::LineBreak:
                function(w.out, 0x38);
                break;
            case Inline::Kind::Anchor:
                w.page.anchors.emplace_back(i.id, w.page.paragraphs.size());
                break;
            case Inline::Kind::Picture: {
                const bool link = !i.link.empty() && beginLink(w, i.link);
                picture(w, i.id);
                if (link)
                    endLink(w);
                break;
            }
            case Inline::Kind::NoteRef: {
                const bool link = beginLink(w, "#" + i.id);
                setFont(w, 11);
                w.out += device(i.text.empty() ? "*" : i.text);
                if (link)
                    endLink(w);
                break;
            }
            }
        }
    }

    // Ends the paragraph and goes on in a new one in the same styles.
    void continueParagraph(Writer& w, std::uint16_t style) {
        const int base = w.baseFont;
        endParagraph(w, 0);
        w.baseFont = base;
        setFont(w, fontOf(style, base));
        setToggles(w, style);
    }

    void endParagraph(Writer& w, std::uint8_t spacing) {
        endLink(w);
        setToggles(w, 0);
        setFont(w, 0);
        w.page.paragraphs.push_back(std::move(w.out));
        w.page.spacing.push_back(spacing);
        w.out.clear();
        w.baseFont = 0;
    }

    static int alignmentCode(Alignment a) {
        switch (a) {
        case Alignment::End:
            return 1;
        case Alignment::Centre:
            return 2;
        case Alignment::Justify:
            return 3;
        case Alignment::Start:
            break;
        }
        return 0;
    }

    void block(Page& page, const Block& b) {
        Writer w{page, {}};
        if (!b.id.empty())
            page.anchors.emplace_back(b.id, page.paragraphs.size());
        const int left = std::clamp(b.indent, 0, 50) * m_screen.width / 100 +
                         (b.kind == Block::Kind::ListItem ? 8 * std::max(1, b.level) : 0);
        if (left > 0)
            function(w.out, 0x22, {std::min(left, 255), 0});
        if (b.alignment != Alignment::Start)
            function(w.out, 0x29, {alignmentCode(b.alignment)});
        switch (b.kind) {
        case Block::Kind::Heading:
            w.baseFont = std::clamp(b.level, 1, 6);
            inlines(w, b.inlines);
            break;
        case Block::Kind::ListItem:
            w.out += b.ordered ? device(std::to_string(++m_listNumber[b.level]) + ". ") : Bytes("- ");
            inlines(w, b.inlines);
            break;
        case Block::Kind::Preformatted:
            w.baseFont = 8;
            for (const Inline& i : b.inlines) {
                if (i.kind != Inline::Kind::Text) {
                    inlines(w, {i});
                    continue;
                }
                std::size_t from = 0;
                for (std::size_t nl; (nl = i.text.find('\n', from)) != std::string::npos; from = nl + 1) {
                    Inline part = i;
                    part.text = i.text.substr(from, nl - from);
                    inlines(w, {part});
                    function(w.out, 0x38);
                }
                Inline rest = i;
                rest.text = i.text.substr(from);
                inlines(w, {rest});
            }
            break;
        case Block::Kind::Rule:
            function(w.out, 0x33, {2, 0, std::clamp(b.width, 1, 100)});
            break;
        case Block::Kind::Picture: {
            const bool link = !b.link.empty() && beginLink(w, b.link);
            picture(w, b.picture);
            if (link)
                endLink(w);
            break;
        }
        case Block::Kind::Table:
            if (m_options.tableRecords) {
                function(w.out, 0x92);
                fix(w, Fix::Table, std::to_string(m_tables.size()));
                w.out.append(2, '\0');
                m_tables.push_back(table(b));
                break;
            }
            // Each row a paragraph of its cells, "|" between them, header cells in bold.
            for (std::size_t r = 0; r < b.rows.size(); ++r) {
                if (r > 0)
                    endParagraph(w, 0);
                const std::vector<TableCell>& cells = b.rows[r].cells;
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    if (c > 0)
                        w.out += " | ";
                    if (cells[c].header) {
                        std::vector<Inline> bold = cells[c].inlines;
                        for (Inline& i : bold)
                            i.style |= inline_style::Bold;
                        inlines(w, bold);
                    } else {
                        inlines(w, cells[c].inlines);
                    }
                    endLink(w);
                    setToggles(w, 0);
                    setFont(w, 0);
                }
            }
            break;
        case Block::Kind::PageBreak:
        case Block::Kind::Paragraph:
            inlines(w, b.inlines);
            break;
        }
        if (b.kind != Block::Kind::ListItem)
            m_listNumber.clear();
        if (b.alignment != Alignment::Start) {
            endLink(w);
            function(w.out, 0x29, {0});
        }
        if (left > 0)
            function(w.out, 0x22, {0, 0});
        endParagraph(w, b.kind == Block::Kind::Heading ? 2 : 1);
    }

    TableRecord table(const Block& b) {
        TableRecord t;
        Page cells; // the cells' text, written one at a time
        for (const TableRow& row : b.rows) {
            function(t.data, 0x90);
            int columns = 0;
            for (const TableCell& cell : row.cells) {
                // A cell keeps its text and styles; its links and pictures are left out.
                m_inCell = true;
                Writer w{cells, {}};
                w.baseFont = cell.header ? 7 : 0;
                inlines(w, cell.inlines);
                endLink(w);
                setToggles(w, 0);
                setFont(w, 0);
                function(t.data, 0x97,
                         {alignmentCode(cell.alignment), 0, 0, std::clamp(cell.columnSpan, 1, 255),
                          std::clamp(cell.rowSpan, 1, 255), static_cast<int>(w.out.size() >> 8),
                          static_cast<int>(w.out.size() & 0xFF)});
                m_inCell = false;
                t.data += w.out;
                columns += std::max(1, cell.columnSpan);
            }
            t.columns = std::max(t.columns, columns);
            ++t.rows;
        }
        return t;
    }

    Page chapterPage(const RichChapter& c) {
        Page page;
        page.id = c.id;
        for (const Block& b : c.blocks)
            block(page, b);
        if (page.paragraphs.empty()) {
            page.paragraphs.emplace_back();
            page.spacing.push_back(0);
        }
        return page;
    }

    Page homePage(std::string_view title) {
        Page page;
        Block heading;
        heading.kind = Block::Kind::Heading;
        heading.level = 1;
        heading.alignment = Alignment::Centre;
        heading.inlines.push_back(textInline(m_book.description.title.empty() ? fromCodePage(title, m_options.codePage)
                                                                              : m_book.description.title));
        block(page, heading);
        if (!m_book.description.author.empty()) {
            Block author;
            author.alignment = Alignment::Centre;
            author.inlines.push_back(textInline(m_book.description.author, inline_style::Italic));
            block(page, author);
        }
        std::vector<NavigationEntry> contents = m_book.navigation;
        if (contents.empty())
            for (const RichChapter& c : m_book.chapters)
                if (!c.title.empty())
                    contents.push_back({c.title, "#" + c.id, c.level});
        if (contents.empty() && !m_book.chapters.empty())
            contents.push_back({heading.inlines.front().text, "#" + m_book.chapters.front().id, 1});
        for (const NavigationEntry& e : contents) {
            Block line;
            line.indent = std::clamp(5 * (e.level - 1), 0, 50);
            line.inlines.push_back(textInline(e.title, 0, e.target));
            block(page, line);
        }
        return page;
    }

    Page notesPage() {
        Page page;
        Block heading;
        heading.kind = Block::Kind::Heading;
        heading.level = 2;
        heading.inlines.push_back(textInline("Notes"));
        block(page, heading);
        for (const RichNote& n : m_book.notes) {
            page.anchors.emplace_back(n.id, page.paragraphs.size());
            for (const Block& b : n.blocks)
                block(page, b);
        }
        return page;
    }

    // Pictures ---------------------------------------------------------------------------------------

    void planPicture(const std::string& id) {
        if (m_plans.contains(id))
            return;
        const auto found = m_pictureById.find(id);
        if (found == m_pictureById.end())
            return;
        const std::optional<PictureSize> size = readPictureSize(found->second->data);
        if (!size || size->width <= 0 || size->height <= 0 ||
            static_cast<std::uint64_t>(size->width) * size->height > kPictureMaxPixels) {
            ++m_result.picturesLeftOut;
            return;
        }
        PicturePlan plan;
        plan.picture = found->second;
        plan.screen = fittedSize(size->width, size->height, m_screen.width, m_screen.height);
        if (plan.screen != *size)
            plan.full = fittedSize(size->width, size->height, kFullSizeScreens * m_screen.width,
                                   kFullSizeScreens * m_screen.height);
        m_plans.emplace(id, plan);
        m_planOrder.push_back(id);
    }

    void planPictures(const std::vector<Block>& blocks) {
        for (const Block& b : blocks) {
            if (b.kind == Block::Kind::Picture)
                planPicture(b.picture);
            for (const Inline& i : b.inlines)
                if (i.kind == Inline::Kind::Picture)
                    planPicture(i.id);
        }
    }

    // The records of one version of a picture: a bitmap, or the composite and its tiles.
    Bytes pictureRecords(const PicturePlan& plan, bool full, std::uint16_t uid) {
        const PictureSize size = full ? *plan.full : plan.screen;
        const Tiling tiling = tilingFor(size, m_screen.depth);
        RgbaImage image;
        try {
            PictureLimits limits;
            limits.fitWidth = size.width;
            limits.fitHeight = size.height;
            image = scalePicture(decodePicture(plan.picture->data, limits), size.width, size.height);
        } catch (const Error&) {
            // Damaged: a white picture of its size keeps the page's layout.
            image = RgbaImage{size.width, size.height,
                              std::vector<std::uint8_t>(static_cast<std::size_t>(size.width) * size.height * 4, 255)};
            if (!full)
                ++m_damaged;
        }
        std::vector<Bytes> records;
        const auto bitmapRecord = [&](const RgbaImage& part, std::uint16_t id) {
            const Bytes bitmap = encodePalmBitmap(part, m_screen.depth);
            const Bytes packed = compressed(bitmap, m_options.zlib);
            const bool smaller = packed.size() < bitmap.size();
            return recordHeader(id, 0, bitmap.size(), smaller ? kImageCompressed : kImage) +
                   (smaller ? packed : bitmap);
        };
        if (tiling.parts() == 1) {
            records.push_back(bitmapRecord(image, uid));
        } else {
            Bytes composite = recordHeader(uid, 0, 0, kComposite);
            appendBE(composite, tiling.columns, 2);
            appendBE(composite, tiling.rows, 2);
            std::uint16_t next = uid + 1;
            for (int r = 0; r < tiling.rows; ++r)
                for (int c = 0; c < tiling.columns; ++c)
                    appendBE(composite, next++, 2);
            records.push_back(composite);
            next = uid + 1;
            for (int r = 0; r < tiling.rows; ++r)
                for (int c = 0; c < tiling.columns; ++c) {
                    const int x0 = c * tiling.tileWidth;
                    const int y0 = r * tiling.tileHeight;
                    const int w = std::min(tiling.tileWidth, size.width - x0);
                    const int h = std::min(tiling.tileHeight, size.height - y0);
                    RgbaImage tile{w, h, {}};
                    tile.pixels.reserve(static_cast<std::size_t>(w) * h * 4);
                    for (int y = y0; y < y0 + h; ++y)
                        tile.pixels.insert(tile.pixels.end(), image.pixels.begin() + image.at(x0, y),
                                           image.pixels.begin() + image.at(x0, y) + 4 * w);
                    records.push_back(bitmapRecord(tile, next++));
                }
        }
        return packRecords(records);
    }

    // Several records handed through the ordered pool as one: each its length, then its bytes.
    static Bytes packRecords(const std::vector<Bytes>& records) {
        Bytes out;
        for (const Bytes& r : records) {
            appendBE(out, static_cast<std::int64_t>(r.size()), 4);
            out += r;
        }
        return out;
    }

    // Layout -----------------------------------------------------------------------------------------

    // The paragraphs each record of the page starts at, each record's text no longer than limit.
    static std::vector<std::size_t> fragments(const Page& page, std::size_t limit) {
        std::vector<std::size_t> starts{0};
        std::size_t size = 0;
        for (std::size_t p = 0; p < page.paragraphs.size(); ++p) {
            const std::size_t n = page.paragraphs[p].size();
            if (size > 0 && size + n > limit) {
                starts.push_back(p);
                size = 0;
            }
            size += n;
        }
        return starts;
    }

    std::pair<std::uint16_t, std::uint16_t> place(const std::string& id) const {
        const auto found = m_anchors.find(id);
        return found == m_anchors.end() ? std::pair<std::uint16_t, std::uint16_t>{m_pages.front().firstUid, 0}
                                        : found->second;
    }

    void applyFix(Bytes& bytes, std::size_t at, const Fix& f) const {
        const auto put2 = [&](std::size_t offset, std::uint16_t v) {
            bytes[offset] = static_cast<char>(v >> 8);
            bytes[offset + 1] = static_cast<char>(v & 0xFF);
        };
        switch (f.kind) {
        case Fix::Link: {
            const auto [uid, paragraph] = place(f.key);
            put2(at, uid);
            put2(at + 2, paragraph);
            break;
        }
        case Fix::Picture:
            put2(at, m_plans.at(f.key).screenUid);
            break;
        case Fix::FullPicture:
            put2(at, m_plans.at(f.key).fullUid);
            break;
        case Fix::Table:
            put2(at, m_tableUids.at(std::stoul(f.key)));
            break;
        }
    }

    Bytes textRecord(const Page& page, std::size_t fragment) const {
        const std::size_t from = page.starts[fragment];
        const std::size_t to = fragment + 1 < page.starts.size() ? page.starts[fragment + 1] : page.paragraphs.size();
        std::vector<Bytes> paragraphs(page.paragraphs.begin() + static_cast<std::ptrdiff_t>(from),
                                      page.paragraphs.begin() + static_cast<std::ptrdiff_t>(to));
        for (const Fix& f : page.fixes)
            if (f.paragraph >= from && f.paragraph < to)
                applyFix(paragraphs[f.paragraph - from], f.at, f);
        Bytes text;
        Bytes heads;
        for (std::size_t p = 0; p < paragraphs.size(); ++p) {
            appendBE(heads, static_cast<std::int64_t>(paragraphs[p].size()), 2);
            appendBE(heads, page.spacing[from + p], 2);
            text += paragraphs[p];
        }
        const std::uint16_t uid = static_cast<std::uint16_t>(page.firstUid + fragment);
        const std::uint8_t flags = fragment + 1 < page.starts.size() ? kContinued : 0;
        const Bytes packed = compressed(text, m_options.zlib);
        const bool smaller = packed.size() < text.size();
        return recordHeader(uid, paragraphs.size(), text.size(), smaller ? kTextCompressed : kText, flags) + heads +
               (smaller ? packed : text);
    }

    Bytes tableRecord(std::size_t index) const {
        const TableRecord& t = m_tables[index];
        Bytes data;
        appendBE(data, static_cast<std::int64_t>(t.data.size()), 2);
        appendBE(data, t.columns, 2);
        appendBE(data, t.rows, 2);
        appendBE(data, m_screen.depth, 1);
        appendBE(data, 1, 1); // borders
        appendBE(data, 0, 4); // black
        appendBE(data, 0x0000FF, 4);
        data += t.data;
        const Bytes packed = compressed(data, m_options.zlib);
        const bool smaller = packed.size() < data.size();
        return recordHeader(m_tableUids[index], 0, data.size(), smaller ? kTableCompressed : kTable) +
               (smaller ? packed : data);
    }

    const RichBook& m_book;
    const PluckerBookOptions& m_options;
    const HandheldScreen m_screen;
    PluckerResult m_result;
    std::atomic<std::size_t> m_damaged{0};
    std::set<std::string> m_ids;
    std::map<std::string, const RichPicture*> m_pictureById;
    std::map<std::string, PicturePlan> m_plans;
    std::vector<std::string> m_planOrder;
    std::map<int, int> m_listNumber;
    std::map<std::string, std::pair<Bytes, std::size_t>> m_characters; // UTF-8 to the code page, as met
    bool m_inCell = false;
    std::vector<Page> m_pages;
    std::vector<TableRecord> m_tables;
    std::vector<std::uint16_t> m_tableUids;
    std::map<std::string, std::pair<std::uint16_t, std::uint16_t>> m_anchors;
};

PluckerResult Builder::write(std::string_view title, DocDatabaseSink& sink, const RecordProgress& progress) {
    for (const RichChapter& c : m_book.chapters)
        planPictures(c.blocks);
    for (const RichNote& n : m_book.notes)
        planPictures(n.blocks);

    m_pages.push_back(homePage(title));
    for (const RichChapter& c : m_book.chapters)
        m_pages.push_back(chapterPage(c));
    if (!m_book.notes.empty())
        m_pages.push_back(notesPage());

    // Record IDs in the order of the records: the index, the pages, the tables, the pictures, the
    // metadata and the category.
    const std::size_t limit = m_options.zlib ? kZlibPageText : kDocPageText;
    std::size_t uid = 2;
    struct Job {
        enum Kind { Text, Table, Picture, FullPicture } kind;
        std::size_t index;
        std::size_t fragment = 0;
    };
    std::vector<Job> jobs;
    for (std::size_t p = 0; p < m_pages.size(); ++p) {
        Page& page = m_pages[p];
        page.starts = fragments(page, limit);
        page.firstUid = static_cast<std::uint16_t>(std::min<std::size_t>(uid, 0xFFFF));
        for (std::size_t f = 0; f < page.starts.size(); ++f)
            jobs.push_back({Job::Text, p, f});
        if (!page.id.empty())
            m_anchors.emplace(page.id, std::pair<std::uint16_t, std::uint16_t>{page.firstUid, 0});
        for (const auto& [id, paragraph] : page.anchors) {
            const auto fragment = static_cast<std::size_t>(
                std::upper_bound(page.starts.begin(), page.starts.end(), paragraph) - page.starts.begin() - 1);
            m_anchors.emplace(id, std::pair<std::uint16_t, std::uint16_t>{
                                      static_cast<std::uint16_t>(page.firstUid + fragment),
                                      static_cast<std::uint16_t>(paragraph - page.starts[fragment])});
        }
        uid += page.starts.size();
    }
    for (std::size_t t = 0; t < m_tables.size(); ++t) {
        m_tableUids.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(uid++, 0xFFFF)));
        jobs.push_back({Job::Table, t});
    }
    std::vector<std::size_t> recordsOfJob(jobs.size(), 1);
    for (std::size_t i = 0; i < m_planOrder.size(); ++i) {
        PicturePlan& plan = m_plans.at(m_planOrder[i]);
        plan.screenUid = static_cast<std::uint16_t>(std::min<std::size_t>(uid, 0xFFFF));
        const std::size_t screenParts = static_cast<std::size_t>(tilingFor(plan.screen, m_screen.depth).parts());
        uid += screenParts;
        jobs.push_back({Job::Picture, i});
        recordsOfJob.push_back(screenParts);
        if (plan.full) {
            plan.fullUid = static_cast<std::uint16_t>(std::min<std::size_t>(uid, 0xFFFF));
            const std::size_t fullParts = static_cast<std::size_t>(tilingFor(*plan.full, m_screen.depth).parts());
            uid += fullParts;
            jobs.push_back({Job::FullPicture, i});
            recordsOfJob.push_back(fullParts);
        }
    }
    const std::size_t metadataUid = uid++;
    const std::size_t categoryUid = uid++;
    // IDs of 0x8000 and above crash some viewers; 0xFFFF is not allowed at all.
    if (uid > 0x8000)
        throw Error("the book needs " + std::to_string(uid - 1) + " records, more than a Plucker book holds");

    DatabaseHeader h = DatabaseHeader::made(title.substr(0, 31), m_options.backup, m_options.runDate, "Data", "Plkr");
    h.version = 1;
    std::vector<RecordEntry> entries(uid - 1);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {0, 0, static_cast<std::uint32_t>(i + 1)};
    DatabaseWriter db(h, std::move(entries), std::string_view("\0\0", 2), sink);

    Bytes index;
    appendBE(index, 1, 2);
    appendBE(index, m_options.zlib ? 2 : 1, 2);
    appendBE(index, 3, 2);
    for (const auto& [name, id] :
         {std::pair{0, std::size_t{m_pages.front().firstUid}}, std::pair{3, categoryUid}, std::pair{4, metadataUid}}) {
        appendBE(index, name, 2);
        appendBE(index, static_cast<std::int64_t>(id), 2);
    }
    db.record(index);

    const std::size_t total = uid - 1;
    std::size_t written = 1;
    encodeRecordsInOrder(
        jobs.size(), m_options.threads,
        [&](std::size_t k, Bytes& out) {
            const Job& job = jobs[k - 1];
            switch (job.kind) {
            case Job::Text:
                out += textRecord(m_pages[job.index], job.fragment);
                break;
            case Job::Table:
                out += tableRecord(job.index);
                break;
            case Job::Picture:
            case Job::FullPicture: {
                const PicturePlan& plan = m_plans.at(m_planOrder[job.index]);
                out += pictureRecords(plan, job.kind == Job::FullPicture,
                                      job.kind == Job::FullPicture ? plan.fullUid : plan.screenUid);
                break;
            }
            }
        },
        [&](std::size_t k, std::string_view code) {
            const Job& job = jobs[k - 1];
            if (job.kind == Job::Picture || job.kind == Job::FullPicture) {
                const ByteReader r(code);
                for (std::size_t at = 0, n = 0; n < recordsOfJob[k - 1]; ++n) {
                    const std::size_t size = r.u32(at);
                    db.record(code.substr(at + 4, size));
                    at += 4 + size;
                }
            } else {
                db.record(code);
            }
            written += recordsOfJob[k - 1];
            if (progress)
                progress(written, total);
        },
        4);

    Bytes meta;
    const auto sub = [&](int type, const Bytes& argument) {
        Bytes padded = argument;
        if (padded.size() % 2)
            padded += '\0';
        appendBE(meta, type, 2);
        appendBE(meta, static_cast<std::int64_t>(padded.size() / 2), 2);
        meta += padded;
    };
    Bytes charset;
    appendBE(charset, mibEnum(m_options.codePage), 2);
    const std::string fullTitle = m_book.description.title.empty() ? std::string(title) : m_book.description.title;
    const Bytes titleBytes = m_book.description.title.empty() ? Bytes(title) : device(fullTitle);
    const bool author = !m_book.description.author.empty();
    appendBE(meta, author ? 3 : 2, 2);
    sub(1, charset);
    sub(5, titleBytes + '\0');
    if (author)
        sub(4, device(m_book.description.author) + '\0');
    db.record(recordHeader(static_cast<std::uint16_t>(metadataUid), 0, meta.size(), kMetadata) + meta);
    db.record(recordHeader(static_cast<std::uint16_t>(categoryUid), 0, m_options.category.size() + 1, kCategory) +
              m_options.category + '\0');
    db.finish();
    if (progress)
        progress(total, total);
    m_result.picturesLeftOut += m_damaged;
    return m_result;
}

} // namespace

HandheldScreen handheldScreen(HandheldDevice device) {
    return screenOf(device);
}

PluckerResult writePluckerDatabase(const RichBook& book, std::string_view title, const PluckerBookOptions& options,
                                   DocDatabaseSink& sink, const RecordProgress& progress) {
    return Builder(book, options).write(title, sink, progress);
}

std::string pluckerName(std::string_view title) {
    std::string name(title.substr(0, 31));
    for (char& c : name)
        if (c < 0x20 || c > 0x7E)
            c = '_';
    return name;
}

RichBook plainRichBook(const Book& book, std::string_view title, std::string_view codePage) {
    RichBook rich;
    rich.description.title = fromCodePage(title, codePage);
    std::vector<Bookmark> marks = book.bookmarks;
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Bookmark& a, const Bookmark& b) { return a.offset < b.offset; });
    const std::string_view text(book.text);
    const auto chapter = [&](std::size_t from, std::size_t to, std::string name) {
        RichChapter c;
        c.title = std::move(name);
        c.id = "c" + std::to_string(rich.chapters.size() + 1);
        for (std::size_t at = from; at < to;) {
            std::size_t end = text.find_first_of("\r\n", at);
            if (end == std::string_view::npos || end > to)
                end = to;
            const std::string_view line = trimBlankBytes(text.substr(at, end - at));
            if (!line.empty()) {
                Block p;
                p.inlines.push_back(textInline(fromCodePage(line, codePage)));
                c.blocks.push_back(std::move(p));
            }
            at = end + 1;
        }
        rich.chapters.push_back(std::move(c));
    };
    // The text before the first bookmark is a chapter of no title, where there is any.
    std::size_t from = 0;
    std::string name;
    bool started = false;
    for (const Bookmark& m : marks) {
        const std::size_t at = std::min(m.offset, text.size());
        if (started || at > from)
            chapter(from, at, name);
        started = true;
        from = at;
        name = fromCodePage(m.name, codePage);
    }
    chapter(from, text.size(), name);
    return rich;
}

} // namespace folidex
