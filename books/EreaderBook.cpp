#include "books/EreaderBook.h"

#include "books/DatabaseKind.h"
#include "books/HandheldBook.h"
#include "core/BlockShaping.h"
#include "core/ByteText.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/CodePage.h"
#include "platform/Pictures.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

namespace folidex {
namespace {

namespace st = inline_style;

// Where the parts of the book lie, from record 0.
struct Layout {
    int compression = 2; // 2 DOC, 10 zlib
    bool xorText = false;
    std::size_t textEnd = 1; // text in records [1, textEnd)
    std::size_t chapterStart = 0, chapterCount = 0;
    std::size_t imageStart = 0, imageCount = 0;
    std::size_t linkStart = 0, linkCount = 0;
    std::size_t metadata = 0; // 0: none
    std::size_t footnoteStart = 0, footnoteCount = 0;
    std::size_t sidebarStart = 0, sidebarCount = 0;
    bool utf8 = false;
    bool earlier = false; // the 202-byte header
};

Layout readLayout(const PalmDatabaseView& db) {
    const std::string_view r0 = db.record(0);
    const ByteReader r(r0);
    Layout l;
    if (r0.size() < 14)
        throw FormatError("its first record holds no eReader header");
    const std::size_t records = db.recordCount();
    const auto clip = [records](std::size_t v) { return std::min(v, records); };
    if (r0.size() == 202 || r0.size() == 116 || r0.size() < 54) {
        // The earlier makers': DOC text XORed with 0xA5; only books of versions 2 and 4 are not encrypted.
        const std::uint16_t version = r.u16(0);
        if (version != 2 && version != 4)
            throw FormatError("it is an eReader book of a version Folidex does not know (" + std::to_string(version) +
                              ")");
        l.earlier = true;
        l.xorText = true;
        l.textEnd = clip(r.u16(8));
        l.imageStart = l.textEnd;
        l.imageCount = records - l.textEnd;
        return l;
    }
    l.compression = r.u16(0);
    if (l.compression != 2 && l.compression != 10)
        throw FormatError("its text is compressed by a scheme Folidex does not know (" + std::to_string(l.compression) +
                          ")");
    l.utf8 = r.u16(6) == 65001;
    l.textEnd = clip(r.u16(12));
    l.chapterCount = r.u16(14);
    l.imageCount = r.u16(20);
    l.linkCount = r.u16(22);
    const bool hasMetadata = r.u16(24) != 0;
    l.footnoteCount = r.u16(28);
    l.sidebarCount = r.u16(30);
    l.chapterStart = r.u16(32);
    l.imageStart = r.u16(40);
    l.linkStart = r.u16(42);
    l.metadata = hasMetadata && r.u16(44) > 0 && r.u16(44) < records ? r.u16(44) : 0;
    l.footnoteStart = r.u16(48);
    l.sidebarStart = r.u16(50);
    return l;
}

// The records [start, start + count) that the file holds, never record 0.
std::pair<std::size_t, std::size_t> recordRange(const PalmDatabaseView& db, std::size_t start, std::size_t count) {
    const std::size_t first = std::clamp<std::size_t>(start, 1, db.recordCount());
    return {first, std::min(db.recordCount(), first + count)};
}

// An entry of the chapter index: an offset into the text and the name the contents show.
struct IndexEntry {
    std::uint32_t offset = 0;
    std::string name;
    int level = 1;
};

// What the parts of the book share while the text is read: its pictures, notes and places.
struct BookParts {
    const PalmDatabaseView& db;
    RichBookSink& sink;
    const BookCharacters& characters;
    std::map<std::string, std::size_t> pictureRecords; // by name
    std::map<std::string, std::string> pictureIds;     // given out, by name
    std::set<std::string> noteIds;                     // the notes the book holds
    std::optional<std::set<std::string>> linkTargets;  // the anchors the link index names, where it has one
    std::unordered_set<std::string> anchors;
    int places = 0; // anchors made for titles and contents entries, in the text and its notes

