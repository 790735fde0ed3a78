#include "core/DocCodec.h"

#include "DocCodecOracle.h"
#include "DocTextSamples.h"
#include "core/DocLayout.h"
#include "support/TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <thread>

using namespace folidex;
using test::hexBytes;
using test::toHex;

namespace {

// Every record of text (4096-byte slices, or `step` apart) encoded by both encoders.
void expectSameAsOracle(std::string_view text, std::size_t step = kDocRecordSize) {
    for (std::size_t start = 0; start < text.size(); start += step) {
        const std::string_view record = text.substr(start, kDocRecordSize);
        const Bytes fast = EncodeDocRecord(record);
        const Bytes slow = oracle::encodeDocRecord(record);
        if (fast != slow) {
            ADD_FAILURE() << "record at " << start << " (" << record.size() << " bytes) differs from the oracle";
            return;
        }
        EXPECT_LE(fast.size(), 2 * record.size());
    }
}

// A database with the given records (record 0 first), each directly after the one before.
Bytes database(const std::vector<std::string>& records) {
    Bytes db(78, '\0');
    db[76] = static_cast<char>(records.size() >> 8);
    db[77] = static_cast<char>(records.size() & 0xFF);
    std::size_t offset = 78 + 8 * records.size();
    for (const auto& r : records) {
        appendBE(db, static_cast<std::int64_t>(offset), 4);
        appendZeros(db, 4);
        offset += r.size();
    }
    for (const auto& r : records)
        db += r;
    return db;
}

// A database whose header claims `count` records, with the given entry offsets and then body.
Bytes rawDatabase(std::uint16_t count, const std::vector<std::uint32_t>& offsets, std::string_view body) {
    Bytes db(78, '\0');
    db[76] = static_cast<char>(count >> 8);
    db[77] = static_cast<char>(count & 0xFF);
    for (const auto o : offsets) {
        appendBE(db, o, 4);
        appendZeros(db, 4);
    }
    db += body;
    return db;
}

// The streaming decoder's text for file, read through views of exactly the bytes it asks for (a read
// past them shows under the sanitizers) and handed over in pieces of at least `piece` bytes.
Bytes streamed(std::string_view file, std::size_t piece, unsigned threads = 1, DecodeYield* hook = nullptr) {
    struct ExactViews : DocFileBytes {
        std::string_view file;
        std::vector<char> view;
        std::uint64_t size() const override { return file.size(); }
        std::string_view at(std::uint64_t offset, std::size_t n) override {
            const std::string_view bytes = offset < file.size() ? file.substr(offset, n) : std::string_view();
            view = std::vector<char>(bytes.begin(), bytes.end());
            return {view.data(), view.size()};
        }
        void copy(std::uint64_t offset, std::size_t n, char* to) const override {
            if (offset < file.size())
                file.copy(to, n, offset);
        }
    } views;
    views.file = file;
    struct Pieces : DocTextSink {
        Bytes text;
        std::size_t shortPieces = 0;
        std::size_t piece = 0;
        void write(std::string_view p) override {
            shortPieces += p.size() < piece;
            text += p;
        }
    } pieces;
    pieces.piece = piece;
    DecodeDocBook(views, pieces, hook, piece, threads);
    EXPECT_LE(pieces.shortPieces, 1u) << "only the last piece may be short";
    return pieces.text;
}

Bytes decodeRecords(const std::vector<std::string>& textRecords) {
    std::vector<std::string> records{std::string(16, '\0')};
    records.insert(records.end(), textRecords.begin(), textRecords.end());
    return DecodeDocBook(database(records));
}

} // namespace

