#include "books/PluckerBook.h"

#include "books/HandheldBook.h"
#include "core/BlockShaping.h"
#include "core/ByteText.h"
#include "core/Error.h"
#include "core/PalmBitmap.h"
#include "core/PalmDatabase.h"
#include "platform/Pictures.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>

namespace folidex {
namespace {

namespace st = inline_style;

enum RecordType : std::uint8_t {
    TextPage = 0,
    TextPageCompressed = 1,
    Bitmap = 2,
    BitmapCompressed = 3,
    MailtoRecord = 4,
    UrlRecord = 6,
    UrlRecordCompressed = 7,
    BookmarksRecord = 8,
    MetadataRecord = 10,
    TableRecord = 13,
    TableRecordCompressed = 14,
    CompositeBitmap = 15,
};

// Names of the reserved records in the index record.
enum Reserved : std::uint16_t { HomePage = 0, ExternalBookmarks = 1, UrlHandling = 2, Metadata = 4 };

constexpr std::size_t kRecordHeader = 8;
// The most text one page may join from its continued records: a makers' page may hold a whole book.
constexpr std::size_t kPageTextMax = std::size_t{256} << 20;
constexpr int kScreenWidth = 160; // the handheld's screen in pixels, for margins and rules

bool compressedType(std::uint8_t type) {
    return type == TextPageCompressed || type == BitmapCompressed || type == UrlRecordCompressed ||
           type == TableRecordCompressed || type == 19 || type == 22;
}
bool isText(std::uint8_t type) {
    return type == TextPage || type == TextPageCompressed;
}
bool isPicture(std::uint8_t type) {
    return type == Bitmap || type == BitmapCompressed || type == CompositeBitmap;
}

struct Entry {
    std::size_t index = 0;
    std::uint16_t uid = 0;
    std::uint16_t paragraphs = 0;
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
};

// A page's text: its paragraphs' sizes and their bytes, continued records and all.
struct Page {
    std::uint16_t uid = 0;
    std::vector<std::size_t> sizes;
    std::string text;
};

// Where a link leads: a record, and in a page a paragraph and a byte of it.
struct Target {
    std::uint16_t uid = 0;
    int paragraph = -1;
    int offset = -1;
};

// The IANA character sets these books name, as the converter knows them.
std::string codePageOfMib(std::uint16_t mib) {
    switch (mib) {
    case 106:
        return "UTF-8";
    case 2026:
        return "BIG5";
    case 2025:
        return "GB2312";
    case 113:
        return "GBK";
    case 114:
        return "GB18030";
    case 17:
        return "Shift_JIS";
    case 18:
        return "EUC-JP";
    case 38:
        return "EUC-KR";
    case 2084:
        return "KOI8-R";
    default:
        if (mib >= 2250 && mib <= 2258)
            return "CP" + std::to_string(1250 + (mib - 2250));
        if (mib >= 5 && mib <= 12)
            return "ISO-8859-" + std::to_string(mib - 3);
        return "CP1252"; // ASCII, Latin-1 (4) and anything unknown: as browsers read Latin-1
    }
}

// Calls text(run) for each run of text and function(code, arguments, at) for each function of t, at
// the offset of its zero byte; function returns how many bytes after it to pass over (the alternative
// text of a Unicode character).
template <typename OnText, typename OnFunction>
void walkFunctions(std::string_view t, OnText text, OnFunction function) {
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t zero = std::min(t.find('\0', i), t.size());
        if (zero > i)
            text(t.substr(i, zero - i), i);
        if (zero + 1 >= t.size())
            return;
        const auto code = static_cast<std::uint8_t>(t[zero + 1]);
        const std::size_t length = code & 7;
        const std::string_view arguments = t.substr(zero + 2, std::min(length, t.size() - zero - 2));
        i = zero + 2 + length;
        i += function(code, arguments, zero);
    }
}

std::uint16_t u16(std::string_view a, std::size_t at) {
    return at + 2 <= a.size() ? static_cast<std::uint16_t>(static_cast<std::uint8_t>(a[at]) << 8 |
                                                           static_cast<std::uint8_t>(a[at + 1]))
                              : 0;
}

// The link a link function begins, with an exact offset given just before it.
std::optional<Target> linkTarget(std::uint8_t code, std::string_view a, int exactOffset) {
    switch (code) {
    case 0x0A:
    case 0x0B:
        return Target{u16(a, 0), -1, -1};
    case 0x0C:
    case 0x0D:
        return Target{u16(a, 0), u16(a, 2), exactOffset};
    default:
        return std::nullopt;
    }
}

class PluckerReader {
public:
    PluckerReader(const PalmDatabaseView& db, RichBookSink& sink) : m_db(db), m_sink(sink) {}

