// EPUB books: the spine's documents in order through the HTML pass, the title, and what a damaged,
// protected or odd book gives.
#include "ebook/EpubReader.h"

#include "core/Error.h"
#include "ebook/CharacterPass.h"
#include "ebook/EntityTable.h"
#include "ebook/SourceKind.h"
#include "support/EpubMaker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace folidex {
namespace {

using test::ArchiveFile;
using test::EpubChapter;
using test::errorOf;
using test::readAll;
using test::TempDir;
using test::writeEpub;
using test::writeZip;
using test::xhtmlDocument;

// The book's text after the HTML pass with the default options, as the e-book gets it (UTF-8 here).
std::string passed(const EpubBook& book) {
    // The title variable is there only because filterText asks for one. Its value is dropped, as
    // the tests take the title from the book itself.
    ConversionOptions options;
    options.isHtml = true;
    std::string title;
    PassStructure structure;
    structure.codePage = "UTF-8";
    return filterText(book.text, options, standardEntityTable(), title, &structure);
}

// The path serves twice: to load the bytes, and as the name that readEpub puts into its notes and
// errors.
EpubBook readBook(const std::string& path) {
    return readEpub(readAll(path), path);
}

const std::string kContainer = "<?xml version=\"1.0\"?><container><rootfiles>"
                               "<rootfile full-path=\"book/p.opf\" media-type=\"application/oebps-package+xml\"/>"
                               "</rootfiles></container>";

// The elements carry an opf: prefix, the dc: prefix is never declared, and some callers add
// itemref elements without a prefix. The reader therefore has to go by the local names. The title
// has blanks and a line break, which must shrink to "Two Words".
std::string package(const std::string& manifest, const std::string& spine) {
    return "<package xmlns:opf=\"http://www.idpf.org/2007/opf\"><opf:metadata><dc:title>  Two\n Words </dc:title>"
           "</opf:metadata><opf:manifest>" +
           manifest + "</opf:manifest><opf:spine>" + spine + "</opf:spine></package>";
}

TEST(EpubReader, SpineOrderBlocksEntitiesScriptsAndTitle) {
    TempDir dir;
    const std::string path = dir.file("b.epub");
    // The chapters' names are out of alphabetical order, so a reader that sorted them or went by
    // name would fail. The image's alt text holds an escaped > that must not end the tag early,
    // and the script's text must not reach the book.
    writeEpub(path, "Caf\xC3\xA9 &amp; Cr\xC3\xA8me",
              {{"z.xhtml", "<h1>One</h1><p>a &amp; b &lt;c&gt; &#233;&#x20AC; &nbsp;&pound;</p>"},
               {"a.xhtml", "<p>Two<br/>lines</p>\n<script type=\"text/javascript\">if (a &lt; b) x();</script>"
                           "<div><img src=\"p.png\" alt=\"a&gt;b\"/><p>Three</p></div><style>p{}</style>"},
               {"m.xhtml", "<p>Four<![CDATA[ <i>&amp;</i>]]></p>"}});
    const EpubBook book = readBook(path);
    EXPECT_EQ(book.title, "Caf\xC3\xA9 & Cr\xC3\xA8me");
    EXPECT_TRUE(book.notes.empty());
    // The numeric references come out as UTF-8, C3 A9 and E2 82 AC, while &pound; gives the single
    // byte 80. Text from the CDATA section is taken literally, so its tags and its &amp; appear as
    // typed.
    EXPECT_EQ(passed(book), "One\na & b <c> \xC3\xA9\xE2\x82\xAC  \x80\n"
                            "Two\nlines\nThree\n"
                            "Four <i>&amp;</i>\n");
}

TEST(EpubReader, DocumentsThatCannotBeReadAreLeftOutWithANote) {
    TempDir dir;
    const std::string path = dir.file("n.epub");
    // Each spine item but one has its own reason to be left out. The one that is kept,
    // ch%201.xhtml, must be decoded to find the file with a blank in its name. Items without a
    // media type are still tried.
    writeZip(path, {{"mimetype", "application/epub+zip"},
                    {"META-INF/container.xml", kContainer},
                    {"book/p.opf", package("<item id='a' href='Text/ch%201.xhtml' media-type='application/xhtml+xml'/>"
                                           "<item id='b' href='Text/../gone.xhtml'/>"
                                           "<item id='c' href='bad.xhtml'/>"
                                           "<item id='d' href='cover.jpg' media-type='image/jpeg'/>",
                                           "<opf:itemref idref='d'/><opf:itemref idref='a'/><opf:itemref idref='b'/>"
                                           "<opf:itemref idref='c'/><opf:itemref idref='none'/>")},
                    {"book/Text/ch 1.xhtml", xhtmlDocument("<p>Kept</p>")},
                    {"book/bad.xhtml", "<html><body><p>open</body></html>"},
                    {"book/cover.jpg", "\xFF\xD8\xFF"}});
    const EpubBook book = readBook(path);
    EXPECT_EQ(book.title, "Two Words");
    EXPECT_EQ(passed(book), "Kept\n");
    // Five spine items, one of them readable, leave four notes, and these follow the spine's
    // order, not the manifest's, in which the cover comes last.
    ASSERT_EQ(book.notes.size(), 4u);
    EXPECT_EQ(book.notes[0], "Left out \"book/cover.jpg\" of \"" + path + "\": it is not a text document (image/jpeg)");
    // The manifest says Text/../gone.xhtml. The note shows the path after it is joined to the
    // package's folder and the .. is resolved.
    EXPECT_EQ(book.notes[1], "Left out \"book/gone.xhtml\" of \"" + path + "\": it is missing from the archive");
    // Only a part is compared, since the XML parser's own details may follow.
    EXPECT_NE(book.notes[2].find("\"book/bad.xhtml\" of \"" + path + "\": it is not well-formed XML"),
              std::string::npos)
        << book.notes[2];
    EXPECT_EQ(book.notes[3], "Left out the spine's item \"none\" of \"" + path + "\": the package lists no such item");
}

TEST(EpubReader, BooksThatCannotBeReadAreRefusedNamingTheFile) {
    TempDir dir;
    const std::string good = dir.file("good.epub");
    writeEpub(good, "T", {{"c.xhtml", "<p>x</p>"}});
    const std::string whole = readAll(good);
    // Writes an archive and returns its path, so that a case can be given in a single expression.
    // Names must differ, or a later case would overwrite an earlier one's file before the loop
    // reads it.
    const auto withFiles = [&](const std::string& name, const std::vector<ArchiveFile>& files) {
        const std::string path = dir.file(name);
        writeZip(path, files);
        return path;
    };
    const std::string encryption = "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                                   "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                                   "<enc:CipherData><enc:CipherReference URI=\"%s\"/></enc:CipherData>"
                                   "</enc:EncryptedData></encryption>";
    // The address put in counts from the archive's root, so it includes book/, whereas the
    // manifest's href does not. The reader has to bring both to one form to see that they mean the
    // same file.
    const auto encrypting = [&](const std::string& uri) {
        std::string xml = encryption;
        xml.replace(xml.find("%s"), 2, uri);
        return xml;
    };
    struct Case {
        std::string path;
        std::string error; // a part of the message, after the quoted path
    };
    // The cases go deeper step by step: the archive, the container file, the package, its spine,
    // and at last the documents. The first is cut in half and so loses the directory that a ZIP
    // archive keeps at its end.
    std::vector<Case> cases = {
        {dir.write("cut.epub", whole.substr(0, whole.size() / 2)), "it is damaged or is not a ZIP archive"},
        {dir.write("empty.epub", ""), "it is no EPUB book"},
        {withFiles("plain.epub", {{"a.txt", "x"}}), "it is no EPUB book (META-INF/container.xml: it is missing"},
        {withFiles("broken.epub", {{"META-INF/container.xml", "<container><rootfiles>"}}),
         "META-INF/container.xml: it is not well-formed XML"},
        {withFiles("noroot.epub", {{"META-INF/container.xml", "<container/>"}}),
         "META-INF/container.xml names no package document"},
        {withFiles("noopf.epub", {{"META-INF/container.xml", kContainer}}),
         "its package document \"book/p.opf\": it is missing"},
        {withFiles("nospine.epub", {{"META-INF/container.xml", kContainer}, {"book/p.opf", package("", "")}}),
         "lists no documents to read"},
        {withFiles("nothing.epub", {{"META-INF/container.xml", kContainer},
                                    {"book/p.opf", package("<item id='a' href='a.xhtml'/>", "<itemref idref='a'/>")}}),
         "none of its documents could be read (Left out \"book/a.xhtml\""},
    };
    // The order matters, because the lines below change entries by index: 1 is the encryption
    // list, 2 the package and 3 the chapter.
    std::vector<ArchiveFile> drm = {{"META-INF/container.xml", kContainer},
                                    {"META-INF/encryption.xml", encrypting("book/a.xhtml")},
                                    {"book/p.opf", package("<item id='a' href='a.xhtml'/>", "<itemref idref='a'/>")},
                                    {"book/a.xhtml", "\x93\x11 encrypted bytes"}};
    cases.push_back({withFiles("drm.epub", drm), "it is protected by DRM"});
    // The manifest names the encrypted file in other letter case: the archive gives it all the same.
    std::vector<ArchiveFile> drmCase = drm;
    drmCase[2].bytes = package("<item id='a' href='A.XHTML'/>", "<itemref idref='a'/>");
    cases.push_back({withFiles("drmcase.epub", drmCase), "it is protected by DRM"});
    for (const Case& c : cases) {
        const std::string error = errorOf([&] { readBook(c.path); });
        // Both searches must stop at the same place, so the first thing quoted in the message is
        // the book's own path and not a file inside it.
        EXPECT_EQ(error.find("\"" + c.path + "\": "), error.find('"')) << c.path << ": " << error;
        // Also catches a message with no quotes at all, for which the check above passes because
        // both searches give npos.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
    }

    // Fonts obfuscated by the maker do not make a book protected.
    drm[1].bytes = encrypting("book/font.otf");
    // The encryption list now names only a font, and the chapter has to be real XHTML again. With
    // the encrypted bytes left in, the book would be refused for having no readable document.
    drm[3].bytes = xhtmlDocument("<p>Open</p>");
    EXPECT_EQ(passed(readBook(withFiles("fonts.epub", drm))), "Open\n");
}

TEST(EpubReader, DeepNestingAndLargeEntriesAreHandledWithoutCrashing) {
    TempDir dir;
    std::string deep;
    // At this depth a reader or pass that called itself once per element would run out of stack,
    // so nesting has to be tracked on the heap or not at all.
    for (int i = 0; i < 200000; ++i)
        deep += "<div>";
    deep += "deep";
    for (int i = 0; i < 200000; ++i)
        deep += "</div>";
    const std::string path = dir.file("deep.epub");
    writeEpub(path, "", {{"d.xhtml", deep}});
    const EpubBook book = readBook(path);
    EXPECT_TRUE(book.title.empty());
    // The 200000 closing tags each end a block, yet together they give just one line break.
    EXPECT_EQ(passed(book), "deep\n");

    // A document that unpacks to more than a book may hold is left out, not unpacked whole.
    const std::string big = dir.file("big.epub");
    // The small chapter comes first and must still be read, which shows that the limit drops one
    // document and not the book.
    writeEpub(big, "T", {{"a.xhtml", "<p>small</p>"}, {"b.xhtml", std::string(kEpubEntryMax, ' ')}});
    const EpubBook read = readBook(big);
    EXPECT_EQ(passed(read), "small\n");
    ASSERT_EQ(read.notes.size(), 1u);
    EXPECT_NE(read.notes[0].find("\"OEBPS/b.xhtml\" of \"" + big + "\": it unpacks to more than 64 MB"),
              std::string::npos)
        << read.notes[0];
}

TEST(SourceKind, KindsByExtensionAndBinaryFormatsBySignature) {
    // Two of these extensions have capitals, so the match must ignore case.
    for (const char* word : {"a.doc", "B.DOCX", "c.odt", "d.Rtf", "e.wpd"})
        EXPECT_EQ(sourceKindOf(word), SourceKind::WordDocument) << word;
    EXPECT_EQ(sourceKindOf("/x/Book.EPUB"), SourceKind::Epub);
    EXPECT_EQ(sourceKindOf("p.HTM"), SourceKind::Html);
    // Without a dot this is a plain name and not an extension, so it counts as text.
    EXPECT_EQ(sourceKindOf("epub"), SourceKind::Text);

    struct Case {
        std::string head;
        std::string format;
    };
    // A Palm database begins with its name, so there is no fixed signature at the front. It is
    // known by the type and creator at offset 60, within a header of 78 bytes.
    std::string palm(78, '\0');
    palm.replace(0, 4, "Book");
    palm.replace(60, 8, "TEXtREAd");
    // Strings with zero bytes are given their length, as a plain literal would end at the first
    // zero. The last five cases must give no format: three begin with the letters of a signature
    // but go on as ordinary text, so a match on those letters alone would refuse readable files.
    for (const Case& c : std::vector<Case>{
             {"PK\x03\x04rest", "a ZIP archive"},
             {"%PDF-1.7\n", "a PDF document"},
             {"\x89PNG\r\n\x1A\n....", "a PNG image"},
             {"\xFF\xD8\xFF\xE0", "a JPEG image"},
             {"GIF89a", "a GIF image"},
             {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "a WebP image"},
             {std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14), "a BMP image"},
             {std::string("SQLite format 3\0", 16), "an SQLite database"},
             {palm, "a Palm database"},
             {"PK is how it starts", ""},
             {"BMW and other cars", ""},
             {"RIFF raff", ""},
             {"Plain text\r\n", ""},
             {"", ""},
         })
        EXPECT_EQ(binaryFormatOf(c.head), c.format) << test::toHex(c.head.substr(0, 16));
}

} // namespace
} // namespace folidex
