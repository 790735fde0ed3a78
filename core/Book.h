#pragma once
// A book inside the engine: its text, its title and its bookmarks. Sources bring the structure (a
// table of contents, headings, lines that match a pattern) as bookmarks; outputs write it (the DOC
// bookmark records, a navigation document).
//
// A bookmark's offset is a byte offset into the text it belongs to, and its name is text of the same
// encoding. Every step that changes the text carries the offsets along (OffsetCursor), so that a
// bookmark keeps pointing at the same place: its chapter's first line.
#include "core/Bytes.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace folidex {

struct Bookmark {
    std::string name;
    std::size_t offset = 0;
    bool operator==(const Bookmark&) const = default;
};

// A note a reader attached to a place in the text (a zTXT book keeps them): its title, the offset of
// its place, and its own text, all in the text's encoding.
struct Annotation {
    std::string name;
    std::size_t offset = 0;
    std::string text;
    bool operator==(const Annotation&) const = default;
};

struct Book {
    Bytes text;
    std::string title;
    std::vector<Bookmark> bookmarks;     // in the order of their offsets
    std::vector<Annotation> annotations; // in the order of their offsets
};

// Carries bookmark offsets through a step that reads an input from its start to its end and writes
// an output as it goes. The marks hold offsets into the input; each is set to the output's length
// at the moment the step has read past it (reach), and those never reached to the output's end
// (finish). Marks are handled in the order of their offsets; the vector is sorted (stably) first.
class OffsetCursor {
public:
    explicit OffsetCursor(std::vector<Bookmark>* marks);

    // The input offset of the next mark not placed yet; the largest size_t when none is left.
    std::size_t next() const {
        return m_marks && m_next < m_marks->size() ? m_input[m_next] : std::numeric_limits<std::size_t>::max();
    }
    // Every mark at or before read is placed at written.
    void reach(std::size_t read, std::size_t written) {
        while (m_marks && m_next < m_marks->size() && m_input[m_next] <= read)
            (*m_marks)[m_next++].offset = written;
    }
    void finish(std::size_t written) { reach(std::numeric_limits<std::size_t>::max(), written); }

private:
    std::vector<Bookmark>* m_marks;
    std::vector<std::size_t> m_input; // the marks' input offsets, as they were
    std::size_t m_next = 0;
};

// Runs step with every place the book marks in its text, its bookmarks and its annotations' anchors,
// in one vector whose offsets step carries (and may reorder, as OffsetCursor does); afterwards each
// offset is back with its bookmark or annotation, each list in the order of its offsets.
void carryBookMarks(Book& book, const std::function<void(std::vector<Bookmark>& marks)>& step);

// Moves each bookmark past the line breaks (CR, LF) and spaces it points at, onto the first
// character of its line, and leaves out a bookmark whose offset lies beyond the text or whose
// offset an earlier one already has.
void settleBookmarks(std::vector<Bookmark>& marks, std::string_view text);

} // namespace folidex