    void read() {
        readIndex();
        readMetadata();
        findPages();
        order();
        if (m_order.empty())
            throw FormatError("it holds no pages");
        m_sink.describe(describeDatabase(m_db, m_characters->text(m_title), m_characters->text(m_author),
                                         m_characters->codePage()));
        for (const std::uint16_t uid : m_order)
            writePage(uid);
        m_sink.finish({}, bookmarks());
    }

private:
    // Record 0: the compression and the reserved records.
    void readIndex() {
        const std::string_view r0 = m_db.record(0);
        if (r0.size() < 6)
            throw FormatError("its first record is no Plucker index record");
        m_compression = u16(r0, 2);
        if (m_compression != 1 && m_compression != 2)
            throw FormatError("its records are compressed by a scheme Folidex does not know (" +
                              std::to_string(m_compression) + ")");
        const std::size_t count = u16(r0, 4);
        for (std::size_t k = 0; k < count && 6 + 4 * k + 4 <= r0.size(); ++k)
            m_reserved.emplace(u16(r0, 6 + 4 * k), u16(r0, 8 + 4 * k));
        for (std::size_t i = 1; i < m_db.recordCount(); ++i) {
            const std::string_view r = m_db.record(i);
            if (r.size() < kRecordHeader)
                continue;
            const Entry e{i, u16(r, 0), u16(r, 2), static_cast<std::uint8_t>(r[6]), static_cast<std::uint8_t>(r[7])};
            m_entries.emplace(e.uid, e);
        }
    }

    const Entry* entry(std::uint16_t uid) const {
        const auto it = m_entries.find(uid);
        return it == m_entries.end() ? nullptr : &it->second;
    }
    const Entry* reserved(std::uint16_t name) const {
        const auto it = m_reserved.find(name);
        return it == m_reserved.end() ? nullptr : entry(it->second);
    }

    Bytes unpack(std::string_view bytes) const {
        return m_compression == 2 ? inflateRecord(bytes) : decodeDocRecord(bytes);
    }

    // A record's data after its header (after the paragraph headers of a text page), unpacked.
    Bytes body(const Entry& e) const {
        std::string_view data = m_db.record(e.index).substr(kRecordHeader);
        if (isText(e.type))
            data.remove_prefix(std::min(data.size(), std::size_t{4} * e.paragraphs));
        return compressedType(e.type) ? unpack(data) : Bytes(data);
    }

    void readMetadata() {
        std::string codePage = "CP1252";
        if (const Entry* e = reserved(Metadata); e && e->type == MetadataRecord) {
            const Bytes m = body(*e);
            const std::size_t count = u16(m, 0);
            std::size_t p = 2;
            for (std::size_t k = 0; k < count && p + 4 <= m.size(); ++k) {
                const std::uint16_t type = u16(m, p);
                const std::size_t length = std::size_t{u16(m, p + 2)} * 2;
                const std::string_view a = std::string_view(m).substr(p + 4, std::min(length, m.size() - p - 4));
                p += 4 + length;
                if (type == 1)
                    codePage = codePageOfMib(u16(a, 0));
                else if (type == 2)
                    for (std::size_t j = 0; j + 4 <= a.size(); j += 4)
                        m_exceptional[u16(a, j)] = codePageOfMib(u16(a, j + 2));
                else if (type == 3)
                    throw FormatError("it is keyed to its owner's name; Folidex cannot read it");
                else if (type == 4)
                    m_author = std::string(untilNul(a));
                else if (type == 5)
                    m_title = std::string(untilNul(a));
            }
        }
        m_characters.emplace(codePage);
    }

    const BookCharacters& charactersOf(std::uint16_t uid) {
        const auto it = m_exceptional.find(uid);
        if (it == m_exceptional.end())
            return *m_characters;
        auto [at, made] = m_pageCharacters.try_emplace(it->second, it->second);
        return at->second;
    }

