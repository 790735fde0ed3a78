#include "core/RichBook.h"

namespace folidex {

void RichBook::sendTo(RichBookSink& sink) const {
    sink.describe(description);
    for (const RichPicture& p : pictures)
        sink.picture(p);
    for (const RichChapter& c : chapters)
        sink.chapter(c);
    sink.finish(notes, navigation);
}

} // namespace folidex
