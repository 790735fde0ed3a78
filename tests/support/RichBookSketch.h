#pragma once
// A rich book written as short lines of text, so that tests compare structure at a glance.
//
// One line per block: its kind (P, H2, L1 / L1o for a list item at depth 1, unordered or numbered,
// PRE, HR50 for a rule of half the width, PIC:id, TABLE, BREAK), "#id" when it names an anchor, "@c",
// "@e" or "@j" for centred, end or justified text, "+10" for an indent, then "| " and its inlines.
// Inlines: plain text as it is; styled or linked text as {bi>#target|text} (style letters b bold,
// i italic, u underline, s strike, k small caps, ^ superscript, _ subscript, m fixed width, L large,
// S small; ">target" when linked); "/" a line break; "@id" an anchor; "[pic:id]" a picture; "[^id]"
// a note mark. A table's rows follow as "  row: cell | cell", a cell as "th2x1:" etc. when it is a
// header or spans.
#include "core/RichBook.h"

#include <string>
#include <vector>

namespace folidex::test {

std::string sketchInlines(const std::vector<Inline>& inlines);
std::string sketch(const Block& block);
std::string sketch(const std::vector<Block>& blocks);
// Every chapter as "== id: title" and its blocks.
std::string sketch(const RichBook& book);

// The words a reader sees of the book's chapters, in order: the text of each block (note marks
// included, line breaks as spaces), blocks and table cells apart.
std::vector<std::string> wordsOf(const RichBook& book);

} // namespace folidex::test
