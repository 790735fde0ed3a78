// The handheld writers on any input: a zTXT book of the bytes reads back as them, with its
// bookmarks; a Plucker book of the bytes read as HTML (and of the bytes after a 0xFF 0x00 mark as its
// one picture) is written on one thread and on four with the same bytes, and our Plucker reader reads
// it back into a rich book that passes the checks (fuzz/RichBookCheck.h).
#include "books/HtmlBook.h"
#include "books/PluckerBook.h"
#include "books/ZtxtBook.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"
#include "core/ZtxtLayout.h"
#include "ebook/PluckerWriter.h"
#include "fuzz/RichBookCheck.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const std::string_view input = fuzz::bytesOf(data + 1, size - 1);

    ZtxtBookOptions ztxt;
    ztxt.bookmarks = {{"start", 0}, {"middle", input.size() / 2}, {"past the end", input.size() + 9}};
    const Bytes z = buildZtxtDatabase(input, "Fuzz", ztxt);
    const Book back = readZtxtBook(PalmDatabaseView(z));
    check(back.text == input && back.bookmarks.size() == 3 && back.bookmarks.back().offset == input.size());

    const std::size_t mark = input.find(std::string_view("\xFF\x00", 2));
    RichBook book;
    HtmlBookSource source;
    source.picture = [](std::string_view, std::string_view) { return std::string("picture"); };
    readHtmlBook(input.substr(0, mark), source, {}, book);
    book.pictures.push_back({"picture", "image/png",
                             Bytes(mark == std::string_view::npos ? "" : input.substr(mark + 2)), 0, 0, "a picture"});
    PluckerBookOptions options;
    options.device = choiceFromNumber<HandheldDevice>(mode % choiceCount<HandheldDevice>());
    options.zlib = (mode & 0x80) == 0;
    options.tableRecords = (mode & 0x40) != 0;
    options.threads = 1;
    MemoryDatabaseSink serial;
    writePluckerDatabase(book, "Fuzz", options, serial);
    options.threads = 4;
    MemoryDatabaseSink parallel;
    writePluckerDatabase(book, "Fuzz", options, parallel);
    check(serial.db == parallel.db);
    fuzz::RichBookCheck read;
    readPluckerBook(PalmDatabaseView(serial.db), read);
    check(read.chapters() >= 1);
    return 0;
}
