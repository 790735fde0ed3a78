#pragma once
// The texts the benchmarks share: the novel of the shared corpus (FOLIDEX_CORPUS_DIR), English prose
// cut from it, an HTML page made of it, Chinese GB2312 text (the fortunes-zh collection, else
// GB2312-like words made from a seed) and random bytes. bench/codec_peers.py makes the same texts
// for the peers' figures.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iconv.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace folidex::bench {

inline std::string corpusDir() {
    if (const char* dir = std::getenv("FOLIDEX_CORPUS_DIR"))
        return dir;
    return FOLIDEX_CORPUS_DIR;
}

// The file's bytes, or nothing when it cannot be read.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline const std::string& novel() {
    static const std::string text = readBytes(corpusDir() + "/war_and_peace.txt");
    return text;
}

// The novel's first 2 MB.
inline const std::string& englishProse() {
    static const std::string text = novel().substr(0, 2'000'000);
    return text;
}

// An HTML page of at least `size` bytes made of the novel: its paragraphs as <p> elements under a
// heading every 50, its accents, dashes and ampersands as named and numeric references, a head with
// a title, a style sheet and a script.
inline std::string htmlOfNovel(std::size_t size) {
    std::string body;
    const std::string& text = novel();
    std::size_t start = 0;
    int paragraphs = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\n\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (paragraphs++ % 50 == 0)
            body += "<h2 class=\"chapter\">Chapter " + std::to_string(paragraphs / 50 + 1) + "</h2>\n";
        body += "<p>";
        for (std::size_t i = start; i < end; ++i) {
            const std::string_view rest(text.data() + i, end - i);
            if (rest.starts_with("\xC3\xA9")) {
                body += "&eacute;";
                ++i;
            } else if (rest.starts_with("\xE2\x80\x94")) {
                body += "&#8212;";
                i += 2;
            } else if (text[i] == '&') {
                body += "&amp;";
            } else {
                body += text[i];
            }
        }
        body += "</p>\n";
        start = end + 2;
    }
    std::string html = "<html><head><title>War and Peace</title><style>p { margin: 0 }</style>"
                       "<script>var x = 1;</script></head><body>\n";
    while (!body.empty() && html.size() < size)
        html += body;
    return html + "</body></html>\n";
}

// The first 2 MB of the page.
inline const std::string& html() {
    static const std::string text = htmlOfNovel(2'000'000).substr(0, 2'000'000);
    return text;
}

// UTF-8 text in GB2312, characters it lacks left out.
inline std::string toGb2312(const std::string& utf8) {
    iconv_t cd = ::iconv_open("GB2312", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (::iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
            ++in; // a byte of a character GB2312 lacks, or of a broken one
            --inLeft;
        }
    }
    ::iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// GB2312-like words from a small vocabulary, frequent ones more often, with punctuation and line
// breaks: the stand-in when no Chinese text is installed.
inline std::string madeUpChinese() {
    std::mt19937 rng(2);
    std::vector<std::string> words(3000);
    for (auto& w : words) {
        for (int i = 0, chars = 1 + static_cast<int>(rng() % 4); i < chars; ++i) {
            w.push_back(static_cast<char>(0xB0 + rng() % 72));
            w.push_back(static_cast<char>(0xA1 + rng() % 94));
        }
    }
    std::string s;
    while (s.size() < 2'000'000) {
        const std::size_t r = rng() % words.size();
        s += words[r * r / words.size()];
        if (rng() % 12 == 0)
            s += "\xA3\xAC\r\n";
    }
    return s;
}

inline const std::string& chinese() {
    static const std::string text = [] {
        std::string gb = toGb2312(readBytes("/usr/share/games/fortunes/chinese"));
        if (gb.empty()) {
            std::fprintf(stderr, "fortunes-zh is not installed: GB2312-like text made from a seed instead\n");
            gb = madeUpChinese();
        }
        return gb;
    }();
    return text;
}

inline const std::string& randomBytes() {
    static const std::string text = [] {
        std::mt19937 rng(3);
        std::string s(1'000'000, '\0');
        for (auto& c : s)
            c = static_cast<char>(rng() & 0xFF);
        return s;
    }();
    return text;
}

} // namespace folidex::bench