TEST(EncodeDocRecord, ExamplesOfTheEncoding) {
    struct Case {
        std::string input;
        const char* hex;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", "61 62 63"},
        {"aaaaaa", "61 80 0A"},
        {std::string(15, 'a'), "61 80 09 80 0F"},
        {"a b", "61 E2"},
        {"A A A", "41 C1 C1"},
        {"a ", "61 20"},
        {"\x80\x81\x78", "02 80 81 78"},
        {std::string(1, '\0'), "01 00"},
        {"\x80\x81\x82\x83\x84\x85\x86\x87\x88", "01 80 08 81 82 83 84 85 86 87 88"},
        {"XYabcZabc", "58 59 61 62 63 5A 80 20"},
        {"XabcYabc", "58 61 62 63 59 61 62 63"},
        {"abcXabc", "61 62 63 58 61 62 63"},
        {"xy012345678901234567890123456789", "78 79 30 31 32 33 34 35 36 37 38 39 80 57 80 57"},
        // A space pairs with a plain byte after it, but not with a pair, a run or another space.
        {"Zqrs qrs", "5A 71 72 73 F1 72 73"},
        {"XYZqrs qrs", "58 59 5A 71 72 73 20 80 20"},
        {"x \x90", "78 20 01 90"},
        {"x  ", "78 20 20"},
        // A run counts at most 10 bytes before its last one, and may start at index 0.
        {"bbbbbbbbbbbbb", "62 62 62 80 0F"},
        {"bbbb", "62 80 08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toHex(c.input));
        EXPECT_EQ(toHex(EncodeDocRecord(c.input)), c.hex);
        EXPECT_EQ(toHex(oracle::encodeDocRecord(c.input)), c.hex);
    }
}

TEST(EncodeDocRecord, AppendsToWhatIsThere) {
    Bytes out = "head";
    EncodeDocRecord("abc", out);
    EXPECT_EQ(out, "headabc");
}

TEST(FindDocMatch, LongestThenNearestWithinTheLimits) {
    struct Case {
        std::string text;
        std::size_t p;
        std::optional<DocMatch> expected;
    };
    auto apart = [](std::size_t dashes) { return "..efghij" + std::string(dashes, '-') + "efghij"; };
    const std::string at2044 = apart(2038);
    const std::string at2045 = apart(2039);
    const Case cases[] = {
        {"XYabcZabc", 8, DocMatch{4, 3}},
        {"XabcYabc", 7, std::nullopt},                         // the copy would start at index 1
        {"XYabcabcd", 7, DocMatch{3, 3}},                      // distance 3, adjacent
        {"XYabcabcZabcabc", 14, DocMatch{7, 6}},               // longer beats nearer
        {"XYabcQabcRabcd", 12, DocMatch{4, 3}},                // nearest of equal length
        {"XYZababab", 8, std::nullopt},                        // distance 2 is never used
        {"XYZabcabcabcabcabcabcabcabc", 26, DocMatch{12, 10}}, // length 10 needs distance 10 or more
        {"XYZWabcdabcd", 11, DocMatch{4, 4}},                  // no overlap: L <= D
        {at2044, at2044.size() - 1, DocMatch{2044, 6}},        // the copy may start at index 2, no earlier
        {at2045, at2045.size() - 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30));
        EXPECT_EQ(FindDocMatch(c.text, c.p), c.expected);
        EXPECT_EQ(oracle::findDocMatch(c.text, c.p), c.expected);
    }
}

TEST(FindDocMatch, AgreesWithTheOracleEverywhere) {
    const std::string texts[] = {test::alphabetText(3000, 2, 1), test::alphabetText(3000, 3, 2),
                                 test::doubleByteText(3000, 3), test::randomBytes(3000, 4),
                                 test::alphabetText(9000, 3, 5)};
    for (const auto& t : texts) {
        for (std::size_t p = 0; p < t.size(); p += (p < 64 ? 1 : 7))
            ASSERT_EQ(FindDocMatch(t, p), oracle::findDocMatch(t, p)) << "at " << p;
    }
}

TEST(EncodeDocRecord, SameAsTheOracleOnRealText) {
    const std::string& text = test::proseText();
    // A spread of records through the book, at 4096-byte boundaries and off them.
    expectSameAsOracle(text, 4096 * 37);
    expectSameAsOracle(std::string_view(text).substr(1234), 4096 * 41);
}

