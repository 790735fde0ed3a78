#pragma once
// HTML character references as a browser reads them in text: every named reference of HTML5 (the
// legacy ones such as "&copy" also without their ";"), and decimal and hexadecimal numeric
// references ("&#233;", "&#x00FC;", the ";" optional), numbers mapped as browsers map them (0,
// surrogates and values beyond U+10FFFF to U+FFFD, 0x80 to 0x9F through windows-1252). The
// characters then become bytes of the device code page by the same rule as a source's text: the
// closest form where the code page lacks one, else "?".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace folidex {

struct CharacterReference {
    std::size_t length = 0; // bytes taken after the "&"
    std::string_view name;  // a named reference's name without its ";" (empty for a numeric one)
    char32_t first = 0;
    char32_t second = 0; // 0 for the references of one character
};

// The reference that text (the bytes right after an "&") starts with, or nullopt when it starts
// none; the longest name that matches is taken ("&notin;" is "∉", "&notit;" is "¬" and "it;").
std::optional<CharacterReference> matchCharacterReference(std::string_view text);

// Text put into HTML so that it reads back as the same text: "<" and "&" as references, every other
// byte as it is.
void appendAsHtmlText(std::string& out, std::string_view text);

// Characters as bytes of one code page, each conversion remembered.
class DeviceCharacters {
public:
    explicit DeviceCharacters(std::string codePage);

    // The bytes of c, appended to out.
    void append(std::string& out, char32_t c);
    // Characters the code page had no form for, each written as "?".
    std::size_t withoutForm() const { return m_withoutForm; }

private:
    struct Form {
        std::string bytes;
        std::size_t withoutForm = 0;
    };
    std::string m_codePage;
    bool m_asciiSafe; // ASCII is itself in the code page
    std::unordered_map<char32_t, Form> m_forms;
    std::size_t m_withoutForm = 0;
};

} // namespace folidex