    // The id of the picture record named name, handed to the sink at its first use; empty when the
    // book holds no PNG of that name.
    std::string picture(const std::string& name) {
        if (const auto it = pictureIds.find(name); it != pictureIds.end())
            return it->second;
        const auto record = pictureRecords.find(name);
        if (record == pictureRecords.end())
            return {};
        const std::string_view bytes = db.record(record->second);
        RichPicture p;
        p.data = std::string(bytes.size() > 62 ? bytes.substr(62) : std::string_view());
        const std::optional<PictureSize> size = readPictureSize(p.data);
        if (!size || pictureKindOf(p.data) != PictureKind::Png)
            return pictureIds[name] = std::string();
        p.width = size->width;
        p.height = size->height;
        p.id = "img" + std::to_string(pictureIds.size() + 1);
        p.mediaType = "image/png";
        p.alt = characters.text(name);
        pictureIds[name] = p.id;
        std::string id = p.id;
        sink.picture(std::move(p));
        return id;
    }
};

// Palm Markup Language text to blocks, fed in pieces: chapters to the sink, or (for a note) all
// blocks kept.
class PmlReader {
public:
    PmlReader(BookParts& parts, bool chapters, std::vector<IndexEntry> index = {})
        : m_parts(parts), m_chapters(chapters), m_index(std::move(index)) {
        std::stable_sort(m_index.begin(), m_index.end(),
                         [](const IndexEntry& a, const IndexEntry& b) { return a.offset < b.offset; });
        m_slots.resize(m_index.size());
        m_chapter.id = "chapter-1";
    }

    // The next bytes of the text; a tag is never cut, for a piece is read up to its last line break
    // and the rest waits for the next.
    void feed(std::string_view piece, bool last) {
        m_carry += piece;
        std::size_t cut = m_carry.size();
        if (!last) {
            const std::size_t nl = m_carry.rfind('\n');
            if (nl != std::string::npos)
                cut = nl + 1;
            else if (m_carry.size() < 65536)
                return;
        }
        parse(std::string_view(m_carry).substr(0, cut));
        m_base += cut;
        m_carry.erase(0, cut);
        if (last) {
            endBlock();
            placeAnchors();
            if (m_chapters && (!m_chapter.blocks.empty() || m_emitted == 0))
                emitChapter();
        }
    }

    std::vector<Block> takeBlocks() { return std::move(m_chapter.blocks); }

    // Anchors still waiting for a block at the text's end get one of their own.
    void placeAnchors() {
        if (m_anchors.empty())
            return;
        m_chapter.blocks.push_back(anchorBlock(m_anchors));
        m_anchors.clear();
    }

    // The contents: the chapter index where the book has one (each entry at its place), else the
    // text's own chapter marks.
    std::vector<NavigationEntry> navigation() {
        std::vector<NavigationEntry> nav;
        if (m_index.empty()) {
            // Chapter marks with no text to name them are left out of the contents.
            std::erase_if(m_marks, [](const NavigationEntry& e) { return e.title.empty(); });
            return std::move(m_marks);
        }
        for (std::size_t i = 0; i < m_index.size(); ++i) {
            const Slot& s = m_slots[i];
            if (s.target.empty())
                continue; // past the text's end
            std::string title = !s.markTitle.empty() ? s.markTitle : m_index[i].name;
            if (title.empty())
                continue;
            nav.push_back({std::move(title), s.target, s.markLevel ? s.markLevel : m_index[i].level});
        }
        return nav;
    }

private:
    struct Slot {
        std::string target;
        std::string markTitle;
        int markLevel = 0;
    };

    void parse(std::string_view s) {
        const std::size_t n = s.size();
        std::size_t i = 0;
        while (i < n) {
            reachIndex(m_base + i);
            const char c = s[i];
            if (c != '\\')
                placePendingIndex(); // text stands there: the entry's anchor goes before it
            if (c == '\\') {
                i = tag(s, i);
            } else if (c == '\n') {
                newline();
                ++i;
            } else if (c == '\r') {
                ++i;
            } else {
                std::size_t end = i;
                const std::size_t stop =
                    m_nextIndex < m_index.size()
                        ? std::min<std::size_t>(n, std::max<std::size_t>(i + 1, m_index[m_nextIndex].offset - m_base))
                        : n;
                while (end < stop && s[end] != '\\' && s[end] != '\n' && s[end] != '\r')
                    ++end;
                m_scratch.clear();
                m_parts.characters.append(m_scratch, s.substr(i, end - i));
                text(m_scratch);
                i = end;
            }
            placePendingIndex();
        }
    }

