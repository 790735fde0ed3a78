#pragma once
// An export book as one HTML page in UTF-8: the title, a contents list of links to the chapters'
// anchors, then each chapter as a section of paragraphs with its annotations as notes at its end.
#include "core/Bytes.h"
#include "transfer/BookExport.h"

#include <string_view>

namespace folidex {

// The generator line that marks a page this program made: such a file is one an export may replace.
constexpr std::string_view kHtmlMaker = "<meta name=\"generator\" content=\"Folidex\">";

Bytes writeHtml(const ExportBook& book);

// True when head, the start of a file (its first 512 bytes are enough), starts a page this program made.
bool startsOurHtml(std::string_view head);

} // namespace folidex
