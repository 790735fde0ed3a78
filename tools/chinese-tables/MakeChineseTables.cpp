// Writes the BIG5 -> GB2312 and GB2312 -> BIG5 conversion tables (BIG2GB.bin, GB2BIG.bin).
//
//   make-chinese-tables OUTPUT_DIR [UNIHAN]
//
// UNIHAN is a folder holding Unihan_Variants.txt and Unihan_DictionaryLikeData.txt, each plain or
// compressed with bzip2 (as Debian's unicode-data ships them), or Unihan.zip; without it
// /usr/share/unicode is used.
//
// Each table is a flat array of 2-byte entries, one for every code from its base to its last code
// (lead * 256 + trail, every trail value included), holding the target character's bytes lead first.
// For a source code that decodes (iconv) to one character:
//   1. the target code page has the character itself: that character;
//   2. otherwise a variant that the target code page has (kSimplifiedVariant towards GB2312,
//      kTraditionalVariant towards BIG5); where several qualify (GB2312 历 -> BIG5 歷 or 曆) the one
//      with the lowest kFrequency (the most used; a character without one counts as the least used),
//      and among equals the first listed;
//   3. otherwise two spaces.
// Codes that are no character of the source code page get two spaces too. The output depends only on
// the Unihan data and the C library's iconv tables, so a rerun on the same system gives the same bytes.
#include <array>
#include <bzlib.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <zip.h>

namespace {

using VariantMap = std::map<char32_t, std::vector<char32_t>>;

struct Unihan {
    VariantMap simplified;             // kSimplifiedVariant
    VariantMap traditional;            // kTraditionalVariant
    std::map<char32_t, int> frequency; // kFrequency: 1 (the most used) to 5
    std::string unicodeVersion;
};

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string readPlain(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot open " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string readBzip2(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        fail("cannot open " + path);
    std::string text;
    int error = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&error, file, 0, 0, nullptr, 0);
    std::array<char, 65536> buffer{};
    while (error == BZ_OK) {
        int n = BZ2_bzRead(&error, bz, buffer.data(), static_cast<int>(buffer.size()));
        if (error == BZ_OK || error == BZ_STREAM_END)
            text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    int closeError = BZ_OK;
    BZ2_bzReadClose(&closeError, bz);
    std::fclose(file);
    if (error != BZ_STREAM_END)
        fail("cannot decompress " + path + " (bzip2 error " + std::to_string(error) + ")");
    return text;
}

std::string readFromZip(const std::string& path, const char* member) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        fail("cannot open " + path + " as a ZIP archive");
    zip_stat_t st;
    zip_file_t* entry = nullptr;
    if (zip_stat(archive, member, 0, &st) != 0 || !(entry = zip_fopen(archive, member, 0))) {
        zip_close(archive);
        fail(path + " holds no " + member);
    }
    std::string text(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t n = zip_fread(entry, text.data(), text.size());
    zip_fclose(entry);
    zip_close(archive);
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size)
        fail("cannot read " + std::string(member) + " from " + path);
    return text;
}

// One file of the Unihan database, from a folder (plain or .bz2) or from Unihan.zip.
std::string readUnihanFile(const std::string& source, const std::string& name) {
    if (endsWith(source, ".zip"))
        return readFromZip(source, name.c_str());
    const std::filesystem::path folder = source;
    if (std::filesystem::exists(folder / name))
        return readPlain((folder / name).string());
    if (std::filesystem::exists(folder / (name + ".bz2")))
        return readBzip2((folder / (name + ".bz2")).string());
    if (std::filesystem::exists(folder / "Unihan.zip"))
        return readFromZip((folder / "Unihan.zip").string(), name.c_str());
    fail("no " + name + " in " + source + " (Debian package unicode-data)");
}