    // Text pages start where a record is no continuation of the one before it.
    void findPages() {
        bool continued = false;
        for (std::size_t i = 1; i < m_db.recordCount(); ++i) {
            const std::string_view r = m_db.record(i);
            if (r.size() < kRecordHeader)
                continue;
            const auto type = static_cast<std::uint8_t>(r[6]);
            const std::uint16_t uid = u16(r, 0);
            if (!isText(type)) {
                continued = false;
                continue;
            }
            if (continued)
                m_continuationOf[uid] = m_pageStarts.back();
            else if (m_entries.at(uid).index == i)
                m_pageStarts.push_back(uid);
            continued = (static_cast<std::uint8_t>(r[7]) & 1) != 0 && !m_pageStarts.empty();
        }
    }

    Page page(std::uint16_t uid) const {
        Page p;
        p.uid = uid;
        const Entry* e = entry(uid);
        for (std::size_t i = e ? e->index : m_db.recordCount(); i < m_db.recordCount(); ++i) {
            const std::string_view r = m_db.record(i);
            if (r.size() < kRecordHeader || !isText(static_cast<std::uint8_t>(r[6])))
                break;
            const Entry part{i, u16(r, 0), u16(r, 2), static_cast<std::uint8_t>(r[6]), static_cast<std::uint8_t>(r[7])};
            const std::string_view headers = r.substr(kRecordHeader, std::size_t{4} * part.paragraphs);
            for (std::size_t k = 0; k + 4 <= headers.size(); k += 4)
                p.sizes.push_back(u16(headers, k));
            p.text += body(part);
            if (!(part.flags & 1) || p.text.size() > kPageTextMax)
                break;
        }
        return p;
    }

    // The uid a link to uid leads to: a continued record's page, or itself.
    std::uint16_t pageOf(std::uint16_t uid) const {
        const auto it = m_continuationOf.find(uid);
        return it == m_continuationOf.end() ? uid : it->second;
    }

    // Every link of a page's text and tables, in order.
    std::vector<Target> links(const Page& p) {
        std::vector<Target> found;
        int exact = -1;
        const auto onFunction = [&](std::uint8_t code, std::string_view a, std::size_t) -> std::size_t {
            if (code == 0x9A) {
                exact = u16(a, 0);
                return 0;
            }
            if (const std::optional<Target> t = linkTarget(code, a, exact))
                found.push_back(*t);
            if (code == 0x92)
                if (const Entry* e = entry(u16(a, 0));
                    e && (e->type == TableRecord || e->type == TableRecordCompressed))
                    walkTable(body(*e), [&](std::string_view cell) {
                        walkFunctions(
                            cell, [](std::string_view, std::size_t) {},
                            [&](std::uint8_t c, std::string_view x, std::size_t) -> std::size_t {
                                if (const std::optional<Target> t = linkTarget(c, x, -1))
                                    found.push_back(*t);
                                return c == 0x83 || c == 0x85 ? static_cast<std::uint8_t>(x.empty() ? 0 : x[0]) : 0;
                            });
                    });
            exact = -1;
            return code == 0x83 || code == 0x85 ? static_cast<std::uint8_t>(a.empty() ? 0 : a[0]) : 0;
        };
        walkFunctions(
            p.text, [](std::string_view, std::size_t) {}, onFunction);
        return found;
    }

    // The home page first, then every page in the order links reach it, then those none reaches.
    void order() {
        std::set<std::uint16_t> placed;
        std::deque<std::uint16_t> queue;
        const auto place = [&](std::uint16_t uid) {
            const Entry* e = entry(uid);
            if (!e || (!isText(e->type) && !isPicture(e->type)) || !placed.insert(uid).second)
                return;
            m_order.push_back(uid);
            if (isText(e->type))
                queue.push_back(uid);
            else
                m_picturePages.insert(uid);
        };
        const auto target = [&](const Target& t) {
            Target to = t;
            to.uid = pageOf(t.uid);
            if (to.paragraph > 0 || to.offset >= 0)
                m_targets.insert({to.uid, to.paragraph, to.offset});
            return to;
        };
        const auto visit = [&] {
            while (!queue.empty()) {
                const std::uint16_t uid = queue.front();
                queue.pop_front();
                for (const Target& t : links(page(uid)))
                    place(target(t).uid);
            }
        };
        if (const auto home = m_reserved.find(HomePage); home != m_reserved.end())
            place(pageOf(home->second));
        visit();
        for (const std::uint16_t uid : m_pageStarts) {
            place(uid);
            visit();
        }
        for (const auto& [name, t] : bookmarkTargets())
            target(t);
    }

