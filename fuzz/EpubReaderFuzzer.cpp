// The EPUB reader on any bytes taken as the archive: never a crash or a read outside the input; a
// book read has text within its bound, and a note for each document it left out.
#include "core/Error.h"
#include "ebook/EpubReader.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const EpubBook book = readEpub(fuzz::bytesOf(data, size), "fuzz.epub");
        check(!book.text.empty() && book.text.size() <= kEpubTextMax + kEpubEntryMax);
        for (const std::string& note : book.notes)
            check(note.find("\"fuzz.epub\"") != std::string::npos);
    } catch (const Error& e) {
        check(std::string(e.what()).find("\"fuzz.epub\"") != std::string::npos);
    }
    return 0;
}
