/*
 * Builds EPUB books and plain ZIP archives through libzip. writeEpub derives the manifest and
 * spine from the chapters, collects the archive's members in memory and hands them to writeZip.
 * Their order matters: writeZip stores the first member and deflates the rest, and an EPUB needs
 * "mimetype" first and uncompressed. Titles, file names and bodies enter the markup unescaped, so
 * they must already be valid there.
 */
#include "support/EpubMaker.h"

#include <algorithm>
#include <stdexcept>
#include <zip.h>

namespace folidex::test {

void writeZip(const std::string& path, const std::vector<ArchiveFile>& files) {
    int error = 0;
    // ZIP_TRUNCATE drops what an archive already at path holds, so old members do not mix with the
    // new ones.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("cannot make " + path);
    for (std::size_t i = 0; i < files.size(); ++i) {
        // libzip reads the bytes when the archive is closed: files outlives that.
        zip_source_t* source = zip_source_buffer(zip, files[i].bytes.data(), files[i].bytes.size(), 0);
        const zip_int64_t at = source ? zip_file_add(zip, files[i].name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (at < 0) {
            // libzip takes over the source only when zip_file_add succeeds; after a failure it is
            // still ours to free.
            zip_source_free(source);
            zip_discard(zip);
            throw std::runtime_error("cannot add " + files[i].name + " to " + path);
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(at), i == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // The archive is written here. A failed zip_close leaves the handle open, so it has to be
    // discarded.
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        throw std::runtime_error("cannot write " + path);
    }
}

std::string xhtmlDocument(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head><title>Chapter</title></head>\n<body>" +
           std::string(body) + "</body>\n</html>\n";
}

void writeEpub(const std::string& path, std::string_view title, const std::vector<EpubChapter>& chapters,
               const std::vector<ArchiveFile>& extra) {
    std::string manifest, spine;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // The id ties a spine entry to its manifest item; the first chapter is c0 in both.
        const std::string id = "c" + std::to_string(i);
        manifest += "<item id=\"" + id + "\" href=\"" + chapters[i].file + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
    }
    std::vector<ArchiveFile> files = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
         "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
         "</rootfiles></container>"},
        {"OEBPS/content.opf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
                              "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
                                  std::string(title) + "</dc:title></metadata><manifest>" + manifest +
                                  "</manifest><spine>" + spine + "</spine></package>"},
    };
    // Sorting a copy leaves the reading order alone: b.xhtml before a.xhtml is read in that order
    // but archived a first.
    std::vector<EpubChapter> byName = chapters;
    std::sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    for (const EpubChapter& chapter : byName)
        files.push_back({"OEBPS/" + chapter.file, xhtmlDocument(chapter.body)});
    files.insert(files.end(), extra.begin(), extra.end());
    writeZip(path, files);
}

} // namespace folidex::test