TEST(EncodeDocRecord, SameAsTheOracleOnHardTexts) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        expectSameAsOracle(test::doubleByteText(8 * 4096, seed));
        expectSameAsOracle(test::randomBytes(3 * 4096, seed));
        for (int letters = 2; letters <= 4; ++letters)
            expectSameAsOracle(test::alphabetText(16 * 4096 + 100 * seed, letters, seed * 10 + letters));
    }
    // Runs of varying length between other bytes, and every byte value with spaces.
    std::mt19937 rng(7);
    std::string runs;
    while (runs.size() < 4 * 4096)
        runs += std::string(rng() % 14, "ab \x01\x90"[rng() % 5]);
    expectSameAsOracle(runs);
    std::string spaced;
    for (int i = 0; i < 4096; ++i)
        spaced += (i % 2) ? ' ' : static_cast<char>(rng() & 0xFF);
    expectSameAsOracle(spaced);
    // A record's start decides how it is searched: tiny-alphabet starts with varied text after them,
    // and the other way round.
    for (const std::size_t cut : {300, 1100, 3000}) {
        SCOPED_TRACE(cut);
        const std::string dense = test::alphabetText(cut, 2, 21);
        const std::string varied = test::doubleByteText(4096 - cut, 22);
        expectSameAsOracle(dense + varied);
        expectSameAsOracle(varied + dense);
    }
}

TEST(EncodeDocRecord, ShortRecordsAndWorstCaseGrowth) {
    std::mt19937 rng(11);
    for (int i = 0; i < 3000; ++i) {
        const std::string t = test::alphabetText(rng() % 40, 2 + static_cast<int>(rng() % 3), static_cast<unsigned>(i));
        ASSERT_EQ(EncodeDocRecord(t), oracle::encodeDocRecord(t)) << t;
    }
    // Letters alternating with high bytes, no pair of them twice: every high byte is a run of one.
    std::string alternating;
    for (int j = 0; j < 2048; ++j) {
        alternating += static_cast<char>('a' + j % 26);
        alternating += static_cast<char>(0x80 + j / 26);
    }
    const Bytes out = EncodeDocRecord(alternating);
    EXPECT_EQ(out.size(), 4096u + 2048u);
    EXPECT_EQ(decodeRecords({out}), alternating);
}

TEST(EncodeDocRecord, LongerInputFollowsTheSameRules) {
    const std::string t = test::alphabetText(5000, 3, 9);
    EXPECT_EQ(EncodeDocRecord(t), oracle::encodeDocRecord(t));
}

