// The EPUB reader on any bytes: never a crash or a read outside the input; a book read has text
// within its bound, and every error and note names the book.
//
// An input that starts with 0x01 is not taken as the archive itself (whose checksums mutations
// nearly always break) but as the files of one: the package document, two content documents and
// META-INF/encryption.xml, separated by zero bytes, put into an archive here so that the XML of the
// book is what varies.
#include "core/Error.h"
#include "ebook/EpubReader.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <string>
#include <vector>
#include <zip.h>

using namespace folidex;
using folidex::fuzz::check;

namespace {

std::string archiveOf(std::string_view parts) {
    static const char* const names[] = {"p.opf", "a.xhtml", "b.xhtml", "META-INF/encryption.xml"};
    std::vector<std::string> files = {
        "<container><rootfiles><rootfile full-path=\"p.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>"};
    for (std::size_t start = 0; files.size() < 5 && start <= parts.size();) {
        const std::size_t end = std::min(parts.find('\0', start), parts.size());
        files.emplace_back(parts.substr(start, end - start));
        start = end + 1;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    check(zip != nullptr);
    zip_source_keep(buffer);
    for (std::size_t i = 0; i < files.size(); ++i) {
        zip_source_t* file = zip_source_buffer(zip, files[i].data(), files[i].size(), 0);
        check(zip_file_add(zip, i == 0 ? "META-INF/container.xml" : names[i - 1], file, 0) >= 0);
    }
    check(zip_close(zip) == 0);
    std::string bytes;
    check(zip_source_open(buffer) == 0);
    char chunk[4096];
    for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(n));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytesOf(data, size);
    const std::string archive = !input.empty() && input[0] == '\x01' ? archiveOf(input.substr(1)) : std::string(input);
    try {
        // Each rendition the container names is a book of its own (the first three, to stay quick).
        const std::vector<std::string> renditions = epubRenditions(archive, "fuzz.epub");
        check(!renditions.empty());
        for (std::size_t i = 0; i < renditions.size() && i < 3; ++i) {
            const EpubBook book = readEpub(archive, "fuzz.epub", renditions[i]);
            check(!book.text.empty() && book.text.size() <= kEpubTextMax + kEpubEntryMax);
            for (const std::string& note : book.notes)
                check(note.find("\"fuzz.epub\"") != std::string::npos);
        }
    } catch (const Error& e) {
        check(std::string(e.what()).find("\"fuzz.epub\"") != std::string::npos);
    }
    return 0;
}
