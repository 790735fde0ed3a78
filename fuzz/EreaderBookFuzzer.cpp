// The eReader reader on any database: never a crash or a read outside the file; a book read passes
// the rich book's checks (fuzz/RichBookCheck.h), and a refusal is a FormatError with its reason.
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "fuzz/RichBookCheck.h"
#include "transfer/EreaderBook.h"

#include <cstdint>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const PalmDatabaseView db(fuzz::bytesOf(data, size));
        fuzz::RichBookCheck book;
        readEreaderBook(db, book);
        check(book.finished() && book.chapters() >= 1);
    } catch (const FormatError& e) {
        check(*e.what() != '\0');
    }
    return 0;
}