    // Index entries whose offset the reading has reached wait for what stands there.
    void reachIndex(std::size_t at) {
        while (m_nextIndex < m_index.size() && m_index[m_nextIndex].offset <= at)
            m_pendingIndex.push_back(m_nextIndex++);
    }
    void attachIndex(const std::string& target) {
        for (const std::size_t k : m_pendingIndex) {
            m_slots[k].target = target;
            m_openSlots.push_back(k);
        }
        m_pendingIndex.clear();
    }
    // Entries that point at no chapter mark get an anchor of their own where they point.
    void placePendingIndex() {
        if (m_pendingIndex.empty())
            return;
        const std::string id = "toc-" + std::to_string(m_pendingIndex.front() + 1);
        anchor(id);
        for (const std::size_t k : m_pendingIndex)
            m_slots[k].target = "#" + id;
        m_pendingIndex.clear();
    }

    // A quoted value at p ('="value"'); the position after it, or nullopt where none stands there.
    static std::optional<std::string_view> quoted(std::string_view s, std::size_t& p) {
        if (p + 1 >= s.size() || s[p] != '=' || s[p + 1] != '"')
            return std::nullopt;
        const std::size_t start = p + 2;
        std::size_t end = start;
        while (end < s.size() && s[end] != '"' && s[end] != '\n' && end - start < 1024)
            ++end;
        if (end >= s.size() || s[end] != '"')
            return std::nullopt;
        p = end + 1;
        return s.substr(start, end - start);
    }

    static int percent(std::string_view v) {
        int n = 0;
        std::size_t i = 0;
        for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
            n = std::min(n * 10 + (v[i] - '0'), 1000);
        return i == 0 ? -1 : n;
    }

    // The tag at s[i] (a backslash); returns where reading goes on.
    std::size_t tag(std::string_view s, std::size_t i) {
        if (i + 1 >= s.size())
            return i + 1;
        const char t = s[i + 1];
        std::size_t p = i + 2;
        const auto digit = [&](char low, char high) -> int {
            return p < s.size() && s[p] >= low && s[p] <= high ? s[p++] - '0' : -1;
        };
        switch (t) {
        case '\\':
            text("\\");
            return p;
        case '-':
            text("\xC2\xAD");
            return p;
        case 'p':
            pageBreak();
            return p;
        case 'x':
            chapterMark(0, true);
            return p;
        case 'X': {
            const int level = digit('0', '4');
            if (level < 0)
                return p;
            chapterMark(level, false);
            return p;
        }
        case 'C': {
            const int level = digit('0', '4');
            if (const auto title = level >= 0 ? quoted(s, p) : std::nullopt)
                contentsEntry(*title, level);
            return p;
        }
        case 'c':
            align(Alignment::Centre);
            return p;
        case 'r':
            align(Alignment::End);
            return p;
        case 'i':
            m_style ^= st::Italic;
            return p;
        case 'u':
            m_style ^= st::Underline;
            return p;
        case 'o':
            m_style ^= st::Strike;
            return p;
        case 'B':
            m_style ^= st::Bold;
            return p;
        case 'b':
            m_fontBold = !m_fontBold;
            return p;
        case 'l':
            m_fontLarge = !m_fontLarge;
            return p;
        case 'n':
            m_fontBold = m_fontLarge = false;
            return p;
        case 'k':
            m_style ^= st::SmallCaps;
            return p;
        case 'v':
            m_invisible = !m_invisible;
            return p;
        case 's':
        case 'I':
            return p; // the standard font, an index item: nothing the page shows
        case 't':
            blockChange();
            m_indent = m_indent ? 0 : 5;
            return p;
        case 'T': {
            if (const auto v = quoted(s, p)) {
                const int n = percent(*v);
                if (n >= 0) {
                    if (atLineStart()) {
                        blockChange();
                        m_oneIndent = std::min(n, 50);
                    } else {
                        text(" ");
                    }
                }
            }
            return p;
        }
        case 'w': {
            if (const auto v = quoted(s, p))
                rule(percent(*v));
            return p;
        }
        case 'm': {
            if (const auto v = quoted(s, p))
                picture(std::string(*v));
            return p;
        }
        case 'q': {
            if (const auto v = quoted(s, p))
                m_link = linkTarget(*v);
            else
                m_link.clear();
            return p;
        }
        case 'Q': {
            if (const auto v = quoted(s, p))
                anchor(idFromName("a-", *v));
            return p;
        }
        case 'a': {
            unsigned code = 0;
            std::size_t k = 0;
            for (; k < 3 && p + k < s.size() && s[p + k] >= '0' && s[p + k] <= '9'; ++k)
                code = code * 10 + static_cast<unsigned>(s[p + k] - '0');
            if (k == 3) {
                m_scratch.clear();
                m_parts.characters.appendCp1252(m_scratch, code);
                text(m_scratch);
                return p + 3;
            }
            return p;
        }
        case 'U': {
            char32_t code = 0;
            std::size_t k = 0;
            for (; k < 4 && p + k < s.size() && hexDigitValue(s[p + k]) >= 0; ++k)
                code = code * 16 + static_cast<char32_t>(hexDigitValue(s[p + k]));
            if (k == 4) {
                if (code >= 0x20 && (code < 0xD800 || code > 0xDFFF)) {
                    m_scratch.clear();
                    appendUtf8(m_scratch, code);
                    text(m_scratch);
                }
                return p + 4;
            }
            return p;
        }
        case 'S': {
            if (p < s.size() && s[p] == 'p') {
                m_style ^= st::Superscript;
                return p + 1;
            }
            if (p < s.size() && s[p] == 'b') {
                m_style ^= st::Subscript;
                return p + 1;
            }
            if (p < s.size() && s[p] == 'd') {
                ++p;
                noteMark(s, p, "sb-");
            }
            return p;
        }
        case 'F': {
            if (p < s.size() && s[p] == 'n') {
                ++p;
                noteMark(s, p, "fn-");
            }
            return p;
        }
        default:
            return i + 1; // an unknown tag: its backslash goes, the rest is text
        }
    }

