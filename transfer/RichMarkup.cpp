#include "transfer/RichMarkup.h"

#include "core/ByteText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace folidex {

namespace {

// A character XML 1.0 cannot hold or a reader has no place for (C1 controls, the non-characters
// U+FFFE and U+FFFF), of more than one byte.
bool unwantedSequence(std::string_view seq) {
    return (seq.size() == 2 && seq[0] == '\xC2' && static_cast<unsigned char>(seq[1]) < 0xA0) ||
           seq == "\xEF\xBF\xBE" || seq == "\xEF\xBF\xBF";
}

const char* alignmentClass(Alignment a) {
    switch (a) {
    case Alignment::Centre:
        return "centre";
    case Alignment::End:
        return "end";
    case Alignment::Justify:
        return "justify";
    case Alignment::Start:
        break;
    }
    return nullptr;
}

// The attributes a block's element opens with: its anchor, its alignment, its indent.
void appendBlockAttributes(std::string& out, const Block& b, MarkupNames& names, const char* extraClass = nullptr) {
    if (!b.id.empty())
        if (const std::string id = names.anchorId(b.id); !id.empty()) {
            out += " id=\"";
            appendXmlText(out, id, true);
            out += '"';
        }
    const char* align = alignmentClass(b.alignment);
    if (align || extraClass) {
        out += " class=\"";
        if (extraClass)
            out += extraClass;
        if (align && extraClass)
            out += ' ';
        if (align)
            out += align;
        out += '"';
    }
    if (b.indent > 0)
        out += " style=\"margin-left: " + std::to_string(std::min(b.indent, 50)) + "%\"";
}

struct StyleTag {
    std::uint16_t bit;
    const char* open;
    const char* close;
};

constexpr std::array<StyleTag, 10> kStyleTags{{
    {inline_style::Bold, "<b>", "</b>"},
    {inline_style::Italic, "<i>", "</i>"},
    {inline_style::Underline, "<u>", "</u>"},
    {inline_style::Strike, "<s>", "</s>"},
    {inline_style::SmallCaps, "<span class=\"sc\">", "</span>"},
    {inline_style::Superscript, "<sup>", "</sup>"},
    {inline_style::Subscript, "<sub>", "</sub>"},
    {inline_style::Monospace, "<code>", "</code>"},
    {inline_style::Large, "<span class=\"large\">", "</span>"},
    {inline_style::Small, "<small>", "</small>"},
}};

void appendPicture(std::string& out, std::string_view id, const PictureMarkup& p, MarkupNames& names) {
    out += "<img src=\"";
    names.appendPictureSource(out, id);
    out += "\" alt=\"";
    appendXmlText(out, p.alt, true);
    out += '"';
    if (p.width > 0 && p.height > 0)
        out += " width=\"" + std::to_string(p.width) + "\" height=\"" + std::to_string(p.height) + '"';
    out += "/>";
}

// Opens a link when it leads somewhere: true when one was opened.
bool openLink(std::string& out, std::string_view link, MarkupNames& names) {
    if (link.empty())
        return false;
    const std::string href = names.href(link);
    if (href.empty())
        return false;
    out += "<a href=\"";
    appendXmlText(out, href, true);
    out += "\">";
    return true;
}

void appendInline(std::string& out, const Inline& in, MarkupNames& names, MarkupFlavour flavour, bool inPre) {
    switch (in.kind) {
    case Inline::Kind::Text: {
        if (in.text.empty())
            return;
        const bool linked = openLink(out, in.link, names);
        for (const StyleTag& t : kStyleTags)
            if (in.style & t.bit)
                out += t.open;
        appendXmlText(out, in.text);
        for (auto t = kStyleTags.rbegin(); t != kStyleTags.rend(); ++t)
            if (in.style & t->bit)
                out += t->close;
        if (linked)
            out += "</a>";
        return;
    }
    case Inline::Kind::LineBreak:
        out += inPre ? "\n" : "<br/>";
        return;
    case Inline::Kind::Anchor:
        if (const std::string id = names.anchorId(in.id); !id.empty()) {
            out += "<span id=\"";
            appendXmlText(out, id, true);
            out += "\"></span>";
        }
        return;
    case Inline::Kind::Picture: {
        const PictureMarkup p = names.picture(in.id);
        if (!p.present) {
            if (!p.alt.empty()) {
                out += '[';
                appendXmlText(out, p.alt);
                out += ']';
            }
            return;
        }
        const bool linked = openLink(out, in.link, names);
        appendPicture(out, in.id, p, names);
        if (linked)
            out += "</a>";
        return;
    }
    case Inline::Kind::NoteRef: {
        const NoteMarkup n = names.note(in.id);
        const std::string& mark = in.text; // numberNoteReferences gave one to every reference
        out += "<sup>";
        if (n.href.empty()) {
            appendXmlText(out, mark);
        } else {
            out += "<a";
            if (flavour == MarkupFlavour::Epub)
                out += " epub:type=\"noteref\"";
            if (!n.id.empty()) {
                out += " id=\"";
                appendXmlText(out, n.id, true);
                out += '"';
            }
            out += " href=\"";
            appendXmlText(out, n.href, true);
            out += "\">";
            appendXmlText(out, mark);
            out += "</a>";
        }
        out += "</sup>";
        return;
    }
    }
}

void appendInlinesIn(std::string& out, std::span<const Inline> inlines, MarkupNames& names, MarkupFlavour flavour,
                     bool inPre) {
    for (const Inline& in : inlines)
        appendInline(out, in, names, flavour, inPre);
}

void appendTable(std::string& out, const Block& b, MarkupNames& names, MarkupFlavour flavour) {
    out += "<table";
    appendBlockAttributes(out, b, names);
    out += "><tbody>";
    for (const TableRow& row : b.rows) {
        out += "<tr>";
        for (const TableCell& cell : row.cells) {
            const char* element = cell.header ? "th" : "td";
            out += '<';
            out += element;
            if (cell.columnSpan > 1)
                out += " colspan=\"" + std::to_string(std::min(cell.columnSpan, 1000)) + '"';
            if (cell.rowSpan > 1)
                out += " rowspan=\"" + std::to_string(std::min(cell.rowSpan, 65534)) + '"';
            if (const char* align = alignmentClass(cell.alignment)) {
                out += " class=\"";
                out += align;
                out += '"';
            }
            out += '>';
            appendInlinesIn(out, cell.inlines, names, flavour, false);
            out += "</";
            out += element;
            out += '>';
        }
        out += "</tr>";
    }
    out += "</tbody></table>\n";
}

// The lists open while list items follow each other: one per nesting level, each with its item open.
class ListStack {
public:
    void item(std::string& out, const Block& b, MarkupNames& names, MarkupFlavour flavour) {
        // A level deeper than the one below it by more than one nests by one.
        const std::size_t level =
            std::clamp<std::size_t>(static_cast<std::size_t>(std::max(b.level, 1)), 1, m_ordered.size() + 1);
        while (m_ordered.size() > level)
            closeOne(out);
        if (m_ordered.size() == level && m_ordered.back() != b.ordered)
            closeOne(out);
        if (m_ordered.size() == level) {
            out += "</li>\n";
        } else {
            out += b.ordered ? "<ol>\n" : "<ul>\n";
            m_ordered.push_back(b.ordered);
        }
        out += "<li";
        appendBlockAttributes(out, b, names);
        out += '>';
        appendInlinesIn(out, b.inlines, names, flavour, false);
    }
    void close(std::string& out) {
        while (!m_ordered.empty())
            closeOne(out);
    }

private:
    void closeOne(std::string& out) {
        out += m_ordered.back() ? "</li>\n</ol>\n" : "</li>\n</ul>\n";
        m_ordered.pop_back();
    }
    std::vector<bool> m_ordered;
};

void appendBlock(std::string& out, const Block& b, MarkupNames& names, MarkupFlavour flavour) {
    switch (b.kind) {
    case Block::Kind::Paragraph:
    case Block::Kind::Heading:
    case Block::Kind::Preformatted: {
        std::string element = "p";
        if (b.kind == Block::Kind::Heading)
            element = "h" + std::to_string(std::clamp(b.level, 1, 6));
        else if (b.kind == Block::Kind::Preformatted)
            element = "pre";
        out += '<';
        out += element;
        appendBlockAttributes(out, b, names);
        out += '>';
        appendInlinesIn(out, b.inlines, names, flavour, b.kind == Block::Kind::Preformatted);
        out += "</";
        out += element;
        out += ">\n";
        return;
    }
    case Block::Kind::Rule:
        out += "<hr";
        appendBlockAttributes(out, b, names);
        if (b.width > 0 && b.width < 100)
            out += " style=\"width: " + std::to_string(b.width) + "%\"";
        out += "/>\n";
        return;
    case Block::Kind::Picture: {
        const PictureMarkup p = names.picture(b.picture);
        if (!p.present) {
            if (p.alt.empty() && b.id.empty())
                return;
            out += "<p";
            appendBlockAttributes(out, b, names, "picture");
            out += '>';
            if (!p.alt.empty()) {
                out += '[';
                appendXmlText(out, p.alt);
                out += ']';
            }
            out += "</p>\n";
            return;
        }
        out += "<div";
        appendBlockAttributes(out, b, names, "picture");
        out += '>';
        const bool linked = openLink(out, b.link, names);
        appendPicture(out, b.picture, p, names);
        if (linked)
            out += "</a>";
        out += "</div>\n";
        return;
    }
    case Block::Kind::Table:
        if (!b.rows.empty())
            appendTable(out, b, names, flavour);
        else if (!b.id.empty()) {
            Block anchor;
            anchor.id = b.id;
            appendBlock(out, anchor, names, flavour);
        }
        return;
    case Block::Kind::PageBreak:
        out += "<div";
        appendBlockAttributes(out, b, names, "page-break");
        out += "></div>\n";
        return;
    case Block::Kind::ListItem:
        break; // by the list stack
    }
}

void visitInlines(std::span<const Inline> inlines, const std::function<void(Reference, std::string_view)>& what) {
    for (const Inline& in : inlines) {
        if (!in.link.empty())
            what(Reference::Link, in.link);
        if (in.kind == Inline::Kind::Picture)
            what(Reference::Picture, in.id);
        else if (in.kind == Inline::Kind::NoteRef)
            what(Reference::Note, in.id);
    }
}

std::size_t inlineTextSize(std::span<const Inline> inlines) {
    std::size_t n = 0;
    for (const Inline& in : inlines)
        n += in.text.size() + 1;
    return n;
}

} // namespace

