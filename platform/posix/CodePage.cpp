#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <strings.h>

namespace folidex {
namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The converter's name for a code page: Windows' own tables where glibc has them under another
// name (Windows' Shift_JIS is code page 932 and its BIG5 code page 950, each with vendor additions).
std::string iconvName(std::string_view codePage) {
    if (equalsIgnoreCase(codePage, "Shift_JIS"))
        return "CP932";
    if (equalsIgnoreCase(codePage, "BIG5"))
        return "CP950";
    return std::string(codePage);
}

// An iconv descriptor between UTF-8 and a code page; windows-1252 stands in for a name the
// converter does not know.
class Converter {
public:
    Converter(std::string_view codePage, bool fromUtf8) {
        const std::string name = iconvName(codePage);
        m_cd = fromUtf8 ? iconv_open(name.c_str(), "UTF-8") : iconv_open("UTF-8", name.c_str());
        m_is1252 = equalsIgnoreCase(name, "windows-1252") || equalsIgnoreCase(name, "CP1252");
        if (m_cd == kInvalid) {
            m_cd = fromUtf8 ? iconv_open("CP1252", "UTF-8") : iconv_open("UTF-8", "CP1252");
            m_is1252 = true;
        }
    }
    ~Converter() {
        if (m_cd != kInvalid)
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t get() const { return m_cd; }
    bool is1252() const { return m_is1252; }

    static bool knows(std::string_view codePage) {
        const iconv_t cd = iconv_open(iconvName(codePage).c_str(), "UTF-8");
        if (cd == kInvalid)
            return false;
        iconv_close(cd);
        return true;
    }

private:
    static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);
    iconv_t m_cd;
    bool m_is1252 = false;
};

// The five bytes windows-1252 gives no character; Windows maps them to the C1 controls of the
// same number, so every byte survives a trip to Unicode and back.
bool isUndefinedIn1252(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// Length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when the bytes there are not one.
std::size_t utf8SequenceLength(const unsigned char* p, std::size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    if (n < len || p[1] < lo || p[1] > hi)
        return 0;
    for (std::size_t i = 2; i < len; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return len;
}

// Runs the whole input through cd. At a sequence the converter rejects, onError appends its
// replacement to out and returns how many input bytes it stands for (at least 1).
template <typename OnError> std::string convert(iconv_t cd, std::string_view input, OnError onError) {
    std::string out;
    out.reserve(input.size() + input.size() / 2 + 16);
    char buffer[4096];
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    for (;;) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t r = inLeft ? iconv(cd, &in, &inLeft, &outPtr, &outLeft)
                                     : iconv(cd, nullptr, nullptr, &outPtr, &outLeft); // end any shift state
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (r != static_cast<std::size_t>(-1)) {
            if (inLeft == 0 && outPtr == buffer)
                break;
            continue;
        }
        if (error == E2BIG)
            continue;
        // EILSEQ or EINVAL (cut short at the end), or anything unforeseen: replace and go on.
        const std::size_t skip = std::min(inLeft, std::max<std::size_t>(1, onError(in, inLeft, out)));
        in += skip;
        inLeft -= skip;
    }
    return out;
}

} // namespace

std::string codePageForLocale(std::string_view locale) {
    const std::size_t end = locale.find_first_of(".@");
    const std::string_view name = locale.substr(0, end);
    const std::size_t sep = name.find_first_of("_-");
    const std::string_view language = name.substr(0, sep);
    const std::string_view territory = sep == std::string_view::npos ? std::string_view() : name.substr(sep + 1);
    if (equalsIgnoreCase(language, "zh")) {
        if (equalsIgnoreCase(territory, "TW") || equalsIgnoreCase(territory, "HK") || equalsIgnoreCase(territory, "MO"))
            return "BIG5";
        return "GBK";
    }
    if (equalsIgnoreCase(language, "ja"))
        return "Shift_JIS";
    if (equalsIgnoreCase(language, "ko"))
        return "CP949";
    return "windows-1252";
}

std::string ansiCodePageName() {
    if (const char* chosen = std::getenv("FOLIDEX_CODEPAGE"); chosen && *chosen) {
        if (Converter::knows(chosen))
            return chosen;
    }
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return codePageForLocale(value);
    return codePageForLocale("C");
}

std::string toCodePage(std::string_view utf8, std::string_view codePage) {
    if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF")
        utf8.remove_prefix(3);
    const Converter converter(codePage, true);
    const bool is1252 = converter.is1252();
    return convert(converter.get(), utf8, [is1252](const char* at, std::size_t left, std::string& out) {
        const auto* p = reinterpret_cast<const unsigned char*>(at);
        const std::size_t len = utf8SequenceLength(p, left);
        if (is1252 && len == 2 && p[0] == 0xC2 && isUndefinedIn1252(p[1])) {
            out += static_cast<char>(p[1]);
            return len;
        }
        // A whole character the code page lacks is one "?"; a stray byte is one "?" each.
        out += '?';
        return len ? len : std::size_t{1};
    });
}

std::string fromCodePage(std::string_view bytes, std::string_view codePage) {
    const Converter converter(codePage, false);
    const bool is1252 = converter.is1252();
    return convert(converter.get(), bytes, [is1252](const char* at, std::size_t, std::string& out) {
        const auto byte = static_cast<unsigned char>(*at);
        if (is1252 && isUndefinedIn1252(byte)) {
            out += '\xC2';
            out += static_cast<char>(byte);
        } else {
            out += "\xEF\xBF\xBD";
        }
        return std::size_t{1};
    });
}

std::string toAnsi(std::string_view utf8) {
    return toCodePage(utf8, ansiCodePageName());
}

std::string fromAnsi(std::string_view bytes) {
    return fromCodePage(bytes, ansiCodePageName());
}

} // namespace folidex