    std::string linkTarget(std::string_view v) const {
        const std::string href = m_parts.characters.text(v);
        if (href.size() > 1 && href[0] == '#') {
            const std::string name = href.substr(1);
            if (m_parts.linkTargets && !m_parts.linkTargets->count(name))
                return {}; // an anchor the book never places
            return "#" + idFromName("a-", name);
        }
        const std::size_t colon = href.find(':');
        return colon != std::string::npos && colon > 0 && href.find_first_of("/#?") > colon ? href : std::string();
    }

    void noteMark(std::string_view s, std::size_t& p, std::string_view prefix) {
        if (const auto v = quoted(s, p)) {
            const std::string id = idFromName(prefix, *v);
            if (m_parts.noteIds.count(id)) {
                m_note = id;
                m_mark.clear();
            }
            return;
        }
        if (m_note.empty())
            return;
        std::string mark = collapsedBlanks(m_mark);
        if (mark.empty())
            mark = "*";
        addInline({Inline::Kind::NoteRef, std::move(mark), currentStyle(), {}, m_note});
        m_note.clear();
    }

    std::uint16_t currentStyle() const {
        return static_cast<std::uint16_t>(m_style | (m_fontBold ? st::Bold : 0) | (m_fontLarge ? st::Large : 0));
    }

    bool atLineStart() const { return !m_open || m_block.inlines.empty() || m_newlines > 0; }

    // Alignment and indents belong to blocks: a change ends the paragraph that has text.
    void blockChange() {
        if (m_open && m_block.kind == Block::Kind::Paragraph && !m_block.inlines.empty())
            endBlock();
        m_newlines = 0;
    }
    void align(Alignment a) {
        blockChange();
        m_align = m_align == a ? Alignment::Start : a;
    }

    void newline() {
        if (m_open && m_block.kind == Block::Kind::Heading) {
            endBlock(); // a chapter title ends with its line
            m_headingMark = false;
            return;
        }
        if (m_newlines < 2)
            ++m_newlines;
    }

