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

} // namespace folidex
