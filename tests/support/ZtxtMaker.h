#pragma once
// zTXT books for tests, as their makers lay them out: record 0 the 32-byte header, the text deflated
// by zlib and cut into records (at each 8192 bytes of text, flushed there, with random access; at
// each 8192 bytes of the stream without), then a bookmark record, an annotation title record and one
// record per annotation text.
#include "core/Book.h"
#include "core/Bytes.h"

#include <string_view>

namespace folidex::test {

Bytes makeZtxtBook(std::string_view title, const Book& book, bool randomAccess = true);

} // namespace folidex::test