    std::vector<Inline>& target() {
        if (m_open && m_newlines > 0 && m_block.kind == Block::Kind::Paragraph) {
            if (m_newlines >= 2)
                endBlock();
            else if (!m_block.inlines.empty())
                m_block.inlines.push_back({Inline::Kind::LineBreak, {}, 0, {}, {}});
        }
        m_newlines = 0;
        if (!m_open)
            openBlock(Block::Kind::Paragraph, 0);
        return m_block.inlines;
    }

    void openBlock(Block::Kind kind, int level) {
        m_block = Block();
        m_block.kind = kind;
        m_block.level = level;
        m_block.alignment = m_align;
        m_block.indent = std::min(std::max(m_indent, m_oneIndent), 50);
        m_oneIndent = 0;
        if (!m_anchors.empty()) {
            Block holder = anchorBlock(m_anchors);
            m_block.id = std::move(holder.id);
            m_block.inlines = std::move(holder.inlines);
            m_anchors.clear();
        }
        m_open = true;
    }

    void endBlock() {
        if (!m_open)
            return;
        m_open = false;
        Block b = std::move(m_block);
        trimInlineEnd(b.inlines);
        if (b.kind == Block::Kind::Heading) {
            std::string title;
            for (const Inline& x : b.inlines)
                if (x.kind == Inline::Kind::Text)
                    title += x.text;
            title = collapsedUtf8(title, 200);
            for (const std::size_t k : m_openSlots)
                m_slots[k].markTitle = title;
            m_openSlots.clear();
            if (m_markEntry)
                m_marks[*m_markEntry].title = title;
            m_markEntry.reset();
            if (m_chapterHeading && m_chapter.title.empty())
                m_chapter.title = title;
            m_chapterHeading = false;
        }
        if (!showsSomething(b.inlines)) {
            const std::vector<std::string> ids = anchorIds(b);
            m_anchors.insert(m_anchors.end(), ids.begin(), ids.end());
            return;
        }
        pictureAloneAsBlock(b);
        m_chapter.blocks.push_back(std::move(b));
    }

    void addInline(Inline item) {
        if (m_invisible)
            return;
        if (!m_note.empty() && item.kind == Inline::Kind::Text) {
            m_mark += item.text;
            return;
        }
        appendInline(target(), std::move(item));
    }

    void text(std::string_view t) {
        if (t.empty() || m_invisible)
            return;
        if (!m_open && m_newlines == 0 && trimBlankBytes(t).empty() && m_note.empty())
            return; // spaces between blocks
        addInline({Inline::Kind::Text, std::string(t), currentStyle(), m_link, {}});
    }

    void anchor(const std::string& id) {
        if (!m_parts.anchors.insert(id).second)
            return;
        if (m_open && m_newlines < 2)
            m_block.inlines.push_back({Inline::Kind::Anchor, {}, 0, {}, id});
        else
            m_anchors.push_back(id);
    }

    void picture(const std::string& name) {
        const std::string id = m_parts.picture(name);
        if (!id.empty() && !m_invisible)
            addInline({Inline::Kind::Picture, {}, 0, m_link, id});
    }

    void rule(int width) {
        endBlock();
        m_newlines = 0;
        Block r;
        r.kind = Block::Kind::Rule;
        r.alignment = Alignment::Centre;
        r.width = std::clamp(width < 0 ? 100 : width, 1, 100);
        m_chapter.blocks.push_back(std::move(r));
    }

    void pageBreak() {
        endBlock();
        m_newlines = 0;
        if (m_chapter.blocks.empty() || m_chapter.blocks.back().kind == Block::Kind::PageBreak)
            return;
        Block b;
        b.kind = Block::Kind::PageBreak;
        m_chapter.blocks.push_back(std::move(b));
    }

    void emitChapter() {
        ++m_emitted;
        RichChapter done = std::move(m_chapter);
        m_chapter = RichChapter();
        m_chapter.id = "chapter-" + std::to_string(m_emitted + 1);
        m_parts.sink.chapter(std::move(done));
    }