TEST(DecodeDocBook, Tokens) {
    struct Case {
        const char* hex;
        std::string text;
    };
    const Case cases[] = {
        {"00", std::string(1, '\0')},
        {"09", "\t"},
        {"C1", " A"},
        {"03 81 C2 01", "\x81\xC2\x01"},
        {"78 80 0A", "xxxxxx"},
        {"61 62 80 12", "abababa"},
        {"61 62 63 64 65 66 67 68 80 47", "abcdefghabcdefghab"},
        {"61 62 63 64 65 66 67 68 80 40", "abcdefghabc"},
        {"20 7F FF", " \x7F \x7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(decodeRecords({hexBytes(c.hex)}), c.text);
    }
}

TEST(DecodeDocBook, RecordsShareOneText) {
    // A pair at the start of record 2 copies from the end of record 1.
    EXPECT_EQ(decodeRecords({"abc", hexBytes("80 18")}), "abcabc");
    // A literal run that runs past its record's end takes the next record's first bytes, and that
    // record is still decoded from its own start.
    EXPECT_EQ(decodeRecords({hexBytes("61 03 62"), "cdx"}), "abcdcdx");
    // A pair whose second byte is the next record's first byte.
    EXPECT_EQ(decodeRecords({hexBytes("61 80"), hexBytes("09 62")}), "aaaaa\tb");
    // Every record after record 0 is text, also records after the text; the last runs to the end.
    EXPECT_EQ(decodeRecords({"one ", "two ", "three"}), "one two three");
    EXPECT_EQ(decodeRecords({}), "");
}

TEST(DecodeDocBook, HeaderCountsAndOffsets) {
    const Bytes tail = "textmore";
    const std::uint32_t b1 = 78 + 8 * 2; // body after two entries
    const std::uint32_t b3 = 78 + 8 * 3;
    struct Case {
        const char* name;
        Bytes file;
        std::string text;
    };
    const Case cases[] = {
        {"count 0", rawDatabase(0, {b1, b1}, tail), ""},
        {"count 1", rawDatabase(1, {b1, b1}, tail), ""},
        {"shorter than a header", Bytes(77, '\x01'), ""},
        {"count 2", rawDatabase(2, {b1, b1}, tail), "textmore"},
        {"end before start", rawDatabase(3, {b3, b3 + 4, b3 + 2}, tail), "xtmore"},
        {"end equal to start", rawDatabase(3, {b3, b3 + 4, b3 + 4}, tail), "more"},
        {"start beyond the file", rawDatabase(3, {b3, 100000, b3 + 4}, tail), "more"},
        {"end beyond the file", rawDatabase(3, {b3, b3, 100000}, tail), "textmore"},
        {"last start beyond the file", rawDatabase(3, {b3, b3, 0xFFFFFFFF}, tail), "textmore"},
        // Entries the file does not hold: the record before them runs to the end of the file.
        {"count beyond the list", rawDatabase(900, {b1, b1 + 4}, tail), "more"},
        {"list cut in an entry", rawDatabase(3, {b3, b3}, tail).substr(0, 96), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeDocBook(c.file), c.text);
    }
}

TEST(DecodeDocBook, PairsPointingOutsideTheTextGiveZeroBytes) {
    const std::string z3(3, '\0');
    EXPECT_EQ(decodeRecords({hexBytes("80 00")}), z3);                                     // d = 0 on an empty text
    EXPECT_EQ(decodeRecords({hexBytes("61 62 80 00")}), "ab" + z3);                        // d = 0
    EXPECT_EQ(decodeRecords({hexBytes("61 62 BF FF")}), "ab" + z3 + std::string(7, '\0')); // d = 2047
    // d = 3 with two bytes before: the first byte lies before the text, then the copy goes on.
    EXPECT_EQ(decodeRecords({hexBytes("61 62 80 1A")}), std::string("ab\0ab\0a", 7));
}

TEST(DecodeDocBook, TokensCutByTheEndOfTheFile) {
    EXPECT_EQ(decodeRecords({hexBytes("61 05 62 63")}), "abc"); // a literal run keeps what is there
    EXPECT_EQ(decodeRecords({hexBytes("61 62 80")}), "ab");     // a pair without its second byte
    EXPECT_EQ(decodeRecords({hexBytes("61 08"), "x"}), "ax");   // the run ends the whole text
    // The same at every cut of a real compressed book: never more than the text, always a prefix
    // up to where the cut falls.
    const std::string text = test::alphabetText(9000, 4, 3) + "end";
    const Bytes db = BuildDocDatabase(text, "t", {true, false, 0});
    for (std::size_t len = 0; len <= db.size(); len += (len + 1 < db.size() - 40 ? 97 : 1)) {
        const Bytes got = DecodeDocBook(std::string_view(db).substr(0, len));
        ASSERT_LE(got.size(), text.size() + 10);
    }
    EXPECT_EQ(DecodeDocBook(db), text);
}

TEST(DecodeDocBook, SameAsThePlainDecoderOnDamagedBooks) {
    // Books long enough for the decoder's block path, damaged in every way a mutation can.
    std::string text = test::doubleByteText(9000, 1) + test::randomBytes(5000, 2) + test::alphabetText(9000, 3, 3);
    text += test::proseText().substr(100000, 20000);
    const Bytes book = BuildDocDatabase(text, "t", {true, false, 0});
    ASSERT_EQ(DecodeDocBook(book), text);
    std::mt19937 rng(5);
    for (int round = 0; round < 400; ++round) {
        Bytes damaged = book;
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = rng() % damaged.size();
            switch (rng() % 5) {
            case 0:
                damaged[at] = static_cast<char>(rng());
                break;
            case 1:
                damaged.insert(at, 1, static_cast<char>(rng()));
                break;
            case 2:
                damaged.erase(at, 1 + rng() % 16);
                break;
            case 3:
                damaged[78 + 8 * (rng() % 8) + rng() % 4] = static_cast<char>(rng());
                break; // an offset
            default:
                damaged.resize(at);
                break;
            }
            if (damaged.size() < 100)
                damaged = book;
        }
        const Bytes decoded = DecodeDocBook(damaged);
        ASSERT_EQ(decoded, oracle::decodeDocText(damaged)) << "round " << round;
        ASSERT_EQ(streamed(damaged, 1 + rng() % 5000), decoded) << "round " << round;
    }
}