// "U+9AEE" (possibly followed by "<source") -> code point; 0 when it is not one.
char32_t parseCodePoint(const std::string& token) {
    if (token.size() < 3 || token[0] != 'U' || token[1] != '+')
        return 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(token.c_str() + 2, &end, 16);
    return end == token.c_str() + 2 ? 0 : static_cast<char32_t>(value);
}

// Calls visit(code point, field, values) for each data line "U+4E00<TAB>kField<TAB>values".
template <typename Visit> void forEachEntry(const std::string& text, std::string* unicodeVersion, Visit visit) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (unicodeVersion && line.rfind("# Unicode version:", 0) == 0)
            *unicodeVersion = line.substr(line.find(':') + 2);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string codeField, field, values;
        if (!std::getline(fields, codeField, '\t') || !std::getline(fields, field, '\t') ||
            !std::getline(fields, values))
            continue;
        if (char32_t code = parseCodePoint(codeField))
            visit(code, field, values);
    }
}

Unihan loadUnihan(const std::string& source) {
    Unihan unihan;
    forEachEntry(readUnihanFile(source, "Unihan_Variants.txt"), &unihan.unicodeVersion,
                 [&](char32_t code, const std::string& field, const std::string& values) {
                     VariantMap* target = field == "kSimplifiedVariant"    ? &unihan.simplified
                                          : field == "kTraditionalVariant" ? &unihan.traditional
                                                                           : nullptr;
                     if (!target)
                         return;
                     std::vector<char32_t>& list = (*target)[code];
                     std::istringstream tokens(values);
                     std::string token;
                     while (tokens >> token) {
                         if (char32_t variant = parseCodePoint(token))
                             list.push_back(variant);
                     }
                 });
    forEachEntry(readUnihanFile(source, "Unihan_DictionaryLikeData.txt"), nullptr,
                 [&](char32_t code, const std::string& field, const std::string& values) {
                     if (field == "kFrequency")
                         unihan.frequency[code] = std::atoi(values.c_str());
                 });
    if (unihan.simplified.empty() || unihan.traditional.empty() || unihan.frequency.empty())
        fail("the Unihan data in " + source + " lacks kSimplifiedVariant, kTraditionalVariant or kFrequency");
    return unihan;
}

// One double-byte code page through iconv, a character at a time.
class CodePage {
public:
    explicit CodePage(const char* name)
        : m_name(name), m_decoder(iconv_open("UTF-32LE", name)), m_encoder(iconv_open(name, "UTF-32LE")) {
        if (m_decoder == reinterpret_cast<iconv_t>(-1) || m_encoder == reinterpret_cast<iconv_t>(-1))
            fail(std::string("iconv does not know ") + name);
    }
    ~CodePage() {
        iconv_close(m_decoder);
        iconv_close(m_encoder);
    }
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    const std::string& name() const { return m_name; }

    // The one character that the two-byte code stands for, if it is a character of this code page.
    std::optional<char32_t> decode(unsigned code) const {
        char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        std::string out = convert(m_decoder, in, sizeof in);
        if (out.size() != 4)
            return std::nullopt;
        auto byte = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>(out[i])); };
        return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    }

    // The character's double-byte code in this code page, if it has one. BIG5 trail bytes start at 0x40,
    // so only the lead byte is sure to be 0x80 or above.
    std::optional<unsigned> encode(char32_t ch) const {
        char in[4] = {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8 & 0xFF),
                      static_cast<char>(ch >> 16 & 0xFF), static_cast<char>(ch >> 24 & 0xFF)};
        std::string out = convert(m_encoder, in, sizeof in);
        if (out.size() != 2)
            return std::nullopt;
        auto lead = static_cast<unsigned char>(out[0]), trail = static_cast<unsigned char>(out[1]);
        if (lead < 0x80)
            return std::nullopt;
        return lead << 8 | trail;
    }