void appendXmlText(std::string& out, std::string_view text, bool quotes) {
    std::size_t from = 0;
    std::size_t i = 0;
    const auto flush = [&] { out.append(text.substr(from, i - from)); };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            const char* entity = c == '&'             ? "&amp;"
                                 : c == '<'           ? "&lt;"
                                 : c == '>'           ? "&gt;"
                                 : quotes && c == '"' ? "&quot;"
                                                      : nullptr;
            if (entity) {
                flush();
                out += entity;
                from = ++i;
            } else {
                ++i;
            }
            continue;
        }
        if (c < 0x80) {
            flush();
            if (c == '\t' || c == '\n')
                out += quotes ? (c == '\t' ? "&#9;" : "&#10;") : (c == '\t' ? "\t" : "\n");
            else if (c == '\r')
                out += quotes ? "&#10;" : "\n";
            from = ++i; // other controls (and DEL) are left out
            continue;
        }
        const std::size_t n = utf8SequenceLength(text.substr(i, 4));
        if (n == 0) {
            flush();
            out += "\xEF\xBF\xBD";
            from = ++i;
        } else if (unwantedSequence(text.substr(i, n))) {
            flush();
            from = i += n;
        } else {
            i += n;
        }
    }
    flush();
}

std::string xmlText(std::string_view text) {
    std::string out;
    appendXmlText(out, text);
    return out;
}

