#include "core/RichBook.h"

namespace folidex {

Inline textInline(std::string text, std::uint16_t style, std::string link) {
    Inline i;
    i.text = std::move(text);
    i.style = style;
    i.link = std::move(link);
    return i;
}

void RichBook::sendTo(RichBookSink& sink) const {
    sink.describe(description);
    for (const RichPicture& p : pictures)
        sink.picture(p);
    for (const RichChapter& c : chapters)
        sink.chapter(c);
    sink.finish(notes, navigation);
}

bool showsInlines(const Block& b) {
    return b.kind == Block::Kind::Paragraph || b.kind == Block::Kind::Heading || b.kind == Block::Kind::ListItem ||
           b.kind == Block::Kind::Preformatted;
}

namespace {

void appendPlainInlines(std::string& out, std::span<const Inline> inlines) {
    for (const Inline& in : inlines) {
        if (in.kind == Inline::Kind::Text)
            for (const char c : in.text)
                out.push_back(c == '\n' || c == '\r' ? ' ' : c);
        else if (in.kind == Inline::Kind::LineBreak)
            out.push_back(' ');
        else if (in.kind == Inline::Kind::NoteRef && !in.text.empty())
            out += "[" + in.text + "]";
    }
}

} // namespace

void forEachAnchor(std::span<const Block> blocks, const std::function<void(std::string_view)>& what) {
    const auto inlines = [&](std::span<const Inline> list) {
        for (const Inline& in : list)
            if (in.kind == Inline::Kind::Anchor && !in.id.empty())
                what(in.id);
    };
    for (const Block& b : blocks) {
        if (!b.id.empty())
            what(b.id);
        if (showsInlines(b))
            inlines(b.inlines);
        for (const TableRow& row : b.rows)
            for (const TableCell& cell : row.cells)
                inlines(cell.inlines);
    }
}

void appendPlainText(std::string& out, std::span<const Block> blocks) {
    for (const Block& b : blocks) {
        switch (b.kind) {
        case Block::Kind::Paragraph:
        case Block::Kind::Heading:
        case Block::Kind::ListItem:
            appendPlainInlines(out, b.inlines);
            out.push_back('\n');
            break;
        case Block::Kind::Preformatted:
            for (const Inline& in : b.inlines) {
                if (in.kind == Inline::Kind::Text)
                    out += in.text;
                else if (in.kind == Inline::Kind::LineBreak)
                    out.push_back('\n');
            }
            out.push_back('\n');
            break;
        case Block::Kind::Table:
            for (const TableRow& row : b.rows) {
                for (std::size_t c = 0; c < row.cells.size(); ++c) {
                    if (c)
                        out.push_back('\t');
                    appendPlainInlines(out, row.cells[c].inlines);
                }
                out.push_back('\n');
            }
            break;
        case Block::Kind::Rule:
        case Block::Kind::Picture:
        case Block::Kind::PageBreak:
            break;
        }
    }
}

} // namespace folidex