private:
    // Empty when the input is not converted whole and exactly (no replacement, no partial character).
    static std::string convert(iconv_t cd, char* in, std::size_t inSize) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char out[16];
        char* inPtr = in;
        char* outPtr = out;
        std::size_t inLeft = inSize, outLeft = sizeof out;
        std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (result != 0 || inLeft != 0)
            return {};
        std::size_t flushed = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        if (flushed == static_cast<std::size_t>(-1))
            return {};
        return std::string(out, static_cast<std::size_t>(outPtr - out));
    }

    std::string m_name;
    iconv_t m_decoder;
    iconv_t m_encoder;
};

struct TableStats {
    std::size_t entries = 0;
    std::size_t direct = 0;         // the target code page has the character itself
    std::size_t throughVariant = 0; // mapped through a simplified or traditional variant
    std::size_t noCounterpart = 0;  // a source character with neither: two spaces
    std::size_t notCharacter = 0;   // a code that is no character of the source code page: two spaces
};

std::string buildTable(const CodePage& source, const CodePage& target, unsigned base, unsigned last,
                       const VariantMap& variants, const std::map<char32_t, int>& frequency, TableStats& stats) {
    auto usage = [&](char32_t ch) {
        auto it = frequency.find(ch);
        return it == frequency.end() ? 6 : it->second;
    };
    std::string table;
    table.reserve(2 * (last - base + 1));
    for (unsigned code = base; code <= last; ++code) {
        ++stats.entries;
        std::optional<unsigned> mapped;
        std::optional<char32_t> ch = source.decode(code);
        if (!ch) {
            ++stats.notCharacter;
        } else if ((mapped = target.encode(*ch))) {
            ++stats.direct;
        } else {
            if (auto it = variants.find(*ch); it != variants.end()) {
                int best = 0;
                for (char32_t variant : it->second) {
                    std::optional<unsigned> candidate = target.encode(variant);
                    if (candidate && (!mapped || usage(variant) < best)) {
                        mapped = candidate;
                        best = usage(variant);
                    }
                }
            }
            ++(mapped ? stats.throughVariant : stats.noCounterpart);
        }
        unsigned entry = mapped.value_or(0x2020);
        table.push_back(static_cast<char>(entry >> 8));
        table.push_back(static_cast<char>(entry & 0xFF));
    }
    return table;
}

void writeTable(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            fail("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, path);
}

void report(const char* name, const std::string& table, const TableStats& s) {
    std::cout << name << ": " << table.size() << " bytes, " << s.entries << " entries; " << s.direct << " direct, "
              << s.throughVariant << " through a variant, " << s.noCounterpart + s.notCharacter << " two spaces ("
              << s.noCounterpart << " characters without counterpart, " << s.notCharacter
              << " codes that are no character)\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: make-chinese-tables OUTPUT_DIR [UNIHAN_FOLDER | Unihan.zip]\n";
        return 2;
    }
    try {
        std::filesystem::path outDir = argv[1];
        std::string source = argc == 3 && argv[2][0] ? argv[2] : "/usr/share/unicode";
        Unihan unihan = loadUnihan(source);
        std::cout << "Unihan " << (unihan.unicodeVersion.empty() ? "(version not stated)" : unihan.unicodeVersion)
                  << " from " << source << "\n";

        CodePage big5("BIG5"), gb2312("GB2312");
        TableStats big2gbStats, gb2bigStats;
        std::string big2gb = buildTable(big5, gb2312, 0xA140, 0xF9FE, unihan.simplified, unihan.frequency, big2gbStats);
        std::string gb2big =
            buildTable(gb2312, big5, 0xA1A1, 0xFFFE, unihan.traditional, unihan.frequency, gb2bigStats);

        std::filesystem::create_directories(outDir);
        writeTable(outDir / "BIG2GB.bin", big2gb);
        writeTable(outDir / "GB2BIG.bin", gb2big);
        report("BIG2GB", big2gb, big2gbStats);
        report("GB2BIG", gb2big, gb2bigStats);
    } catch (const std::exception& e) {
        std::cerr << "make-chinese-tables: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
