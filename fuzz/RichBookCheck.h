// A sink for the fuzz targets of the rich readers that checks what it is given: UTF-8 text without
// control characters, ids given once, links into the book or with a scheme, levels, widths, indents
// and spans in range, pictures handed over before the text shows them, and notes and navigation
// that lead to places the book has.
#pragma once

#include "core/ByteText.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "core/RichBook.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace folidex::fuzz {

class RichBookCheck : public RichBookSink {
public:
    // pictures: whether a picture inline must name one handed over before.
    explicit RichBookCheck(bool pictures = true) : m_pictures(pictures) {}

    void describe(const BookDescription& d) override {
        check(!m_described && m_chapters == 0);
        m_described = true;
        text(d.title);
        text(d.author);
    }
    void chapter(RichChapter c) override {
        ++m_chapters;
        id(c.id);
        text(c.title);
        check(c.level >= 1);
        for (const Block& b : c.blocks)
            block(b);
    }
    void picture(RichPicture p) override {
        id(p.id);
        check(m_pictureIds.insert(p.id).second && !p.mediaType.empty() && p.width >= 0 && p.height >= 0);
    }
    void finish(std::vector<RichNote> notes, std::vector<NavigationEntry> navigation) override {
        check(!m_finished);
        m_finished = true;
        for (const RichNote& n : notes) {
            id(n.id);
            for (const Block& b : n.blocks)
                block(b);
        }
        for (const std::string& ref : m_noteRefs)
            check(std::any_of(notes.begin(), notes.end(), [&](const RichNote& n) { return n.id == ref; }));
        for (const NavigationEntry& e : navigation) {
            text(e.title);
            check(!e.title.empty() && e.level >= 1 && e.target.size() > 1 && e.target[0] == '#' &&
                  m_ids.count(e.target.substr(1)));
        }
    }

    std::size_t chapters() const { return m_chapters; }
    bool finished() const { return m_finished; }

    void block(const Block& b) {
        id(b.id);
        check(b.indent >= 0 && b.indent <= 50 && b.width >= 1 && b.width <= 100);
        if (b.kind == Block::Kind::Heading)
            check(b.level >= 1 && b.level <= 6);
        if (b.kind == Block::Kind::ListItem)
            check(b.level >= 1);
        if (b.kind == Block::Kind::Picture)
            pictureId(b.picture);
        inlines(b.inlines);
        for (const TableRow& row : b.rows)
            for (const TableCell& cell : row.cells) {
                check(cell.columnSpan >= 1 && cell.rowSpan >= 1);
                inlines(cell.inlines);
            }
    }

private:
    void id(const std::string& id) {
        if (!id.empty())
            check(m_ids.insert(id).second);
    }
    void text(const std::string& t) {
        check(isValidUtf8(t));
        for (const char c : t)
            check(static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r');
    }
    void pictureId(const std::string& p) { check(!p.empty() && (!m_pictures || m_pictureIds.count(p))); }
    void inlines(const std::vector<Inline>& list) {
        for (const Inline& i : list) {
            text(i.text);
            check(i.link.empty() || i.link[0] == '#' || i.link.find(':') != std::string::npos);
            if (i.kind == Inline::Kind::Anchor)
                id(i.id);
            if (i.kind == Inline::Kind::Picture)
                pictureId(i.id);
            if (i.kind == Inline::Kind::NoteRef)
                m_noteRefs.push_back(i.id);
        }
    }

    bool m_pictures;
    bool m_described = false;
    bool m_finished = false;
    std::size_t m_chapters = 0;
    std::set<std::string> m_ids;
    std::set<std::string> m_pictureIds;
    std::vector<std::string> m_noteRefs;
};

// A reader of databases (read(db, sink)) on any bytes: a book it reads passes the checks above, a
// refusal is a FormatError with its reason.
template <typename Read> void checkDatabaseReader(const std::uint8_t* data, std::size_t size, Read read) {
    try {
        const PalmDatabaseView db(bytesOf(data, size));
        RichBookCheck book;
        read(db, book);
        check(book.finished() && book.chapters() >= 1);
    } catch (const FormatError& e) {
        check(*e.what() != '\0');
    }
}

} // namespace folidex::fuzz
