#pragma once
// Shapes the readers of rich books give the blocks they build, the same for every kind.
#include "core/RichBook.h"

#include <string>
#include <vector>

namespace folidex {

// Appends item to inlines; text of the same style and link as the run before it joins that run.
void appendInline(std::vector<Inline>& inlines, Inline item);

// True when the inlines show something: more than anchors and white space.
bool showsSomething(const std::vector<Inline>& inlines);

// A paragraph that shows one picture and nothing else (white space aside) becomes a Picture block,
// its link the picture's.
void pictureAloneAsBlock(Block& block);

// Without the line breaks and the spaces the inlines end with.
void trimInlineEnd(std::vector<Inline>& inlines);

// The anchors a block holds, its own id first: what a block that shows nothing hands on to the next.
std::vector<std::string> anchorIds(const Block& block);

// A block that holds nothing but the anchors ids (at least one): the first names the block.
Block anchorBlock(const std::vector<std::string>& ids);

} // namespace folidex
