#pragma once
// EPUB books for tests, made with libzip: a container, a package document with a title and a
// spine, and the chapters as XHTML documents.
#include <string>
#include <string_view>
#include <vector>

namespace folidex::test {

struct ArchiveFile {
    std::string name;
    std::string bytes;
};

// Writes a ZIP archive of the files, in order, to path (the first stored, the rest deflated).
void writeZip(const std::string& path, const std::vector<ArchiveFile>& files);

struct EpubChapter {
    std::string file; // under OEBPS/
    std::string body; // the markup inside <body>
};

// Writes an EPUB book to path: "mimetype", META-INF/container.xml, OEBPS/content.opf whose dc:title is
// title and whose spine lists the chapters in the order given, and each chapter as an XHTML document
// (in the archive sorted by file name, whatever the spine's order), then the extra files.
void writeEpub(const std::string& path, std::string_view title, const std::vector<EpubChapter>& chapters,
               const std::vector<ArchiveFile>& extra = {});

// A chapter's whole XHTML document around body.
std::string xhtmlDocument(std::string_view body);

} // namespace folidex::test
