// The MobiPocket reader on any database, libmobi and all: never a crash or a read outside the file;
// a book read passes the rich book's checks (fuzz/RichBookCheck.h), and a refusal is a FormatError
// with its reason.
#include "books/MobiBook.h"
#include "fuzz/RichBookCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    folidex::fuzz::checkDatabaseReader(data, size, folidex::readMobiBook);
    return 0;
}
