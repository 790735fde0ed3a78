#include "support/RichBookSketch.h"

#include <sstream>

namespace folidex::test {
namespace {

std::string styleLetters(std::uint16_t style) {
    namespace st = inline_style;
    std::string s;
    const std::pair<std::uint16_t, char> letters[] = {
        {st::Bold, 'b'},        {st::Italic, 'i'},    {st::Underline, 'u'}, {st::Strike, 's'}, {st::SmallCaps, 'k'},
        {st::Superscript, '^'}, {st::Subscript, '_'}, {st::Monospace, 'm'}, {st::Large, 'L'},  {st::Small, 'S'},
    };
    for (const auto& [bit, letter] : letters)
        if (style & bit)
            s += letter;
    return s;
}

std::string alignment(Alignment a) {
    switch (a) {
    case Alignment::Centre:
        return "@c";
    case Alignment::End:
        return "@e";
    case Alignment::Justify:
        return "@j";
    case Alignment::Start:
        break;
    }
    return {};
}

} // namespace

std::string sketchInlines(const std::vector<Inline>& inlines) {
    std::string s;
    for (const Inline& i : inlines) {
        switch (i.kind) {
        case Inline::Kind::Text:
            if (i.style == 0 && i.link.empty())
                s += i.text;
            else
                s += "{" + styleLetters(i.style) + (i.link.empty() ? "" : ">" + i.link) + "|" + i.text + "}";
            break;
        case Inline::Kind::LineBreak:
            s += "/";
            break;
        case Inline::Kind::Anchor:
            s += "@" + i.id;
            break;
        case Inline::Kind::Picture:
            s += "[pic:" + i.id + (i.link.empty() ? "" : ">" + i.link) + "]";
            break;
        case Inline::Kind::NoteRef:
            s += "[^" + i.id + (i.text.empty() ? "" : "=" + i.text) + "]";
            break;
        }
    }
    return s;
}

std::string sketch(const Block& b) {
    std::string s;
    switch (b.kind) {
    case Block::Kind::Paragraph:
        s = "P";
        break;
    case Block::Kind::Heading:
        s = "H" + std::to_string(b.level);
        break;
    case Block::Kind::ListItem:
        s = "L" + std::to_string(b.level) + (b.ordered ? "o" : "");
        break;
    case Block::Kind::Preformatted:
        s = "PRE";
        break;
    case Block::Kind::Rule:
        s = "HR" + std::to_string(b.width);
        break;
    case Block::Kind::Picture:
        s = "PIC:" + b.picture + (b.link.empty() ? "" : ">" + b.link);
        break;
    case Block::Kind::Table:
        s = "TABLE";
        break;
    case Block::Kind::PageBreak:
        s = "BREAK";
        break;
    }
    if (!b.id.empty())
        s += "#" + b.id;
    s += alignment(b.alignment);
    if (b.indent)
        s += "+" + std::to_string(b.indent);
    if (!b.inlines.empty())
        s += "| " + sketchInlines(b.inlines);
    for (const TableRow& row : b.rows) {
        s += "\n  row:";
        bool first = true;
        for (const TableCell& cell : row.cells) {
            s += first ? " " : " | ";
            first = false;
            if (cell.header || cell.columnSpan != 1 || cell.rowSpan != 1)
                s += std::string(cell.header ? "th" : "td") + std::to_string(cell.columnSpan) + "x" +
                     std::to_string(cell.rowSpan) + ":";
            s += alignment(cell.alignment) + sketchInlines(cell.inlines);
        }
    }
    return s;
}

std::string sketch(const std::vector<Block>& blocks) {
    std::string s;
    for (const Block& b : blocks)
        s += sketch(b) + "\n";
    return s;
}

std::string sketch(const RichBook& book) {
    std::string s;
    for (const RichChapter& c : book.chapters)
        s += "== " + c.id + ": " + c.title + "\n" + sketch(c.blocks);
    return s;
}

std::vector<std::string> wordsOf(const RichBook& book) {
    std::string text;
    const auto inlines = [&text](const std::vector<Inline>& list) {
        for (const Inline& i : list)
            text += i.kind == Inline::Kind::LineBreak ? std::string(" ") : i.text;
        text += ' ';
    };
    for (const RichChapter& c : book.chapters)
        for (const Block& b : c.blocks) {
            inlines(b.inlines);
            for (const TableRow& row : b.rows)
                for (const TableCell& cell : row.cells)
                    inlines(cell.inlines);
        }
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace folidex::test