    struct TargetKey {
        std::uint16_t uid;
        int paragraph;
        int offset;
        bool operator<(const TargetKey& o) const {
            return std::tie(uid, paragraph, offset) < std::tie(o.uid, o.paragraph, o.offset);
        }
    };

    std::string placeId(const TargetKey& k) const {
        return "p" + std::to_string(k.uid) + "-" + std::to_string(std::max(k.paragraph, 0)) +
               (k.offset >= 0 ? "-" + std::to_string(k.offset) : std::string());
    }

    // Where a link function leads, as the book's link; empty where it leads nowhere the book knows.
    std::string resolve(const Target& t) {
        const std::uint16_t uid = pageOf(t.uid);
        if (const Entry* e = entry(uid)) {
            if (isText(e->type) || m_picturePages.count(uid)) {
                if (t.paragraph <= 0 && t.offset < 0)
                    return "#page-" + std::to_string(uid);
                return "#" + placeId({uid, t.paragraph, t.offset});
            }
            if (e->type == MailtoRecord) {
                const Bytes m = body(*e);
                const std::string to(
                    untilNul(std::string_view(m).substr(std::min<std::size_t>(m.size(), 8 + u16(m, 0)))));
                return to.empty() ? std::string() : "mailto:" + m_characters->text(to);
            }
        }
        return url(t.uid);
    }

    // The URL of a record the book leaves out: the URL handling record says which record holds it.
    std::string url(std::uint16_t uid) {
        const Entry* handling = reserved(UrlHandling);
        if (!handling || uid == 0)
            return {};
        const Bytes index = body(*handling);
        std::size_t first = 1;
        for (std::size_t k = 0; k + 4 <= index.size(); k += 4) {
            const std::size_t last = u16(index, k);
            if (uid <= last) {
                const Entry* e = entry(u16(index, k + 2));
                if (!e)
                    return {};
                const Bytes urls = body(*e);
                std::string_view rest = urls;
                for (std::size_t n = first; n < uid && !rest.empty(); ++n)
                    rest.remove_prefix(std::min(rest.size(), untilNul(rest).size() + 1));
                const std::string u = m_characters->text(untilNul(rest));
                const std::size_t colon = u.find(':');
                return colon != std::string::npos && colon > 0 && u.find_first_of("/#?") > colon ? u : std::string();
            }
            first = last + 1;
        }
        return {};
    }

    std::vector<std::pair<std::string, Target>> bookmarkTargets() const {
        std::vector<std::pair<std::string, Target>> marks;
        const Entry* e = reserved(ExternalBookmarks);
        if (!e || e->type != BookmarksRecord)
            return marks;
        const std::string_view record = m_db.record(e->index);
        const std::string_view b = record.substr(kRecordHeader);
        const std::size_t count = u16(b, 0);
        const std::size_t dataAt = u16(b, 2);
        std::string_view names = b.substr(std::min<std::size_t>(4, b.size()));
        const std::string_view data = record.substr(std::min(dataAt, record.size()));
        for (std::size_t k = 0; k < count && 4 * k + 4 <= data.size() && !names.empty(); ++k) {
            const std::string_view name = untilNul(names);
            names.remove_prefix(std::min(names.size(), name.size() + 1));
            marks.emplace_back(std::string(name), Target{u16(data, 4 * k), u16(data, 4 * k + 2), -1});
        }
        return marks;
    }

    std::vector<NavigationEntry> bookmarks() {
        std::vector<NavigationEntry> nav;
        for (const auto& [name, t] : bookmarkTargets()) {
            std::string title = collapsedUtf8(m_characters->text(name), 200);
            const std::string target = resolve(t);
            if (!title.empty() && target.size() > 1 && target[0] == '#' && m_placed.count(target.substr(1)))
                nav.push_back({std::move(title), target, 1});
        }
        return nav;
    }

    // The cells of a table record: each cell function's text, in order (rows are implied).
    template <typename OnCell> static void walkTable(std::string_view t, OnCell cell) {
        walkCells(t, [&](std::uint8_t, const TableCellInfo&, std::string_view text) { cell(text); });
    }

    struct TableCellInfo {
        Alignment alignment = Alignment::Start;
        std::uint16_t picture = 0;
        int columns = 1;
        int rows = 1;
    };