    // \x, \Xn: the opening one starts a title (a new chapter at the top level), the closing one ends it.
    void chapterMark(int level, bool pageBreakToo) {
        if (m_headingMark) {
            endBlock();
            m_headingMark = false;
            return;
        }
        endBlock();
        m_newlines = 0;
        std::string target;
        if (level == 0 && m_chapters) {
            if (!m_chapter.blocks.empty())
                emitChapter();
            target = "#" + m_chapter.id;
            m_chapterHeading = true;
        } else {
            if (level == 0 && pageBreakToo)
                pageBreak();
            const std::string id = "h-" + std::to_string(++m_parts.places);
            m_anchors.insert(m_anchors.begin(), id);
            m_parts.anchors.insert(id);
            target = "#" + id;
        }
        attachIndex(target);
        m_markEntry = m_marks.size();
        m_marks.push_back({{}, target, level + 1});
        openBlock(Block::Kind::Heading, std::min(level + 1, 6));
        m_headingMark = true;
    }

    void contentsEntry(std::string_view title, int level) {
        const std::string id = "c-" + std::to_string(++m_parts.places);
        anchor(id);
        const std::string text = collapsedUtf8(m_parts.characters.text(title), 200);
        for (const std::size_t k : m_pendingIndex) {
            m_slots[k].target = "#" + id;
            m_slots[k].markTitle = text;
            m_slots[k].markLevel = level + 1;
        }
        m_pendingIndex.clear();
        if (!text.empty())
            m_marks.push_back({text, "#" + id, level + 1});
    }

    BookParts& m_parts;
    const bool m_chapters;
    std::vector<IndexEntry> m_index;
    std::vector<Slot> m_slots;
    std::size_t m_nextIndex = 0;
    std::vector<std::size_t> m_pendingIndex;
    std::vector<std::size_t> m_openSlots; // attached to the title being read
    std::vector<NavigationEntry> m_marks;
    std::optional<std::size_t> m_markEntry;
    std::string m_carry;
    std::size_t m_base = 0;
    std::string m_scratch;

