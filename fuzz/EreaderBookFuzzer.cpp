// The eReader reader on any database: never a crash or a read outside the file; a book read passes
// the rich book's checks (fuzz/RichBookCheck.h), and a refusal is a FormatError with its reason.
#include "books/EreaderBook.h"
#include "fuzz/RichBookCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    folidex::fuzz::checkDatabaseReader(data, size, folidex::readEreaderBook);
    return 0;
}