void appendInlines(std::string& out, std::span<const Inline> inlines, MarkupNames& names, MarkupFlavour flavour) {
    appendInlinesIn(out, inlines, names, flavour, false);
}

void appendBlocks(std::string& out, std::span<const Block> blocks, MarkupNames& names, MarkupFlavour flavour) {
    ListStack lists;
    for (const Block& b : blocks) {
        if (b.kind == Block::Kind::ListItem) {
            lists.item(out, b, names, flavour);
            continue;
        }
        lists.close(out);
        appendBlock(out, b, names, flavour);
    }
    lists.close(out);
}

std::size_t blockTextSize(const Block& block) {
    std::size_t n = 16 + inlineTextSize(block.inlines);
    for (const TableRow& row : block.rows)
        for (const TableCell& cell : row.cells)
            n += 8 + inlineTextSize(cell.inlines);
    return n;
}

void forEachReference(std::span<const Block> blocks, const std::function<void(Reference, std::string_view)>& what) {
    for (const Block& b : blocks) {
        if (b.kind == Block::Kind::Picture) {
            what(Reference::Picture, b.picture);
            if (!b.link.empty())
                what(Reference::Link, b.link);
        }
        if (showsInlines(b))
            visitInlines(b.inlines, what);
        for (const TableRow& row : b.rows)
            for (const TableCell& cell : row.cells)
                visitInlines(cell.inlines, what);
    }
}

