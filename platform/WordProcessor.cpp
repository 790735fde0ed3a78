#include "platform/WordProcessor.h"

namespace folidex {

Bytes WordText::text() const {
    Bytes whole;
    if (pieces)
        pieces([&whole](std::string_view piece) { whole += piece; });
    return whole;
}

} // namespace folidex
