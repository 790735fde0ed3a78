#include "platform/CodePage.h"

#include "core/ByteText.h"
#include "platform/Environment.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <locale.h>
#include <optional>
#include <strings.h>
#include <utility>

namespace folidex {
namespace {

const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool startsIgnoreCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && equalsIgnoreCase(text.substr(0, start.size()), start);
}

// The converter's name for a code page: Windows' own tables where glibc has them under another name
// (Windows' Shift_JIS is code page 932 and its BIG5 code page 950, each with vendor additions).
std::string iconvName(std::string_view codePage) {
    if (isUtf8CodePage(codePage))
        return "UTF-8";
    if (equalsIgnoreCase(codePage, "Shift_JIS"))
        return "CP932";
    if (equalsIgnoreCase(codePage, "BIG5"))
        return "CP950";
    return std::string(codePage);
}

// One iconv descriptor, closed with the object.
class Descriptor {
public:
    Descriptor(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Descriptor() {
        if (m_cd != kInvalid)
            iconv_close(m_cd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool valid() const { return m_cd != kInvalid; }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// A code page as the converter takes it: windows-1252 for a name it does not know.
std::string knownOrWestern(std::string_view codePage) {
    return isKnownCodePage(codePage) ? iconvName(codePage) : std::string("CP1252");
}

bool is1252(const std::string& name) {
    return equalsIgnoreCase(name, "CP1252") || equalsIgnoreCase(name, "windows-1252");
}

// The five bytes windows-1252 gives no character; Windows maps them to the C1 controls of the same
// number, so every byte survives a trip to Unicode and back.
bool isUndefinedIn1252(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// The width of one code unit: a bad unit of UTF-16 or UTF-32 is skipped whole, keeping the rest in step.
std::size_t unitSize(std::string_view name) {
    if (startsIgnoreCase(name, "UTF-16") || startsIgnoreCase(name, "UTF16") || startsIgnoreCase(name, "UCS-2"))
        return 2;
    if (startsIgnoreCase(name, "UTF-32") || startsIgnoreCase(name, "UTF32") || startsIgnoreCase(name, "UCS-4"))
        return 4;
    return 1;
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

// The closest forms come from the converter's transliteration, which follows the locale of the
// character type: it is fixed to C.UTF-8 here (the "C" locale where that is missing), so that a book
// is the same whatever locale the user runs in.
locale_t transliterationLocale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

// The closest form of one UTF-8 character in the target, nullopt when there is none.
class ClosestForms {
public:
    explicit ClosestForms(std::string target) : m_target(std::move(target)) {}

    std::optional<std::string> of(std::string_view character) {
        // The converter's own forms, except for the dashes (it makes "--" of some) and the low quotes
        // (",," and ","): straight quotes and "-" read right in any book.
        static constexpr std::pair<std::string_view, std::string_view> kOwn[] = {
            {"\u2010", "-"}, {"\u2011", "-"},  {"\u2012", "-"}, {"\u2013", "-"},  {"\u2014", "-"}, {"\u2015", "-"},
            {"\u2212", "-"}, {"\u201E", "\""}, {"\u201A", "'"}, {"\u201F", "\""}, {"\u201B", "'"},
        };
        for (const auto& [from, form] : kOwn)
            if (character == from)
                return std::string(form);
        if (!m_cd)
            m_cd.emplace(m_target + "//TRANSLIT", "UTF-8");
        if (!m_cd->valid())
            return std::nullopt;
        const locale_t locale = transliterationLocale();
        const locale_t previous = locale ? uselocale(locale) : static_cast<locale_t>(nullptr);
        bool failed = false;
        std::string form = convert(m_cd->get(), character, [&failed](const char*, std::size_t, std::string&) {
            failed = true;
            return std::size_t{4};
        });
        if (previous)
            uselocale(previous);
        // Without a form the converter writes its own "?" (or fails).
        if (failed || form == "?")
            return std::nullopt;
        return form;
    }

private:
    std::string m_target;
    std::optional<Descriptor> m_cd;
};

// Well-formed UTF-8 throughout: each bad byte becomes U+FFFD.
ConvertedText validUtf8(std::string_view bytes) {
    ConvertedText result;
    result.text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t len = utf8SequenceLength(bytes.substr(i));
        if (len == 0) {
            result.text += "\xEF\xBF\xBD";
            ++result.withoutForm;
            ++i;
        } else {
            result.text.append(bytes.substr(i, len));
            i += len;
        }
    }
    return result;
}

// bytes of from (not UTF-8) as UTF-8.
ConvertedText decode(std::string_view bytes, std::string_view from) {
    const std::string name = knownOrWestern(from);
    const Descriptor d("UTF-8", name);
    const bool western = is1252(name);
    const std::size_t unit = unitSize(name);
    ConvertedText result;
    result.text = convert(d.get(), bytes, [&](const char* at, std::size_t, std::string& out) {
        const auto byte = static_cast<unsigned char>(*at);
        if (western && isUndefinedIn1252(byte)) {
            out += '\xC2';
            out += static_cast<char>(byte);
        } else {
            out += "\xEF\xBF\xBD";
            ++result.withoutForm;
        }
        return unit;
    });
    return result;
}

// UTF-8 as bytes of to (not UTF-8). U+FFFD counts only when it stood in the input itself (countFffd).
ConvertedText encode(std::string_view utf8, std::string_view to, bool countFffd) {
    const std::string name = knownOrWestern(to);
    const Descriptor d(name, "UTF-8");
    const bool western = is1252(name);
    ClosestForms closest(name);
    ConvertedText result;
    result.text = convert(d.get(), utf8, [&](const char* at, std::size_t left, std::string& out) {
        const std::string_view rest(at, left);
        const std::size_t len = utf8SequenceLength(rest);
        if (len == 0) {
            out += '?'; // a stray byte: one "?" each
            ++result.withoutForm;
            return std::size_t{1};
        }
        const std::string_view character = rest.substr(0, len);
        const auto second = static_cast<unsigned char>(len == 2 ? at[1] : 0);
        if (western && len == 2 && static_cast<unsigned char>(at[0]) == 0xC2 && isUndefinedIn1252(second)) {
            out += static_cast<char>(second);
        } else if (character == "\xEF\xBF\xBD") {
            out += '?';
            result.withoutForm += countFffd ? 1 : 0;
        } else if (const std::optional<std::string> form = closest.of(character)) {
            out += *form;
        } else {
            out += '?'; // a whole character the code page lacks is one "?"
            ++result.withoutForm;
        }
        return len;
    });
    return result;
}

} // namespace

bool isKnownCodePage(std::string_view name) {
    if (name.empty())
        return false;
    if (isUtf8CodePage(name))
        return true;
    const Descriptor d(iconvName(name), "UTF-8");
    return d.valid();
}

std::string systemCodePage() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const auto value = environmentVariable(variable); value && !value->empty())
            return codePageForLocale(*value);
    return codePageForLocale("C");
}

ConvertedText convertText(std::string_view bytes, std::string_view from, std::string_view to) {
    const bool fromUtf8 = isUtf8CodePage(from);
    if (fromUtf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (fromUtf8 && isUtf8CodePage(to))
        return validUtf8(bytes);
    if (fromUtf8)
        return encode(bytes, to, true);
    ConvertedText utf8 = decode(bytes, from);
    if (utf8.text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        utf8.text.erase(0, 3); // a byte-order mark (UTF-16's) is no text
    if (isUtf8CodePage(to))
        return utf8;
    ConvertedText result = encode(utf8.text, to, false);
    result.withoutForm += utf8.withoutForm;
    return result;
}

} // namespace folidex
