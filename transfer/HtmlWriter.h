#pragma once
// A rich book as one HTML page in UTF-8, written as it comes: the title, a contents list of links to
// the chapters, each chapter as a section, the notes at the end. The chapters wait in a scratch file
// until the contents are known (they come with the book's end), so memory holds one chapter at a time;
// pictures are written into the page itself (data: URLs) where the text shows them.
#include "core/Bytes.h"
#include "core/RichBook.h"

#include <functional>
#include <memory>
#include <string_view>

namespace folidex {

// The generator line that marks a page this program made: such a file is one an export may replace.
constexpr std::string_view kHtmlMaker = "<meta name=\"generator\" content=\"Folidex\">";

// The writer of one book; write takes the page's bytes in order, all of them once finish is called,
// and what it throws passes.
std::unique_ptr<RichBookSink> htmlWriter(std::function<void(std::string_view)> write);

// The whole page of a book, in memory (tests, small books).
Bytes writeHtml(const RichBook& book);

// True when head, the start of a file (its first 512 bytes are enough), starts a page this program made.
bool startsOurHtml(std::string_view head);

} // namespace folidex