    // Row functions and cells of a table record after its 16-byte header: on(code, cell, text).
    template <typename On> static void walkCells(std::string_view t, On on) {
        std::size_t i = 16;
        while (i + 1 < t.size()) {
            if (t[i] != '\0') {
                ++i;
                continue;
            }
            const auto code = static_cast<std::uint8_t>(t[i + 1]);
            const std::string_view a = t.substr(i + 2, std::min<std::size_t>(code & 7, t.size() - i - 2));
            i += 2 + (code & 7);
            if (code == 0x90) {
                on(code, TableCellInfo{}, {});
            } else if (code == 0x97) {
                TableCellInfo c;
                c.alignment = alignmentOf(a.empty() ? 0 : static_cast<std::uint8_t>(a[0]));
                c.picture = u16(a, 1);
                c.columns = std::max<int>(1, a.size() > 3 ? static_cast<std::uint8_t>(a[3]) : 1);
                c.rows = std::max<int>(1, a.size() > 4 ? static_cast<std::uint8_t>(a[4]) : 1);
                const std::size_t length = u16(a, 5);
                const std::string_view text = t.substr(std::min(i, t.size()), length);
                i += length;
                on(code, c, text);
            }
        }
    }

    static Alignment alignmentOf(std::uint8_t a) {
        return a == 1 ? Alignment::End : a == 2 ? Alignment::Centre : a == 3 ? Alignment::Justify : Alignment::Start;
    }

    // The picture of a bitmap record (or of a picture tiled from several) as PNG, handed to the sink at
    // its first use; empty where it cannot be read.
    std::string picture(std::uint16_t uid) {
        if (const auto it = m_pictures.find(uid); it != m_pictures.end())
            return it->second;
        std::string& id = m_pictures[uid];
        const Entry* e = entry(uid);
        if (!e || !isPicture(e->type))
            return id;
        std::optional<RgbaImage> image = e->type == CompositeBitmap ? tiled(*e) : bitmap(*e);
        if (!image)
            return id;
        RichPicture p;
        p.id = id = "img-" + std::to_string(uid);
        p.mediaType = "image/png";
        p.width = image->width;
        p.height = image->height;
        p.data = encodePng(*image);
        m_sink.picture(std::move(p));
        return id;
    }

    std::optional<RgbaImage> bitmap(const Entry& e) const {
        if (e.type != Bitmap && e.type != BitmapCompressed)
            return std::nullopt;
        try {
            return decodePalmBitmap(body(e));
        } catch (const FormatError&) {
            return std::nullopt;
        }
    }

    // A picture too large for one record, in columns and rows of bitmap records.
    std::optional<RgbaImage> tiled(const Entry& e) const {
        const Bytes b = body(e);
        const std::size_t columns = u16(b, 0), rows = u16(b, 2);
        if (columns == 0 || rows == 0 || columns * rows > 1024 || 4 + 2 * columns * rows > b.size())
            return std::nullopt;
        std::vector<std::optional<RgbaImage>> tiles;
        for (std::size_t k = 0; k < columns * rows; ++k) {
            const Entry* t = entry(u16(b, 4 + 2 * k));
            tiles.push_back(t ? bitmap(*t) : std::nullopt);
        }
        std::vector<int> widths(columns, 0), heights(rows, 0);
        for (std::size_t y = 0; y < rows; ++y)
            for (std::size_t x = 0; x < columns; ++x)
                if (const auto& t = tiles[y * columns + x]) {
                    widths[x] = std::max(widths[x], t->width);
                    heights[y] = std::max(heights[y], t->height);
                }
        RgbaImage image;
        for (const int w : widths)
            image.width += w;
        for (const int h : heights)
            image.height += h;
        if (image.width == 0 || image.height == 0 ||
            static_cast<std::uint64_t>(image.width) * image.height > kPalmBitmapMaxPixels)
            return std::nullopt;
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, 255);
        int top = 0;
        for (std::size_t y = 0; y < rows; ++y) {
            int left = 0;
            for (std::size_t x = 0; x < columns; ++x) {
                if (const auto& t = tiles[y * columns + x])
                    for (int ty = 0; ty < t->height; ++ty)
                        std::copy_n(t->pixels.begin() + static_cast<std::ptrdiff_t>(t->at(0, ty)), t->width * 4,
                                    image.pixels.begin() + static_cast<std::ptrdiff_t>(image.at(left, top + ty)));
                left += widths[x];
            }
            top += heights[y];
        }
        return image;
    }

    // Drawing a page: the viewer's state, and the block being built.
    struct State {
        std::uint16_t style = 0; // italic, underline, strike
        int font = 0;
        Alignment alignment = Alignment::Start;
        int indent = 0;
        std::string link;
    };

