#include "ebook/WordImport.h"

#include "core/Error.h"
#include "platform/Process.h"
#include "support/StandInWordProcessor.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace folidex {
namespace {

using namespace std::chrono_literals;
using test::errorOf;
using test::readAll;
using test::ScopedEnv;
using test::TempDir;

TEST(WordImportTest, WordDocumentsAreKnownByExtensionInAnyCase) {
    for (const char* yes : {"Story.DOC", "/b/note.rtf", "x.Rtf", ".doc", "a.docx", "b.ODT", "c.wpd"})
        EXPECT_TRUE(isWordDocument(yes)) << yes;
    for (const char* no : {"story.txt", "doc", "rtf", "a.doc.txt", ""})
        EXPECT_FALSE(isWordDocument(no)) << no;
}

// With the real converter: a .doc made from UTF-8 text, a hand-written .rtf and a .doc cut short,
// all converted in one start by a batch.
TEST(WordImportTest, BatchImportsDocAndRtfWithOneConverterStart) {
    TempDir dir;
    const std::string source = dir.write("story.txt", "First line caf\xC3\xA9\nSecond line");
    const std::string doc = dir.file("Story.DOC");
    std::filesystem::rename(test::wordDocument(dir, readAll(source), "doc", "MS Word 97"), doc);
    const std::string rtf = dir.write("note.rtf", "{\\rtf1\\ansi\\ansicpg1252 Na\\'efve\\par end\\par}");
    const std::string cut = dir.write("cut.doc", readAll(doc).substr(0, 2000));

    WordImportBatch batch({source, doc, rtf, cut});
    EXPECT_EQ(importWordDocument(rtf), "Na\xC3\xAFve\r\nend\r\n");
    EXPECT_EQ(importWordDocument(doc), "First line caf\xC3\xA9\r\nSecond line\r\n");
    const std::string error = errorOf([&] { importWordDocument(cut); });
    EXPECT_NE(error.find("\"" + cut + "\""), std::string::npos) << error;
    EXPECT_EQ(batch.converterRuns(), 1);
}

// A script stands in for the converter: it writes "text of NAME" for each input and logs each run.
class FakeConverterTest : public ::testing::Test {
protected:
    int runs() const { return m_office.runs(); }

    TempDir m_dir;
    test::StandInWordProcessor m_office{m_dir};
    std::string m_script = m_office.path();
};

TEST_F(FakeConverterTest, BatchConvertsInGroupsAndSingleImportsStartTheirOwn) {
    std::vector<std::string> docs;
    for (const char* name : {"a.doc", "b.rtf", "c.doc"})
        docs.push_back(m_dir.write(name, "x"));
    WordProcessorOptions options;
    options.program = m_script;
    {
        WordImportBatch batch(docs, 2, options);
        EXPECT_EQ(importWordDocument(docs[1]), "text of folidex.rtf"); // converts b and c
        EXPECT_EQ(importWordDocument(docs[2]), "text of folidex1.doc");
        EXPECT_EQ(importWordDocument(docs[0]), "text of folidex.doc");
        EXPECT_EQ(batch.converterRuns(), 2);
        EXPECT_EQ(runs(), 2);
    }
    // Outside any batch each import starts the converter named by the setting.
    ScopedEnv setting("FOLIDEX_SOFFICE", m_script);
    EXPECT_EQ(importWordDocument(docs[0]), "text of folidex.doc");
    EXPECT_EQ(runs(), 3);
}

TEST_F(FakeConverterTest, MissingConverterGivesAnErrorNamingTheFile) {
    const std::string doc = m_dir.write("My Story.doc", "x");
    std::string office = m_dir.path();
    office += "no-such-office";
    ScopedEnv setting("FOLIDEX_SOFFICE", office);
    const std::string error = errorOf([&] { importWordDocument(doc); });
    EXPECT_NE(error.find("\"" + doc + "\""), std::string::npos) << error;
    EXPECT_NE(error.find("could not be started"), std::string::npos) << error;

    WordImportBatch batch({doc});
    EXPECT_EQ(errorOf([&] { importWordDocument(doc); }), error);
}

} // namespace
} // namespace folidex
