#include "books/HtmlBook.h"

#include "books/HtmlEntities.h"
#include "books/HtmlTag.h"
#include "core/BlockShaping.h"
#include "core/ByteText.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace folidex {
namespace {

namespace st = inline_style;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Text with its character references decoded, as UTF-8; control characters other than white space
// are no text of a book.
void appendDecoded(std::string& out, std::string_view text) {
    const auto put = [&out](char32_t c) {
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            appendUtf8(out, c);
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t amp = text.find('&', i);
        const std::size_t stop = amp == std::string_view::npos ? text.size() : amp;
        for (; i < stop; ++i)
            if (static_cast<unsigned char>(text[i]) >= 0x20 || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')
                out += text[i];
            else if (text[i] == '\f')
                out += ' '; // white space, but no character of a book's text
        if (i >= text.size())
            break;
        if (const std::optional<CharacterReference> ref = matchCharacterReference(text.substr(i + 1))) {
            put(ref->first);
            if (ref->second)
                put(ref->second);
            i += 1 + ref->length;
        } else {
            out += '&';
            ++i;
        }
    }
}

std::string decoded(std::string_view text) {
    std::string out;
    appendDecoded(out, text);
    return out;
}

// What a rule or a style attribute says of the properties read here.
struct Declarations {
    std::uint16_t set = 0;
    std::uint16_t clear = 0;
    std::optional<Alignment> alignment;
    bool breakBefore = false;
    bool breakAfter = false;
    bool hidden = false;

    void add(std::uint16_t bits) {
        set |= bits;
        clear &= static_cast<std::uint16_t>(~bits);
    }
    void remove(std::uint16_t bits) {
        clear |= bits;
        set &= static_cast<std::uint16_t>(~bits);
    }
    void merge(const Declarations& later) {
        set = static_cast<std::uint16_t>((set & ~later.clear) | later.set);
        clear = static_cast<std::uint16_t>((clear & ~later.set) | later.clear);
        if (later.alignment)
            alignment = later.alignment;
        breakBefore |= later.breakBefore;
        breakAfter |= later.breakAfter;
        hidden |= later.hidden;
    }
};

bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// A font size as larger or smaller than the text around it: keywords, em and per cent.
std::uint16_t fontSizeStyle(std::string_view value) {
    if (oneOf(value, {"smaller", "small", "x-small", "xx-small"}))
        return st::Small;
    if (oneOf(value, {"larger", "large", "x-large", "xx-large"}))
        return st::Large;
    double number = 0;
    std::size_t i = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        number = std::min(number * 10 + (value[i] - '0'), 1e6);
    if (i < value.size() && value[i] == '.') {
        double scale = 0.1;
        for (++i; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i, scale /= 10)
            number += (value[i] - '0') * scale;
    }
    const std::string_view unit = value.substr(i);
    if (unit == "%")
        number /= 100;
    else if (unit != "em" && unit != "rem")
        return 0;
    return number < 0.9 ? st::Small : number > 1.1 ? st::Large : 0;
}

void parseDeclarations(std::string_view text, Declarations& d) {
    while (!text.empty()) {
        const std::size_t semicolon = text.find(';');
        const std::string_view one = text.substr(0, semicolon);
        text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
        const std::size_t colon = one.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string property = asciiLower(trimBlankBytes(one.substr(0, colon)));
        std::string valueText = asciiLower(trimBlankBytes(one.substr(colon + 1)));
        if (const std::size_t important = valueText.find("!important"); important != std::string::npos)
            valueText = std::string(trimBlankBytes(std::string_view(valueText).substr(0, important)));
        const std::string_view value = valueText;
        if (property == "font-weight") {
            if (value == "bold" || value == "bolder" ||
                (value.size() == 3 && value[0] >= '6' && value.substr(1) == "00"))
                d.add(st::Bold);
            else if (value == "normal" || value == "lighter" || (value.size() == 3 && value[0] <= '5'))
                d.remove(st::Bold);
        } else if (property == "font-style") {
            if (value == "italic" || value == "oblique")
                d.add(st::Italic);
            else if (value == "normal")
                d.remove(st::Italic);
        } else if (property == "text-decoration" || property == "text-decoration-line") {
            if (contains(value, "underline"))
                d.add(st::Underline);
            if (contains(value, "line-through"))
                d.add(st::Strike);
            if (value == "none")
                d.remove(st::Underline | st::Strike);
        } else if (property == "font-variant" || property == "font-variant-caps") {
            if (contains(value, "small-caps"))
                d.add(st::SmallCaps);
            else if (value == "normal")
                d.remove(st::SmallCaps);
        } else if (property == "vertical-align") {
            if (value == "super")
                d.add(st::Superscript);
            else if (value == "sub")
                d.add(st::Subscript);
            else if (value == "baseline")
                d.remove(st::Superscript | st::Subscript);
        } else if (property == "font-family") {
            if (contains(value, "monospace") || contains(value, "courier"))
                d.add(st::Monospace);
        } else if (property == "font-size") {
            if (const std::uint16_t size = fontSizeStyle(value))
                d.add(size);
        } else if (property == "text-align") {
            if (value == "left" || value == "start")
                d.alignment = Alignment::Start;
            else if (value == "center")
                d.alignment = Alignment::Centre;
            else if (value == "right" || value == "end")
                d.alignment = Alignment::End;
            else if (value == "justify")
                d.alignment = Alignment::Justify;
        } else if (property == "page-break-before" || property == "break-before") {
            d.breakBefore |= oneOf(value, {"always", "page", "left", "right"});
        } else if (property == "page-break-after" || property == "break-after") {
            d.breakAfter |= oneOf(value, {"always", "page", "left", "right"});
        } else if (property == "display") {
            d.hidden |= value == "none";
        }
    }
}

// The rules of style sheets whose selectors are simple: an element, a class, or an element of a class
// ("p", ".note", "p.note"). Rules for anything more particular are left out, and so are @-rules.
class StyleRules {
public:
    void addSheet(std::string_view css) {
        std::size_t p = 0;
        const std::size_t n = css.size();
        while (p < n) {
            if (isSpace(css[p])) {
                ++p;
                continue;
            }
            if (css.compare(p, 2, "/*") == 0) {
                const std::size_t end = css.find("*/", p + 2);
                p = end == std::string_view::npos ? n : end + 2;
                continue;
            }
            if (css[p] == '@') {
                p = skipAtRule(css, p);
                continue;
            }
            const std::size_t open = css.find('{', p);
            if (open == std::string_view::npos)
                return;
            const std::size_t close = css.find('}', open);
            const std::string_view selectors = css.substr(p, open - p);
            const std::string_view body =
                css.substr(open + 1, (close == std::string_view::npos ? n : close) - open - 1);
            p = close == std::string_view::npos ? n : close + 1;
            Declarations d;
            parseDeclarations(body, d);
            std::size_t start = 0;
            while (start <= selectors.size()) {
                std::size_t comma = selectors.find(',', start);
                if (comma == std::string_view::npos)
                    comma = selectors.size();
                const std::string selector = asciiLower(trimBlankBytes(selectors.substr(start, comma - start)));
                if (isSimple(selector))
                    m_rules[selector].merge(d);
                start = comma + 1;
            }
        }
    }

    // What the rules say of an element of that name and class attribute, least particular first.
    void apply(std::string_view name, std::string_view classes, Declarations& d) const {
        if (m_rules.empty())
            return;
        const auto use = [&](const std::string& key) {
            if (const auto it = m_rules.find(key); it != m_rules.end())
                d.merge(it->second);
        };
        use(std::string(name));
        std::vector<std::string> list;
        for (std::size_t i = 0; i < classes.size();) {
            while (i < classes.size() && isSpace(classes[i]))
                ++i;
            const std::size_t start = i;
            while (i < classes.size() && !isSpace(classes[i]))
                ++i;
            if (i > start && list.size() < 8)
                list.push_back(asciiLower(classes.substr(start, i - start)));
        }
        for (const std::string& c : list)
            use("." + c);
        for (const std::string& c : list)
            use(std::string(name) + "." + c);
    }

private:
    static bool isSimple(std::string_view selector) {
        if (selector.empty())
            return false;
        const std::size_t dot = selector.find('.');
        if (dot != std::string_view::npos && selector.find('.', dot + 1) != std::string_view::npos)
            return false;
        return std::all_of(selector.begin(), selector.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        });
    }
    // Past an @-rule: its ";" or its block, nested blocks and all.
    static std::size_t skipAtRule(std::string_view css, std::size_t p) {
        int depth = 0;
        for (; p < css.size(); ++p) {
            if (css[p] == ';' && depth == 0)
                return p + 1;
            if (css[p] == '{')
                ++depth;
            else if (css[p] == '}' && --depth <= 0)
                return p + 1;
        }
        return p;
    }

    std::unordered_map<std::string, Declarations> m_rules;
};

// The state inside an element: what its content inherits.
struct Context {
    std::uint16_t style = 0;
    Alignment alignment = Alignment::Start;
    int heading = 0;
    bool pre = false;
    bool listItem = false;
    int listDepth = 0;
    bool ordered = false;
    int indent = 0;
    int link = -1; // index into the reader's links of the innermost link
    bool hidden = false;
};

struct OpenElement {
    std::string name;
    Context context;
    bool breakAfter = false;
};

std::optional<Alignment> alignAttribute(std::string_view value) {
    const std::string v = asciiLower(trimBlankBytes(value));
    if (v == "left")
        return Alignment::Start;
    if (v == "center" || v == "middle")
        return Alignment::Centre;
    if (v == "right")
        return Alignment::End;
    if (v == "justify")
        return Alignment::Justify;
    return std::nullopt;
}

int number(std::string_view value, int fallback, int low, int high) {
    value = trimBlankBytes(value);
    long n = 0;
    std::size_t i = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        n = std::min(n * 10 + (value[i] - '0'), 1L << 20);
    if (i == 0)
        return fallback;
    return static_cast<int>(std::clamp<long>(n, low, high));
}

bool hasScheme(std::string_view href) {
    for (std::size_t i = 0; i < href.size(); ++i) {
        const char c = href[i];
        if (c == ':')
            return i > 0;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    return false;
}

bool isBlockElement(std::string_view name) {
    return oneOf(name, {"address", "article", "aside", "blockquote", "body",    "caption",  "center",     "dd",
                        "details", "dir",     "div",   "dl",         "dt",      "fieldset", "figcaption", "figure",
                        "footer",  "form",    "h1",    "h2",         "h3",      "h4",       "h5",         "h6",
                        "header",  "hgroup",  "html",  "legend",     "li",      "listing",  "main",       "menu",
                        "nav",     "ol",      "p",     "pre",        "section", "summary",  "table",      "td",
                        "th",      "tr",      "ul"});
}

bool isVoidElement(std::string_view name) {
    return oneOf(name, {"area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img", "input", "keygen",
                        "link", "meta", "param", "source", "track", "wbr", "mbp:pagebreak"});
}

int headingLevel(std::string_view name) {
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6' ? name[1] - '0' : 0;
}

std::string inlineText(const std::vector<Inline>& inlines) {
    std::string text;
    for (const Inline& i : inlines)
        if (i.kind == Inline::Kind::Text)
            text += i.text;
        else if (i.kind == Inline::Kind::LineBreak)
            text += ' ';
    return collapsedUtf8(text, 200);
}

class HtmlBookReader {
public:
    HtmlBookReader(const HtmlBookSource& source, const std::function<void(RichChapter)>& chapter)
        : m_source(source), m_emit(chapter) {
        m_rules.addSheet(source.styleSheet);
        m_stack.reserve(64);
    }

    std::string read(std::string_view html) {
        std::string converted;
        if (!isUtf8CodePage(m_source.codePage) || !isValidUtf8(html)) {
            converted = fromCodePage(html, isUtf8CodePage(m_source.codePage) ? "UTF-8" : m_source.codePage);
            html = converted;
        }
        if (html.substr(0, 3) == "\xEF\xBB\xBF")
            html.remove_prefix(3);
        m_in = html;
        std::size_t p = 0;
        const std::size_t n = html.size();
        while (p < n) {
            const std::size_t lt = html.find('<', p);
            const std::size_t stop = lt == std::string_view::npos ? n : lt;
            if (stop > p)
                text(html.substr(p, stop - p));
            if (stop >= n)
                break;
            const HtmlTag tag = readHtmlTag(html, stop + 1);
            p = tag.end;
            if (tag.kind == HtmlTag::Kind::Text)
                text("<");
            else if (tag.kind == HtmlTag::Kind::Start)
                p = start(tag);
            else if (tag.kind == HtmlTag::Kind::End)
                end(lowerTagName(tag.name, 32));
        }
        finishTable();
        endBlock();
        if (!m_anchors.empty()) {
            m_chapter.blocks.push_back(anchorBlock(m_anchors));
            m_anchors.clear();
        }
        if (!m_chapter.blocks.empty() || m_chapters == 0)
            emitChapter();
        return collapsedBlanks(m_title);
    }

    const std::string& titleSoFar() const { return m_title; }

private:
    const Context& context() const { return m_stack.empty() ? m_root : m_stack.back().context; }

    // A start tag; returns where reading goes on.
    std::size_t start(const HtmlTag& tag) {
        const std::string name = lowerTagName(tag.name, 32);
        if (name.empty())
            return tag.end;
        if (oneOf(name, {"script", "style", "title", "textarea", "xmp", "noembed", "noframes"})) {
            if (tag.selfClosing)
                return tag.end;
            const std::size_t after = rawTextEnd(m_in, tag.end, name);
            std::size_t contentEnd = after;
            if (after > tag.end && m_in[after - 1] == '>') {
                const std::size_t closing = m_in.rfind("</", after - 1);
                if (closing != std::string_view::npos && closing >= tag.end)
                    contentEnd = closing;
            }
            const std::string_view content = m_in.substr(tag.end, contentEnd - tag.end);
            if (name == "style")
                m_rules.addSheet(content);
            else if (name == "title" && m_title.empty())
                appendDecoded(m_title, content.substr(0, 4096));
            else if (name == "textarea" || name == "xmp")
                text(content);
            return after;
        }

        std::string_view classes, style;
        std::vector<std::pair<std::string, std::string_view>> attributes;
        HtmlAttributes reader(tag.attributes);
        HtmlAttribute attribute;
        while (reader.next(attribute) && attributes.size() < 32) {
            if (attribute.name == "class")
                classes = attribute.value;
            else if (attribute.name == "style")
                style = attribute.value;
            attributes.emplace_back(std::move(attribute.name), attribute.value);
        }
        const auto value = [&](std::string_view key) -> std::optional<std::string_view> {
            for (const auto& [k, v] : attributes)
                if (k == key)
                    return v;
            return std::nullopt;
        };

        closeImplied(name);
        Declarations d;
        m_rules.apply(name, classes, d);
        if (!style.empty())
            parseDeclarations(decoded(style), d);
        const bool block = isBlockElement(name);
        if (block && !(m_table && oneOf(name, {"table", "tr", "td", "th"})))
            boundary(); // a table's own structure makes its breaks
        if (d.breakBefore && !context().hidden)
            pageBreak();

        Context c = context();
        c.hidden |= d.hidden || name == "head" || name == "template";
        if (const int level = headingLevel(name))
            c.heading = level;
        if (name == "b" || name == "strong")
            c.style |= st::Bold;
        else if (oneOf(name, {"i", "em", "cite", "var", "dfn"}))
            c.style |= st::Italic;
        else if (name == "u" || name == "ins")
            c.style |= st::Underline;
        else if (oneOf(name, {"s", "strike", "del"}))
            c.style |= st::Strike;
        else if (name == "sup")
            c.style |= st::Superscript;
        else if (name == "sub")
            c.style |= st::Subscript;
        else if (oneOf(name, {"code", "tt", "kbd", "samp"}))
            c.style |= st::Monospace;
        else if (name == "small")
            c.style |= st::Small;
        else if (name == "big")
            c.style |= st::Large;
        else if (name == "font") {
            if (const auto size = value("size")) {
                const std::string_view s = trimBlankBytes(*size);
                const int n = number(s.substr(!s.empty() && (s[0] == '+' || s[0] == '-')), 3, 0, 7);
                if ((!s.empty() && s[0] == '-') || (!s.empty() && s[0] != '+' && n < 3))
                    c.style |= st::Small;
                else if ((!s.empty() && s[0] == '+' && n > 0) || n > 3)
                    c.style |= st::Large;
            }
        } else if (name == "pre" || name == "listing")
            c.pre = true;
        else if (name == "ul" || name == "ol" || name == "dir" || name == "menu") {
            c.listDepth = std::min(c.listDepth + 1, 16);
            c.ordered = name == "ol";
            c.listItem = false;
        } else if (name == "li")
            c.listItem = true;
        else if (name == "blockquote" || name == "dd")
            c.indent = std::min(c.indent + 5, 50);
        else if (name == "center")
            c.alignment = Alignment::Centre;
        if (block || name == "td" || name == "th")
            if (const auto align = value("align"))
                if (const std::optional<Alignment> a = alignAttribute(*align))
                    c.alignment = *a;
        if (d.alignment)
            c.alignment = *d.alignment;
        c.style = static_cast<std::uint16_t>((c.style & ~d.clear) | d.set);
        if (name == "a")
            if (const auto href = value("href")) {
                const std::string target = resolveLink(*href);
                if (!target.empty()) {
                    c.link = static_cast<int>(m_links.size());
                    m_links.push_back(target);
                }
            }

        // Structure that the element itself makes, in the context it opens.
        if (!c.hidden)
            structure(name, c, value);
        const std::optional<std::string_view> id = value("id");
        const std::optional<std::string_view> anchorName = name == "a" ? value("name") : std::nullopt;
        const bool isVoid = isVoidElement(name);
        if (!isVoid && m_stack.size() < kHtmlNestingMax)
            m_stack.push_back({name, c, d.breakAfter});
        if (!c.hidden) {
            if (id)
                anchor(*id);
            if (anchorName && (!id || *anchorName != *id))
                anchor(*anchorName);
        }
        if (!isVoid && tag.selfClosing)
            end(name); // XHTML's empty elements: "<p/>", "<a id='x'/>"
        else if (isVoid && d.breakAfter && !c.hidden)
            pageBreak();
        if ((c.pre) && name == "pre" && tag.end < m_in.size() && m_in[tag.end] == '\n')
            return tag.end + 1; // the line break right after <pre> is no text
        if (c.pre && name == "pre" && m_in.compare(tag.end, 2, "\r\n") == 0)
            return tag.end + 2;
        return tag.end;
    }

    template <typename Value> void structure(const std::string& name, const Context& c, const Value& value) {
        if (name == "br") {
            addInline(c, {Inline::Kind::LineBreak, {}, 0, {}, {}});
        } else if (name == "img") {
            const std::string src = decoded(value("src").value_or(value("recindex").value_or("")));
            const std::string alt = decoded(value("alt").value_or(""));
            std::string picture = m_source.picture && !src.empty() ? m_source.picture(src, alt) : std::string();
            if (!picture.empty())
                addInline(
                    c,
                    {Inline::Kind::Picture, {}, 0, c.link >= 0 ? m_links[c.link] : std::string(), std::move(picture)});
            else if (!trimBlankBytes(alt).empty())
                addText(c, alt);
        } else if (name == "hr") {
            if (inCell()) {
                cellBreak();
                return;
            }
            endBlock();
            Block rule;
            rule.kind = Block::Kind::Rule;
            rule.alignment = c.alignment;
            if (const auto width = value("width"); width && trimBlankBytes(*width).ends_with("%"))
                rule.width = number(*width, 100, 1, 100);
            takeAnchors(rule);
            m_chapter.blocks.push_back(std::move(rule));
        } else if (name == "mbp:pagebreak") {
            pageBreak();
        } else if (name == "table") {
            if (inCell()) {
                ++m_nestedTables;
                cellBreak();
                return;
            }
            finishTable();
            endBlock();
            m_table.emplace();
            m_table->kind = Block::Kind::Table;
            takeAnchors(*m_table);
        } else if (name == "tr" && m_table) {
            if (m_nestedTables > 0) {
                cellBreak();
                return;
            }
            m_cellOpen = false;
            m_table->rows.emplace_back();
        } else if ((name == "td" || name == "th") && m_table) {
            if (m_nestedTables > 0) {
                if (!cell().inlines.empty())
                    addText(c, " ");
                return;
            }
            if (m_table->rows.empty())
                m_table->rows.emplace_back();
            TableCell cell;
            cell.header = name == "th";
            cell.columnSpan = number(value("colspan").value_or(""), 1, 1, 1000);
            cell.rowSpan = number(value("rowspan").value_or(""), 1, 1, 65534);
            cell.alignment = c.alignment;
            m_table->rows.back().cells.push_back(std::move(cell));
            m_cellOpen = true;
            m_space = false;
        }
    }

    void end(const std::string& name) {
        if (name.empty())
            return;
        if (name == "br") {
            if (!context().hidden)
                addInline(context(), {Inline::Kind::LineBreak, {}, 0, {}, {}});
            return;
        }
        std::size_t at = m_stack.size();
        while (at > 0 && m_stack[at - 1].name != name)
            --at;
        if (at == 0) {
            // A stray end tag: a block's still ends a line, a table's still ends the table.
            if (name == "table" || name == "td" || name == "th" || name == "tr")
                tableEnd(name);
            else if (isBlockElement(name) && !context().hidden)
                boundary();
            return;
        }
        while (m_stack.size() >= at) {
            OpenElement closed = std::move(m_stack.back());
            m_stack.pop_back();
            if (closed.context.hidden)
                continue; // a head or hidden element: nothing of it was shown
            if (closed.name == "table" || closed.name == "td" || closed.name == "th" || closed.name == "tr")
                tableEnd(closed.name);
            else if (isBlockElement(closed.name))
                boundary();
            if (closed.breakAfter)
                pageBreak();
        }
    }

    // Start tags close the elements a browser closes for them: a paragraph at the next block, a list
    // item at the next, a cell at the next cell or row, a heading at the next heading.
    void closeImplied(const std::string& name) {
        const auto closeUpTo = [&](std::initializer_list<std::string_view> targets,
                                   std::initializer_list<std::string_view> fences) {
            for (std::size_t i = m_stack.size(); i > 0; --i) {
                const std::string& open = m_stack[i - 1].name;
                if (oneOf(open, fences))
                    return;
                if (oneOf(open, targets)) {
                    end(std::string(open));
                    return;
                }
            }
        };
        if (isBlockElement(name) || name == "hr")
            closeUpTo({"p"}, {"td", "th", "table", "li", "blockquote", "div", "body", "html", "button"});
        if (name == "li")
            closeUpTo({"li"}, {"ul", "ol", "dir", "menu", "table"});
        else if (name == "dt" || name == "dd")
            closeUpTo({"dt", "dd"}, {"dl", "table"});
        else if (name == "td" || name == "th")
            closeUpTo({"td", "th"}, {"tr", "table"});
        else if (name == "tr")
            closeUpTo({"tr", "td", "th"}, {"table"});
        else if (headingLevel(name) && !m_stack.empty() && headingLevel(m_stack.back().name))
            end(std::string(m_stack.back().name));
        if (name == "body" || name == "frameset" || (isBlockElement(name) && name != "html"))
            closeUpTo({"head"}, {"html"}); // a head whose end tag was left out
    }

    void tableEnd(const std::string& name) {
        if (!m_table)
            return;
        if (m_nestedTables > 0) {
            if (name == "table") {
                --m_nestedTables;
                cellBreak();
            }
            return;
        }
        if (name == "table")
            finishTable();
        else
            m_cellOpen = false;
    }

    void finishTable() {
        if (!m_table)
            return;
        m_cellOpen = false;
        m_nestedTables = 0;
        Block table = std::move(*m_table);
        m_table.reset();
        std::erase_if(table.rows, [](const TableRow& r) { return r.cells.empty(); });
        for (TableRow& row : table.rows)
            for (TableCell& cell : row.cells)
                trimInlines(cell.inlines);
        if (!table.rows.empty())
            m_chapter.blocks.push_back(std::move(table));
        m_space = false;
    }

    bool inCell() const { return m_table && m_cellOpen; }
    TableCell& cell() { return m_table->rows.back().cells.back(); }

    void cellBreak() {
        std::vector<Inline>& inlines = cell().inlines;
        if (!inlines.empty() && inlines.back().kind != Inline::Kind::LineBreak)
            inlines.push_back({Inline::Kind::LineBreak, {}, 0, {}, {}});
        m_space = false;
    }

    // A block starts or ends here.
    void boundary() {
        if (inCell())
            cellBreak();
        else
            endBlock();
    }

    void pageBreak() {
        if (m_table)
            return; // a table is not cut
        endBlock();
        if (m_source.chaptersAtPageBreaks) {
            if (!m_chapter.blocks.empty())
                emitChapter();
        } else if (!m_chapter.blocks.empty() && m_chapter.blocks.back().kind != Block::Kind::PageBreak) {
            Block page;
            page.kind = Block::Kind::PageBreak;
            m_chapter.blocks.push_back(std::move(page));
        }
    }

    void emitChapter() {
        ++m_chapters;
        m_chapter.id = m_chapters == 1 ? m_source.chapterId : m_source.chapterId + "-" + std::to_string(m_chapters);
        // An anchor of the document may have taken the name: the chapter takes another.
        while (!m_anchorsSeen.insert(m_chapter.id).second)
            m_chapter.id += "-c";
        for (const Block& b : m_chapter.blocks)
            if (b.kind == Block::Kind::Heading) {
                m_chapter.title = inlineText(b.inlines);
                if (!m_chapter.title.empty())
                    break;
            }
        RichChapter done = std::move(m_chapter);
        m_chapter = RichChapter();
        m_emit(std::move(done));
    }

    std::vector<Inline>& target(const Context& c) {
        if (inCell())
            return cell().inlines;
        if (!m_blockOpen) {
            m_block = Block();
            if (c.heading) {
                m_block.kind = Block::Kind::Heading;
                m_block.level = c.heading;
            } else if (c.pre) {
                m_block.kind = Block::Kind::Preformatted;
            } else if (c.listItem || c.listDepth > 0) {
                m_block.kind = Block::Kind::ListItem;
                m_block.level = std::max(c.listDepth, 1);
                m_block.ordered = c.ordered;
            }
            m_block.alignment = c.alignment;
            m_block.indent = c.indent;
            takeAnchors(m_block);
            m_blockOpen = true;
            m_space = false;
        }
        return m_block.inlines;
    }

    // Anchors met before any text: the first names the block, the others stand at its start.
    void takeAnchors(Block& block) {
        if (m_anchors.empty())
            return;
        std::size_t i = 0;
        if (block.id.empty())
            block.id = m_anchors[i++];
        for (; i < m_anchors.size(); ++i)
            block.inlines.push_back({Inline::Kind::Anchor, {}, 0, {}, m_anchors[i]});
        m_anchors.clear();
    }

    void anchor(std::string_view raw) {
        const std::string id = decoded(trimBlankBytes(raw));
        if (id.empty())
            return;
        std::string mapped = m_source.anchor ? m_source.anchor(id) : id;
        if (mapped.empty() || !m_anchorsSeen.insert(mapped).second)
            return;
        if (inCell())
            cell().inlines.push_back({Inline::Kind::Anchor, {}, 0, {}, std::move(mapped)});
        else if (m_blockOpen)
            m_block.inlines.push_back({Inline::Kind::Anchor, {}, 0, {}, std::move(mapped)});
        else
            m_anchors.push_back(std::move(mapped));
    }

    void addInline(const Context& c, Inline item) {
        std::vector<Inline>& inlines = target(c);
        if (item.kind == Inline::Kind::LineBreak)
            trimInlines(inlines, false); // no space at a line's end
        m_space = item.kind == Inline::Kind::LineBreak;
        inlines.push_back(std::move(item));
    }

    void appendRun(std::vector<Inline>& inlines, const Context& c, std::string_view text) {
        appendInline(
            inlines,
            {Inline::Kind::Text, std::string(text), c.style, c.link >= 0 ? m_links[c.link] : std::string(), {}});
    }

    // Text of the document, its references still to decode.
    void text(std::string_view raw) {
        const Context& c = context();
        if (c.hidden)
            return;
        m_scratch.clear();
        appendDecoded(m_scratch, raw);
        addText(c, m_scratch);
    }

    void addText(const Context& c, std::string_view text) {
        if (c.pre && !inCell()) {
            std::vector<Inline>& inlines = target(c);
            for (std::size_t i = 0; i < text.size();) {
                const std::size_t nl = text.find('\n', i);
                std::string_view line = text.substr(i, nl == std::string_view::npos ? std::string_view::npos : nl - i);
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                if (!line.empty())
                    appendRun(inlines, c, line);
                if (nl == std::string_view::npos)
                    break;
                inlines.push_back({Inline::Kind::LineBreak, {}, 0, {}, {}});
                i = nl + 1;
            }
            return;
        }
        // White space collapses to one space between words, kept with the text before it; none at a
        // block's start or end.
        std::size_t i = 0;
        while (i < text.size()) {
            if (isSpace(text[i])) {
                while (i < text.size() && isSpace(text[i]))
                    ++i;
                if (!m_space && (inCell() || m_blockOpen)) {
                    std::vector<Inline>& inlines = target(c);
                    if (!inlines.empty() && inlines.back().kind != Inline::Kind::LineBreak)
                        appendRun(inlines, c, " ");
                }
                m_space = true;
                continue;
            }
            const std::size_t start = i;
            while (i < text.size() && !isSpace(text[i]))
                ++i;
            appendRun(target(c), c, text.substr(start, i - start));
            m_space = false;
        }
    }

    static void trimInlines(std::vector<Inline>& inlines, bool lineBreaks = true) {
        while (lineBreaks && !inlines.empty() && inlines.back().kind == Inline::Kind::LineBreak)
            inlines.pop_back();
        if (!inlines.empty() && inlines.back().kind == Inline::Kind::Text) {
            std::string& t = inlines.back().text;
            while (!t.empty() && t.back() == ' ')
                t.pop_back();
            if (t.empty())
                inlines.pop_back();
        }
    }

    void endBlock() {
        m_space = false;
        if (!m_blockOpen)
            return;
        m_blockOpen = false;
        Block block = std::move(m_block);
        if (block.kind != Block::Kind::Preformatted) {
            // One line break at a block's end shows nothing.
            if (!block.inlines.empty() && block.inlines.back().kind == Inline::Kind::LineBreak)
                block.inlines.pop_back();
            trimInlines(block.inlines);
        }
        if (!showsSomething(block.inlines)) {
            // Nothing to show: its anchors wait for the next block.
            std::vector<std::string> ids;
            if (!block.id.empty())
                ids.push_back(block.id);
            for (const Inline& i : block.inlines)
                ids.push_back(i.id);
            m_anchors.insert(m_anchors.begin(), ids.begin(), ids.end());
            return;
        }
        pictureAloneAsBlock(block);
        m_chapter.blocks.push_back(std::move(block));
    }

    std::string resolveLink(std::string_view raw) {
        const std::string href(trimBlankBytes(decoded(raw)));
        if (href.empty())
            return {};
        if (hasScheme(href))
            return asciiLower(href.substr(0, 11)) == "javascript:" ? std::string() : href;
        if (m_source.link)
            return m_source.link(href);
        if (href[0] == '#' && href.size() > 1) {
            const std::string id = href.substr(1);
            return "#" + (m_source.anchor ? m_source.anchor(id) : id);
        }
        return {};
    }

    const HtmlBookSource& m_source;
    const std::function<void(RichChapter)>& m_emit;
    std::string_view m_in;
    StyleRules m_rules;
    Context m_root;
    std::vector<OpenElement> m_stack;
    std::vector<std::string> m_links;
    std::string m_title;
    RichChapter m_chapter;
    int m_chapters = 0;
    Block m_block;
    bool m_blockOpen = false;
    bool m_space = false;               // white space read since the last text
    std::vector<std::string> m_anchors; // waiting for the next block
    std::unordered_set<std::string> m_anchorsSeen;
    std::optional<Block> m_table;
    bool m_cellOpen = false;
    int m_nestedTables = 0;
    std::string m_scratch;
    std::string m_scratchRun;
};

} // namespace

std::string readHtmlChapters(std::string_view html, const HtmlBookSource& source,
                             const std::function<void(RichChapter)>& chapter) {
    HtmlBookReader reader(source, chapter);
    return reader.read(html);
}

void readHtmlBook(std::string_view html, const HtmlBookSource& source, const BookDescription& description,
                  RichBookSink& sink) {
    // The description goes first; the title element, in the head, is read by the first chapter's end.
    bool described = false;
    const HtmlBookReader* reading = nullptr;
    const auto describe = [&](const std::string& title) {
        BookDescription d = description;
        if (d.title.empty())
            d.title = collapsedBlanks(title);
        sink.describe(d);
        described = true;
    };
    const std::function<void(RichChapter)> each = [&](RichChapter c) {
        if (!described)
            describe(reading->titleSoFar());
        sink.chapter(std::move(c));
    };
    HtmlBookReader reader(source, each);
    reading = &reader;
    const std::string title = reader.read(html);
    if (!described)
        describe(title);
    sink.finish({}, {});
}

} // namespace folidex