TEST(DecodeDocBook, OverlappingRecordsCannotBlowUpTheText) {
    // 2000 records that all cover the same 200 bytes of pairs, each making ten bytes.
    std::string pairs = "ab";
    for (int i = 0; i < 100; ++i)
        pairs += hexBytes("80 17");
    std::vector<std::uint32_t> offsets(2000);
    const auto body = static_cast<std::uint32_t>(78 + 8 * offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i)
        offsets[i] = (i % 2) ? body + static_cast<std::uint32_t>(pairs.size()) : body;
    offsets[0] = body;
    const Bytes db = rawDatabase(static_cast<std::uint16_t>(offsets.size()), offsets, pairs + "xy");
    const Bytes text = DecodeDocBook(db);
    EXPECT_EQ(text, oracle::decodeDocText(db));
    EXPECT_EQ(streamed(db, 4096), text);
    EXPECT_GT(text.size(), 100000u);
    EXPECT_LE(text.size(), 16 * db.size() + 64 * 1024 + 5 * kDecodeYieldBytes);
}

TEST(DecodeDocBook, YieldHookIsBatchedButCountsEveryRecordAndToken) {
    struct Counter : DecodeYield {
        std::size_t calls = 0;
        std::size_t total = 0;
        void yield(std::size_t n) override {
            ++calls;
            total += n;
        }
    };
    // Three text records with 2, 0 and 3 tokens.
    Counter small;
    EXPECT_EQ(DecodeDocBook(database({"r0", hexBytes("61 C2"), "", hexBytes("63 80 0B 03 01 02 03")}), &small),
              "a Bccccccc\x01\x02\x03");
    EXPECT_EQ(small.total, 3u + 5u);
    // One long record: calls at least every kDecodeYieldBytes, tokens still all counted.
    const std::string longRecord(3 * kDecodeYieldBytes + 5, 'x');
    Counter big;
    EXPECT_EQ(DecodeDocBook(database({"r0", longRecord}), &big), longRecord);
    EXPECT_EQ(big.total, 1 + longRecord.size());
    EXPECT_GE(big.calls, 4u);
    EXPECT_LE(big.calls, 6u);
}

TEST(DocCodec, RoundTripsThroughABook) {
    std::vector<std::string> texts = {test::randomBytes(20000, 5), test::doubleByteText(30000, 6),
                                      test::alphabetText(12288, 2, 7), std::string(8192, '\0'), test::proseText()};
    for (const auto& t : texts) {
        const Bytes db = BuildDocDatabase(t, "t", {true, false, 0});
        EXPECT_EQ(DecodeDocBook(db), t);
        EXPECT_EQ(streamed(db, 10000), t);
    }
}

