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

} // namespace folidex::test
