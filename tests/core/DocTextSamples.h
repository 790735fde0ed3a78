#pragma once
// Texts that stress the DOC encoder in different ways, made from a seed.
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace folidex::test {

// GB2312-like double-byte text: "words" of 1..4 characters (lead 0xB0..0xF7, trail 0xA1..0xFE)
// drawn with a skewed frequency from a small vocabulary, with ASCII punctuation and line breaks.
inline std::string doubleByteText(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> words(400);
    for (auto& w : words) {
        const int chars = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < chars; ++i) {
            w.push_back(static_cast<char>(0xB0 + rng() % (0xF7 - 0xB0 + 1)));
            w.push_back(static_cast<char>(0xA1 + rng() % (0xFE - 0xA1 + 1)));
        }
    }
    std::string s;
    while (s.size() < n) {
        const std::size_t r = rng() % words.size();
        s += words[r * r / words.size()]; // small indexes are frequent
        const unsigned p = rng() % 16;
        if (p == 0)
            s += "\r\n";
        else if (p == 1)
            s += ", ";
        else if (p == 2)
            s += static_cast<char>(0xA1), s += static_cast<char>(0xA3); // a full stop
    }
    s.resize(n);
    return s;
}

// Random text over the first `letters` letters of "abcd": long repeats at many distances, which
// makes every tie-break of the match search matter.
inline std::string alphabetText(std::size_t n, int letters, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, 'a');
    for (auto& c : s)
        c = static_cast<char>('a' + rng() % static_cast<unsigned>(letters));
    return s;
}

struct NamedText {
    const char* name;
    std::string text;
};

// Texts of the kinds books are made of, and of the kinds that meet every token of the format, each a
// few records long: English prose (taken from prose), HTML made of it, GB2312-like text, random
// bytes, nothing but spaces, runs of bytes 0x80..0xFF between short words, text over two and four
// letters, and bytes where token kinds meet (spaces, letters that pair with a space, literal-run
// bytes, zero bytes).
inline std::vector<NamedText> variedTexts(const std::string& prose) {
    std::mt19937 rng(11);
    std::vector<NamedText> texts;
    texts.push_back({"English", prose.substr(20000, 3 * 4096 + 100)});
    std::string html = "<html><head><title>A Book</title></head>\n<body>\n";
    for (std::size_t at = 40000; html.size() < 3 * 4096 + 50; at += 300) {
        html += "<p class=\"para\">" + prose.substr(at, 240) + " <a href=\"#n" + std::to_string(at) + "\">";
        html += "note</a>&nbsp;<i>" + prose.substr(at + 240, 40) + "</i></p>\n";
    }
    texts.push_back({"HTML", html});
    texts.push_back({"Chinese", doubleByteText(3 * 4096 + 7, 7)});
    std::string random(2 * 4096 + 33, '\0');
    for (auto& c : random)
        c = static_cast<char>(rng() & 0xFF);
    texts.push_back({"random bytes", random});
    texts.push_back({"all spaces", std::string(4096 + 5, ' ')});
    std::string high;
    while (high.size() < 2 * 4096) {
        for (unsigned k = rng() % 20; k > 0; --k)
            high += static_cast<char>(0x80 + rng() % 0x80);
        high += std::string("ab cd ef").substr(0, rng() % 9);
    }
    texts.push_back({"0x80-0xFF runs", high});
    texts.push_back({"two letters", alphabetText(4096, 2, 12)});
    texts.push_back({"four letters", alphabetText(4096, 4, 13)});
    static const char edges[8] = {' ', 'a', 'A', '\x80', '\x01', '\0', '\xC0', '~'};
    std::string mixed(4096, ' ');
    for (auto& c : mixed)
        c = edges[rng() & 7];
    texts.push_back({"token edges", mixed});
    return texts;
}

} // namespace folidex::test