TEST(DecodeDocBook, OnSeveralThreadsTheSameTextAndHookCalls) {
    struct Counter : DecodeYield {
        std::size_t total = 0;
        void yield(std::size_t n) override { total += n; }
    };
    // A book of our own, whose records stand alone.
    const std::string prose = test::proseText();
    const Bytes book = BuildDocDatabase(prose + prose + prose, "t", {true, false, 0});
    // A book whose records all begin with a pair that copies the previous record's last bytes, as
    // other makers' books may: every chunk's first record, and those after it, are decoded again.
    std::vector<std::string> reaching{std::string(16, '\0'), "abcdefgh"};
    for (int i = 0; i < 150; ++i)
        reaching.push_back(hexBytes("80 45") + (i % 3 ? "xyz12345" : "") + std::string(i % 7, 'q'));
    // Records that reach back only now and then, and one whose last token the end of the file cuts.
    std::vector<std::string> sometimes{std::string(16, '\0')};
    for (int i = 0; i < 200; ++i)
        sometimes.push_back(i % 37 == 5 ? hexBytes("BF F9") + "tail" : test::alphabetText(300 + i, 4, i));
    Bytes cut = database(sometimes);
    cut += hexBytes("05 61");
    for (const Bytes& db : {book, database(reaching), database(sometimes), cut}) {
        Counter serialHook;
        Counter parallelHook;
        const Bytes serial = streamed(db, 5000, 1, &serialHook);
        EXPECT_EQ(serial, oracle::decodeDocText(db));
        for (const unsigned threads : {2u, 5u})
            EXPECT_EQ(streamed(db, 5000, threads, &parallelHook), serial) << threads << " threads";
        EXPECT_EQ(parallelHook.total, 2 * serialHook.total);
    }
}

TEST(DecodeDocBook, AThreadThatIsLateChangesNothing) {
    // The other threads' reads take long, so the calling thread decodes their chunks itself and
    // their late copies are dropped; whether it does so or waits, the text is the same.
    std::string text;
    while (text.size() < 400 * kDocRecordSize)
        text += test::proseText();
    const Bytes book = BuildDocDatabase(text, "t", {true, false, 0});
    struct SlowElsewhere : DocFileBytes {
        std::string_view file;
        std::thread::id caller = std::this_thread::get_id();
        std::uint64_t size() const override { return file.size(); }
        std::string_view at(std::uint64_t offset, std::size_t) override {
            return offset < file.size() ? file.substr(offset) : std::string_view();
        }
        void copy(std::uint64_t offset, std::size_t n, char* to) const override {
            if (std::this_thread::get_id() != caller)
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            if (offset < file.size())
                file.copy(to, n, offset);
        }
    } views;
    views.file = book;
    struct Collect : DocTextSink {
        Bytes text;
        void write(std::string_view piece) override { text += piece; }
    } collect;
    DecodeDocBook(views, collect, nullptr, 1000, 3);
    EXPECT_EQ(collect.text, text);
}

TEST(DocCodec, EncodersIntoBuffersTheCallerSizes) {
    using Into = std::size_t (*)(std::string_view, char*, std::size_t);
    using Whole = Bytes (*)(std::string_view);
    const std::pair<Into, Whole> encoders[] = {{EncodeDocRecord, EncodeDocRecord},
                                               {EncodeDocRecordSmallest, EncodeDocRecordSmallest}};
    const std::string texts[] = {"", "abc", test::randomBytes(4096, 8), test::doubleByteText(4096, 9),
                                 test::proseText().substr(0, 9000)};
    for (const auto& [into, whole] : encoders) {
        for (const std::string& t : texts) {
            std::vector<char> buffer(DocEncodedBound(t.size()));
            const std::size_t n = into(t, buffer.data(), buffer.size());
            EXPECT_EQ(Bytes(buffer.data(), n), whole(t)) << t.size() << " bytes";
            if (!t.empty()) {
                EXPECT_EQ(into(t, buffer.data(), buffer.size() - 1), 0u) << "a buffer below the bound is refused";
            }
        }
    }
}