    static std::uint16_t fontStyle(int font) {
        switch (font) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            return st::Bold;
        case 8:
            return st::Monospace;
        case 9:
            return st::Small;
        case 10:
            return st::Subscript;
        case 11:
            return st::Superscript;
        default:
            return 0;
        }
    }

    void writePage(std::uint16_t uid) {
        m_chapter = RichChapter();
        m_chapter.id = "page-" + std::to_string(uid);
        m_placed.insert(m_chapter.id);
        if (m_picturePages.count(uid)) {
            const std::string id = picture(uid);
            if (!id.empty()) {
                Block b;
                b.kind = Block::Kind::Picture;
                b.picture = id;
                m_chapter.blocks.push_back(std::move(b));
            }
            m_sink.chapter(std::move(m_chapter));
            return;
        }
        const Page p = page(uid);
        const BookCharacters& characters = charactersOf(uid);
        m_state = State();
        std::size_t at = 0;
        for (std::size_t k = 0; k < p.sizes.size() || (k == 0 && p.sizes.empty()); ++k) {
            const std::size_t size = p.sizes.empty() ? p.text.size() : p.sizes[k];
            const std::string_view paragraph = std::string_view(p.text).substr(std::min(at, p.text.size()), size);
            at += size;
            paragraphAnchors(uid, static_cast<int>(k), paragraph, characters);
            endBlock();
            if (at >= p.text.size() && k + 1 < p.sizes.size()) {
                placeRemaining(uid, static_cast<int>(k + 1));
                break;
            }
        }
        placeRemaining(uid, static_cast<int>(p.sizes.size()));
        if (!m_anchors.empty()) {
            m_chapter.blocks.push_back(anchorBlock(m_anchors));
            m_anchors.clear();
        }
        for (const Block& b : m_chapter.blocks)
            if (b.kind == Block::Kind::Heading) {
                std::string title;
                for (const Inline& i : b.inlines)
                    if (i.kind == Inline::Kind::Text)
                        title += i.text;
                m_chapter.title = collapsedUtf8(title, 200);
                break;
            }
        m_sink.chapter(std::move(m_chapter));
    }

    // A paragraph, with the anchors links and bookmarks want at its start and inside it.
    void paragraphAnchors(std::uint16_t uid, int k, std::string_view paragraph, const BookCharacters& characters) {
        std::vector<int> offsets;
        for (auto it = m_targets.lower_bound({uid, k, -1});
             it != m_targets.end() && it->uid == uid && it->paragraph == k; ++it) {
            if (it->offset < 0)
                anchor(placeId(*it));
            else
                offsets.push_back(it->offset);
        }
        std::size_t next = 0;
        walkFunctions(
            paragraph,
            [&](std::string_view run, std::size_t pos) {
                // The exact places inside the run split it.
                while (next < offsets.size() && static_cast<std::size_t>(offsets[next]) < pos + run.size()) {
                    const std::size_t cut = offsets[next] > static_cast<int>(pos) ? offsets[next] - pos : 0;
                    text(run.substr(0, cut), characters);
                    run.remove_prefix(cut);
                    pos += cut;
                    anchor(placeId({uid, k, offsets[next++]}));
                }
                text(run, characters);
            },
            [&](std::uint8_t code, std::string_view a, std::size_t pos) -> std::size_t {
                while (next < offsets.size() && static_cast<std::size_t>(offsets[next]) <= pos)
                    anchor(placeId({uid, k, offsets[next++]}));
                return function(code, a, paragraph.substr(std::min(pos + 2 + (code & 7), paragraph.size())),
                                characters);
            });
        while (next < offsets.size())
            anchor(placeId({uid, k, offsets[next++]}));
    }

    // Anchors wanted in paragraphs past the page's text.
    void placeRemaining(std::uint16_t uid, int from) {
        for (auto it = m_targets.lower_bound({uid, from, -1}); it != m_targets.end() && it->uid == uid; ++it)
            anchor(placeId(*it));
    }

    // One function; returns the bytes after it to pass over.
    std::size_t function(std::uint8_t code, std::string_view a, std::string_view after,
                         const BookCharacters& characters) {
        switch (code) {
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
            m_state.link = resolve(*linkTarget(code, a, m_exact));
            m_exact = -1;
            return 0;
        case 0x9A:
            m_exact = u16(a, 0);
            return 0;
        case 0x08:
            m_state.link.clear();
            return 0;
        case 0x11:
            m_state.font = a.empty() ? 0 : static_cast<std::uint8_t>(a[0]);
            return 0;
        case 0x1A:
        case 0x5C: {
            // A picture; of two, the second, the first where the second cannot be shown.
            std::string id = picture(u16(a, code == 0x5C ? 2 : 0));
            if (id.empty() && code == 0x5C)
                id = picture(u16(a, 0));
            if (!id.empty())
                addInline({Inline::Kind::Picture, {}, 0, m_state.link, id});
            return 0;
        }
        case 0x22:
            blockChange();
            m_state.indent = std::min(50, (a.empty() ? 0 : static_cast<std::uint8_t>(a[0])) * 100 / kScreenWidth);
            if (m_open && m_block.inlines.empty())
                m_block.indent = m_state.indent;
            return 0;
        case 0x29:
            m_state.alignment = alignmentOf(a.empty() ? 0 : static_cast<std::uint8_t>(a[0]));
            if (m_open && m_block.inlines.empty())
                m_block.alignment = m_state.alignment;
            return 0;
        case 0x33: {
            endBlock();
            Block rule;
            rule.kind = Block::Kind::Rule;
            const int pixels = a.size() > 1 ? static_cast<std::uint8_t>(a[1]) : 0;
            const int percent = a.size() > 2 ? static_cast<std::uint8_t>(a[2]) : 0;
            rule.width = std::clamp(percent > 0 ? percent : pixels > 0 ? pixels * 100 / kScreenWidth : 100, 1, 100);
            rule.alignment = Alignment::Centre;
            m_chapter.blocks.push_back(std::move(rule));
            return 0;
        }
        case 0x38:
            addInline({Inline::Kind::LineBreak, {}, 0, {}, {}});
            return 0;
        case 0x40:
            m_state.style |= st::Italic;
            return 0;
        case 0x48:
            m_state.style &= static_cast<std::uint16_t>(~st::Italic);
            return 0;
        case 0x60:
            m_state.style |= st::Underline;
            return 0;
        case 0x68:
            m_state.style &= static_cast<std::uint16_t>(~st::Underline);
            return 0;
        case 0x70:
            m_state.style |= st::Strike;
            return 0;
        case 0x78:
            m_state.style &= static_cast<std::uint16_t>(~st::Strike);
            return 0;
        case 0x83:
        case 0x85: {
            // A Unicode character, then its stand-in in the book's code page for viewers without it.
            char32_t c = 0;
            for (std::size_t k = 1; k < a.size(); ++k)
                c = (c << 8) | static_cast<std::uint8_t>(a[k]);
            if (c >= 0x20 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) {
                std::string utf8;
                appendUtf8(utf8, c);
                addText(utf8);
            }
            return std::min<std::size_t>(a.empty() ? 0 : static_cast<std::uint8_t>(a[0]), after.size());
        }
        case 0x92:
            table(u16(a, 0), characters);
            return 0;
        default:
            return 0; // colours, custom fonts: nothing a book keeps
        }
    }

    void table(std::uint16_t uid, const BookCharacters& characters) {
        const Entry* e = entry(uid);
        if (!e || (e->type != TableRecord && e->type != TableRecordCompressed) || m_cell || m_tableDepth > 0)
            return;
        endBlock();
        Block table;
        table.kind = Block::Kind::Table;
        const Bytes t = body(*e);
        const State outside = m_state;
        ++m_tableDepth;
        walkCells(t, [&](std::uint8_t code, const TableCellInfo& info, std::string_view text) {
            if (code == 0x90 || table.rows.empty()) {
                table.rows.emplace_back();
                if (code == 0x90)
                    return;
            }
            TableCell cell;
            cell.alignment = info.alignment;
            cell.columnSpan = info.columns;
            cell.rowSpan = info.rows;
            m_cell = &cell.inlines;
            if (info.picture)
                if (const std::string id = picture(info.picture); !id.empty())
                    addInline({Inline::Kind::Picture, {}, 0, {}, id});
            walkFunctions(
                text, [&](std::string_view run, std::size_t) { this->text(run, characters); },
                [&](std::uint8_t c, std::string_view x, std::size_t pos) -> std::size_t {
                    return function(c, x, text.substr(std::min(pos + 2 + (c & 7), text.size())), characters);
                });
            m_cell = nullptr;
            trimInlineEnd(cell.inlines);
            table.rows.back().cells.push_back(std::move(cell));
        });
        --m_tableDepth;
        m_state = outside;
        std::erase_if(table.rows, [](const TableRow& r) { return r.cells.empty(); });
        if (!table.rows.empty())
            m_chapter.blocks.push_back(std::move(table));
    }

    void text(std::string_view run, const BookCharacters& characters) {
        if (run.empty())
            return;
        m_scratch.clear();
        characters.append(m_scratch, run);
        addText(m_scratch);
    }

    void addText(std::string_view t) {
        if (t.empty())
            return;
        const bool blank = trimBlankBytes(t).empty();
        if (!m_cell && !m_open && blank)
            return; // spaces between blocks
        addInline({Inline::Kind::Text,
                   std::string(t),
                   static_cast<std::uint16_t>(m_state.style | fontStyle(m_state.font)),
                   m_state.link,
                   {}});
        if (!m_cell && !blank) {
            const int level = m_state.font >= 1 && m_state.font <= 6 ? m_state.font : 0;
            m_heading = m_heading < 0 ? level : m_heading == level ? level : 0;
        }
    }

    void addInline(Inline item) { appendInline(target(), std::move(item)); }

    std::vector<Inline>& target() {
        if (m_cell)
            return *m_cell;
        if (!m_open) {
            m_block = Block();
            m_block.alignment = m_state.alignment;
            m_block.indent = m_state.indent;
            if (!m_anchors.empty()) {
                Block holder = anchorBlock(m_anchors);
                m_block.id = holder.id;
                m_block.inlines = std::move(holder.inlines);
                m_anchors.clear();
            }
            m_open = true;
            m_heading = -1;
        }
        return m_block.inlines;
    }

    void anchor(const std::string& id) {
        if (!m_placed.insert(id).second)
            return;
        if (m_cell)
            m_cell->push_back({Inline::Kind::Anchor, {}, 0, {}, id});
        else if (m_open)
            m_block.inlines.push_back({Inline::Kind::Anchor, {}, 0, {}, id});
        else
            m_anchors.push_back(id);
    }

    // Margins belong to blocks: a change ends the paragraph that has text.
    void blockChange() {
        if (m_open && showsSomething(m_block.inlines))
            endBlock();
    }

    void endBlock() {
        if (!m_open)
            return;
        m_open = false;
        Block b = std::move(m_block);
        trimInlineEnd(b.inlines);
        if (!showsSomething(b.inlines)) {
            const std::vector<std::string> ids = anchorIds(b);
            m_anchors.insert(m_anchors.end(), ids.begin(), ids.end());
            return;
        }
        if (m_heading > 0) {
            // A paragraph all in a heading's font is that heading.
            b.kind = Block::Kind::Heading;
            b.level = m_heading;
            for (Inline& i : b.inlines)
                i.style &= static_cast<std::uint16_t>(~st::Bold);
        }
        pictureAloneAsBlock(b);
        m_chapter.blocks.push_back(std::move(b));
    }

    const PalmDatabaseView& m_db;
    RichBookSink& m_sink;
    int m_compression = 1;
    std::map<std::uint16_t, std::uint16_t> m_reserved; // name -> uid
    std::map<std::uint16_t, Entry> m_entries;          // by uid
    std::map<std::uint16_t, std::string> m_exceptional;
    std::optional<BookCharacters> m_characters;
    std::map<std::string, BookCharacters> m_pageCharacters;
    std::string m_title, m_author;
    std::vector<std::uint16_t> m_pageStarts;
    std::map<std::uint16_t, std::uint16_t> m_continuationOf;
    std::vector<std::uint16_t> m_order;
    std::set<std::uint16_t> m_picturePages;
    std::set<TargetKey> m_targets;
    std::map<std::uint16_t, std::string> m_pictures;
    std::set<std::string> m_placed; // chapter ids and anchors given out

    RichChapter m_chapter;
    State m_state;
    int m_exact = -1;
    Block m_block;
    bool m_open = false;
    int m_heading = -1; // the heading font of the block's text so far; 0: none, -1: no text yet
    std::vector<std::string> m_anchors;
    std::vector<Inline>* m_cell = nullptr;
    int m_tableDepth = 0;
    std::string m_scratch;
};

} // namespace

void readPluckerBook(const PalmDatabaseView& db, RichBookSink& sink) {
    if (db.recordCount() == 0)
        throw FormatError("it holds no records");
    PluckerReader(db, sink).read();
}

} // namespace folidex