void numberNoteReferences(std::vector<Block>& blocks, std::size_t& count) {
    const auto number = [&](std::vector<Inline>& inlines) {
        for (Inline& in : inlines)
            if (in.kind == Inline::Kind::NoteRef && in.text.empty())
                in.text = "[" + std::to_string(++count) + "]";
    };
    for (Block& b : blocks) {
        number(b.inlines);
        for (TableRow& row : b.rows)
            for (TableCell& cell : row.cells)
                number(cell.inlines);
    }
}

std::string externalHref(std::string_view link) {
    std::size_t colon = 0;
    while (colon < link.size() && (std::isalnum(static_cast<unsigned char>(link[colon])) || link[colon] == '+' ||
                                   link[colon] == '-' || link[colon] == '.'))
        ++colon;
    if (colon == 0 || colon >= link.size() || link[colon] != ':' || !std::isalpha(static_cast<unsigned char>(link[0])))
        return {};
    const std::string scheme = asciiLower(link.substr(0, colon));
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "ftp" && scheme != "news")
        return {};
    static constexpr std::string_view kKept = "!#$&'()*+,-./:;=?@[]_~";
    std::string out;
    for (std::size_t i = 0; i < link.size(); ++i) {
        const auto c = static_cast<unsigned char>(link[i]);
        const bool escape =
            c == '%' && i + 2 < link.size() && hexDigitValue(link[i + 1]) >= 0 && hexDigitValue(link[i + 2]) >= 0;
        if (std::isalnum(c) || kKept.find(static_cast<char>(c)) != std::string_view::npos || escape) {
            out.push_back(static_cast<char>(c));
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string markupId(std::string_view id) {
    std::string out;
    const std::string_view kept = id.substr(0, 96);
    if (kept.empty() || !(std::isalpha(static_cast<unsigned char>(kept[0])) || kept[0] == '_'))
        out = "i-";
    for (const char c : kept) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x80 && (std::isalnum(u) || c == '-' || c == '_' || c == '.') ? c : '_');
    }
    return out;
}

std::string languageTag(std::string_view tag) {
    if (tag.empty() || tag.size() > 35)
        return "und";
    std::size_t start = 0;
    for (bool first = true; start <= tag.size(); first = false) {
        std::size_t end = tag.find('-', start);
        if (end == std::string_view::npos)
            end = tag.size();
        const std::string_view part = tag.substr(start, end - start);
        const bool letters =
            std::all_of(part.begin(), part.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
        const bool alnum =
            std::all_of(part.begin(), part.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        if (part.empty() || part.size() > 8 || (first ? !letters || part.size() < 2 : !alnum))
            return "und";
        start = end + 1;
    }
    return std::string(tag);
}

void appendContentsList(std::string& out, const std::vector<ContentsItem>& items) {
    out += "<ol>\n";
    int depth = 0;
    for (const ContentsItem& item : items) {
        const int level = std::clamp(item.level, 1, depth + 1);
        if (depth > 0) {
            if (level > depth) {
                out += "\n<ol>\n";
            } else {
                out += "</li>\n";
                for (; depth > level; --depth)
                    out += "</ol>\n</li>\n";
            }
        }
        out += "<li><a href=\"";
        appendXmlText(out, item.href, true);
        out += "\">";
        appendXmlText(out, item.title.empty() ? std::string_view("Untitled") : std::string_view(item.title));
        out += "</a>";
        depth = level;
    }
    if (depth > 0)
        out += "</li>\n";
    for (; depth > 1; --depth)
        out += "</ol>\n</li>\n";
    out += "</ol>\n";
}

} // namespace folidex
