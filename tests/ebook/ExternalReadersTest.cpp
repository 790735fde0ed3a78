// Our e-books as other tools read them: txt2pdbdoc -d gives back exactly the filtered text.
#include "ebook/CharacterPass.h"
#include "ebook/EbookConversion.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace folidex {
namespace {

using test::readAll;
using test::TempDir;

constexpr const char* kTxt2pdbdoc = "/usr/bin/txt2pdbdoc";

TEST(ExternalReaders, Txt2pdbdocDecodesTheFilteredText) {
    if (!fileExists(kTxt2pdbdoc))
        GTEST_SKIP() << "txt2pdbdoc is not installed";
    struct Source {
        std::string name;
        std::string bytes;
    };
    std::vector<Source> sources;
    for (const char* sample : {"fox.txt", "tabs.txt", "welcome.txt"})
        sources.push_back({sample, readAll(test::sourceDir() + "/resources/samples/" + sample)});
    sources.push_back({"page.html", "<html><title>Page</title><style>b{}</style>\r\n<p>A &amp; B &copy; "
                                    "&#169;</p>\r\n\r\n<script>x</script>end\r\n</html>"});
    sources.push_back({"empty.txt", ""});
    sources.push_back({"exact.txt", std::string(8192, 'e')}); // ends with an empty record
    sources.push_back({"binary.txt", test::randomBytes(20000, 7)});
    std::string chinese;
    for (int i = 0; i < 3000; ++i)
        chinese += test::hexBytes("A4 A4 A4 E5 A1 41 0D 0A");
    sources.push_back({"big5.txt", chinese});
    sources.push_back({"prose.txt", test::proseText()});

    TempDir dir;
    TitleList titles;
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        ConversionOptions options; // the defaults; Is HTML as the batch sets it
        options.isHtml = s.name.ends_with(".html");
        const std::string book =
            dir.write(s.name + ".pdb", makeEbookDatabase({s.bytes, s.name, {}, "CP1252"}, options, titles, 0));
        const std::string decoded = dir.file(s.name + ".decoded");
        // It exits with 5 after writing the whole text when the last record is empty.
        const std::string command = std::string(kTxt2pdbdoc) + " -d '" + book + "' '" + decoded + "' 2>/dev/null";
        (void)std::system(command.c_str());
        std::string title;
        const std::string expected = filterText(s.bytes, options, standardEntityTable(), title);
        const std::string got = readAll(decoded);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

} // namespace
} // namespace folidex