    RichChapter m_chapter;
    int m_emitted = 0;
    bool m_chapterHeading = false;
    bool m_headingMark = false;
    Block m_block;
    bool m_open = false;
    int m_newlines = 0;
    std::vector<std::string> m_anchors; // waiting for the next block
    std::uint16_t m_style = 0;
    bool m_fontBold = false;
    bool m_fontLarge = false;
    bool m_invisible = false;
    Alignment m_align = Alignment::Start;
    int m_indent = 0;
    int m_oneIndent = 0;
    std::string m_link;
    std::string m_note; // the note whose mark is being read
    std::string m_mark;
};

// One text record (also of a note) unpacked.
Bytes recordText(const PalmDatabaseView& db, const Layout& l, std::size_t i) {
    const std::string_view record = db.record(i);
    if (l.compression == 10)
        return inflateRecord(record);
    if (!l.xorText)
        return decodeDocRecord(record);
    std::string plain(record);
    for (char& c : plain)
        c = static_cast<char>(c ^ 0xA5);
    return decodeDocRecord(plain);
}

// The ids of the first record of footnotes or sidebars: "\0\1", a length byte, the id and "\0" each
// (later makers), or ids each ended by a zero byte.
std::vector<std::string> noteNames(std::string_view r) {
    std::vector<std::string> names;
    if (r.size() >= 2 && r[0] == '\0' && r[1] == '\1') {
        std::size_t i = 0;
        while (i + 3 <= r.size() && r[i] == '\0' && r[i + 1] == '\1') {
            const std::size_t n = static_cast<unsigned char>(r[i + 2]);
            names.emplace_back(untilNul(r.substr(i + 3, n)));
            i += 3 + n;
            if (i < r.size() && r[i] == '\0')
                ++i;
        }
        return names;
    }
    while (!r.empty()) {
        const std::string_view name = untilNul(r);
        if (!name.empty())
            names.emplace_back(name);
        r.remove_prefix(std::min(r.size(), name.size() + 1));
    }
    return names;
}

} // namespace

void readEreaderBook(const PalmDatabaseView& db, RichBookSink& sink) {
    if (db.recordCount() == 0)
        throw FormatError("it holds no records");
    // The one test of DRM that every reader makes ("an encrypted eReader book").
    if (const std::string_view encrypted =
            encryptedBookKind(db.data().substr(0, DatabaseHeader::Size), db.record(0).substr(0, kRecord0Probe));
        !encrypted.empty())
        throw FormatError("it is " + std::string(encrypted));
    const Layout l = readLayout(db);
    if (l.textEnd <= 1)
        throw FormatError("its header names no text records");

    // Windows-1252 unless the header or the text says UTF-8: the first record with bytes outside ASCII
    // tells.
    bool utf8 = l.utf8;
    if (!utf8)
        for (std::size_t i = 1; i < l.textEnd; ++i) {
            const Bytes t = recordText(db, l, i);
            if (hasNonAscii(t)) {
                utf8 = isValidUtf8(std::string_view(t).substr(0, utf8CompleteLength(t)));
                break;
            }
        }
    const BookCharacters characters(utf8 ? "UTF-8" : "CP1252");
    const std::string& codePage = characters.codePage();

    std::string title, author;
    if (l.metadata) {
        std::string_view m = db.record(l.metadata);
        title = std::string(untilNul(m));
        m.remove_prefix(std::min(m.size(), title.size() + 1));
        author = std::string(untilNul(m));
    }
    sink.describe(describeDatabase(db, characters.text(title), characters.text(author), codePage));

    BookParts parts{db, sink, characters, {}, {}, {}, {}, {}, 0};
    const auto [imageFirst, imageEnd] = recordRange(db, l.imageStart, l.imageCount);
    for (std::size_t i = imageFirst; i < imageEnd; ++i) {
        const std::string_view r = db.record(i);
        if (r.size() > 62 && r.substr(0, 4) == "PNG ")
            parts.pictureRecords.emplace(std::string(untilNul(r.substr(4, 32))), i);
    }
    if (l.linkCount > 0) {
        parts.linkTargets.emplace();
        const auto [first, end] = recordRange(db, l.linkStart, l.linkCount);
        for (std::size_t i = first; i < end; ++i)
            if (db.record(i).size() > 4)
                parts.linkTargets->emplace(untilNul(db.record(i).substr(4)));
    }
    struct NoteSource {
        std::string id;
        RichNote::Kind kind;
        std::size_t record;
    };
    std::vector<NoteSource> notes;
    const auto addNotes = [&](std::size_t start, std::size_t count, std::string_view prefix, RichNote::Kind kind) {
        if (count == 0 || start == 0 || start >= db.recordCount())
            return;
        const std::vector<std::string> names = noteNames(db.record(start));
        for (std::size_t k = 0; k < names.size() && start + 1 + k < db.recordCount(); ++k) {
            std::string id = idFromName(prefix, names[k]);
            if (parts.noteIds.insert(id).second)
                notes.push_back({std::move(id), kind, start + 1 + k});
        }
    };
    addNotes(l.footnoteStart, l.footnoteCount, "fn-", RichNote::Kind::Footnote);
    addNotes(l.sidebarStart, l.sidebarCount, "sb-", RichNote::Kind::Sidebar);

    std::vector<IndexEntry> index;
    const auto [chapterFirst, chapterEnd] = recordRange(db, l.chapterStart, l.chapterCount);
    for (std::size_t i = chapterFirst; i < chapterEnd && l.chapterCount > 0; ++i) {
        const std::string_view r = db.record(i);
        if (r.size() < 4)
            continue;
        const std::string_view raw = untilNul(r.substr(4));
        const std::size_t spaces = std::min(raw.find_first_not_of(' '), raw.size());
        index.push_back({ByteReader(r).u32(0), collapsedUtf8(characters.text(raw), 200),
                         static_cast<int>(std::min<std::size_t>(spaces / 4, 4)) + 1});
    }

    PmlReader text(parts, true, std::move(index));
    for (std::size_t i = 1; i < l.textEnd; ++i)
        text.feed(recordText(db, l, i), i + 1 == l.textEnd);

    std::vector<RichNote> richNotes;
    for (const NoteSource& n : notes) {
        PmlReader note(parts, false);
        note.feed(recordText(db, l, n.record), true);
        richNotes.push_back({n.id, n.kind, note.takeBlocks()});
    }
    sink.finish(std::move(richNotes), text.navigation());
}

} // namespace folidex
