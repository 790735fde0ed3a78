#include "platform/WordProcessor.h"

#include "platform/Process.h"
#include "support/StandInWordProcessor.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace folidex {
namespace {

using namespace std::chrono_literals;
using test::readAll;
using test::ScopedEnv;
using test::TempDir;

bool isEmptyFolder(const std::string& path) {
    return std::filesystem::is_empty(path);
}

// Sockets of the office in /tmp that nobody answers.
std::set<std::string> deadOfficePipes() {
    std::set<std::string> dead;
    const std::string prefix = "OSL_PIPE_" + std::to_string(::getuid()) + "_";
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        const std::string path = entry.path().string();
        if (entry.path().filename().string().rfind(prefix, 0) != 0 || path.size() >= sizeof(sockaddr_un{}.sun_path))
            continue;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            dead.insert(path);
        ::close(fd);
    }
    return dead;
}

// The real converter, on documents it makes itself: a .doc from UTF-8 text, a hand-written .rtf
// (with a line break inside a paragraph and a character given by number), a .doc cut short,
// and a path that does not exist. One start of the converter for all of them.
TEST(WordProcessorTest, ConvertsDocAndRtfToUtf8TextWithCrLf) {
    TempDir dir;
    const std::string doc = dir.file("Story.DOC");
    std::filesystem::rename(test::wordDocument(dir,
                                               "Hello caf\xC3\xA9 world\nEuro \xE2\x82\xAC, Han \xE4\xB8\xAD\n\nLast",
                                               "doc", "MS Word 97"),
                            doc);
    const std::string rtf = dir.write("note.rtf", "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times;}}\\f0 "
                                                  "R\\'e9sum\\'e9\\line soft break\\par Euro \\u8364?\\par}");
    const std::string cut = dir.write("cut.doc", readAll(doc).substr(0, 2000));
    const std::string missing = dir.file("missing.doc");

    const std::string tmp = dir.path() + "tmp/";
    std::filesystem::create_directory(tmp);
    ScopedEnv tmpdir("TMPDIR", tmp);
    const std::vector<WordText> r = convertWordDocuments({doc, rtf, cut, missing});

    ASSERT_EQ(r.size(), 4u);
    ASSERT_TRUE(r[0].converted) << r[0].error;
    EXPECT_EQ(r[0].text(), "Hello caf\xC3\xA9 world\r\nEuro \xE2\x82\xAC, Han \xE4\xB8\xAD\r\n\r\nLast\r\n");
    ASSERT_TRUE(r[1].converted) << r[1].error;
    EXPECT_EQ(r[1].text(), "R\xC3\xA9sum\xC3\xA9\r\nsoft break\r\nEuro \xE2\x82\xAC\r\n");
    EXPECT_FALSE(r[2].converted);
    EXPECT_NE(r[2].error.find("\"" + cut + "\""), std::string::npos) << r[2].error;
    EXPECT_FALSE(r[3].converted);
    EXPECT_EQ(r[3].error.rfind("Cannot open file \"" + missing + "\"", 0), 0u) << r[3].error;
    EXPECT_TRUE(isEmptyFolder(tmp)) << "temporary files left behind";
}

// The real converter stopped in the middle of its start: neither its temporary files nor its
// single-instance socket stay behind.
TEST(WordProcessorTest, StoppedConverterLeavesNothingBehind) {
    TempDir dir;
    const std::string rtf = dir.write("a.rtf", "{\\rtf1\\ansi text\\par}");
    const std::string tmp = dir.path() + "tmp/";
    std::filesystem::create_directory(tmp);
    ScopedEnv tmpdir("TMPDIR", tmp);
    const std::set<std::string> deadBefore = deadOfficePipes();

    const std::vector<WordText> r = convertWordDocuments({rtf}, WordProcessorOptions{"soffice", 1500ms, 0ms});
    if (!r[0].converted) { // a very fast machine may finish in time
        EXPECT_NE(r[0].error.find("time limit"), std::string::npos) << r[0].error;
    }
    EXPECT_TRUE(isEmptyFolder(tmp));
    for (const std::string& pipe : deadOfficePipes())
        EXPECT_TRUE(deadBefore.count(pipe)) << pipe << " left behind";
}

TEST(WordProcessorTest, MissingConverterNamesTheDocumentAndLeavesNothing) {
    TempDir dir;
    const std::string doc = dir.write("a.doc", "x");
    const std::string tmp = dir.path() + "tmp/";
    std::filesystem::create_directory(tmp);
    ScopedEnv tmpdir("TMPDIR", tmp);

    std::string office = dir.path();
    office += "no-such-office";
    ScopedEnv setting("FOLIDEX_SOFFICE", office);
    const std::vector<WordText> r = convertWordDocuments({doc});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].converted);
    EXPECT_NE(r[0].error.find("\"" + doc + "\""), std::string::npos) << r[0].error;
    EXPECT_NE(r[0].error.find("could not be started"), std::string::npos) << r[0].error;
    EXPECT_TRUE(isEmptyFolder(tmp));
}

// A converter that hangs is stopped at the time limit; when a run over several documents fails,
// each is tried alone.
TEST(WordProcessorTest, TimeLimitAndRetryAlone) {
    TempDir dir;
    const std::string a = dir.write("a.doc", "x"), b = dir.write("b.rtf", "y");
    const std::string tmp = dir.path() + "tmp/";
    std::filesystem::create_directory(tmp);
    ScopedEnv tmpdir("TMPDIR", tmp);

    const test::StandInWordProcessor hanging(dir, {.atStart = "sleep 30", .eachDocument = {}});
    WordProcessorOptions hang{hanging.path(), 300ms, 0ms};
    const auto start = std::chrono::steady_clock::now();
    const std::vector<WordText> hung = convertWordDocuments({a, b}, hang);
    // Well under the 30 s the converter would sleep, with room for a machine that is busy.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 25s);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(hung[i].converted);
        EXPECT_NE(hung[i].error.find("time limit"), std::string::npos) << hung[i].error;
    }
    EXPECT_NE(hung[1].error.find(b), std::string::npos);
    EXPECT_TRUE(isEmptyFolder(tmp));

    // Crashes when given two documents, converts one at a time: writes each input's text, as the
    // real one does, named after the input with the extension it was asked for.
    const test::StandInWordProcessor alone(dir, {.atStart = "[ $n -gt 1 ] && kill -SEGV $$",
                                                 .eachDocument = R"(printf '\357\273\277one\ntwo \303\251' > "$o")"});
    WordProcessorOptions picky{alone.path(), 20s, 20s};
    const std::vector<WordText> r = convertWordDocuments({a, b}, picky);
    for (const WordText& t : r) {
        ASSERT_TRUE(t.converted) << t.error;
        EXPECT_EQ(t.text(), "one\r\ntwo \xC3\xA9");
    }
    EXPECT_TRUE(isEmptyFolder(tmp));
}

} // namespace
} // namespace folidex
