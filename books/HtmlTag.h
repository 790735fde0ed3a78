#pragma once
// The markup of HTML as a browser's tokeniser reads it at a "<": a start or end tag with its name and
// attributes, a comment, a doctype or processing instruction (no text), or a "<" that opens nothing
// ("a < b"). Quoted attribute values may hold ">". Shared by the character pass, which drops the
// markup, and the rich reading of HTML, which reads it.
//
// Any bytes are accepted: a tag or comment that is never closed runs to the end of the input. Never
// reads outside the input.
#include <cstddef>
#include <string>
#include <string_view>

namespace folidex {

struct HtmlTag {
    enum class Kind { Start, End, Skipped, Text };
    Kind kind = Kind::Text;
    std::string_view name;       // Start and End: as written (letter case kept)
    std::string_view attributes; // Start: the bytes between the name and the tag's end
    bool selfClosing = false;    // Start: written "<name/>"
    std::size_t end = 0;         // where reading goes on: past the markup (Text: the byte after "<")
};

// The markup whose "<" lies just before position at of in.
HtmlTag readHtmlTag(std::string_view in, std::size_t at);

// Where the content of a raw-text element (script, style, title) that starts at from ends: past its
// end tag "</name" (name in lower case; white space, "/" or ">" after it) and that tag's ">", or the
// input's end.
std::size_t rawTextEnd(std::string_view in, std::size_t from, std::string_view name);

// A..Z made a..z, at most limit bytes of name; an empty result for a longer name (no element known).
std::string lowerTagName(std::string_view name, std::size_t limit = 16);

struct HtmlAttribute {
    std::string name;       // in lower case
    std::string_view value; // as written, without its quotes; references not yet decoded
};

// Reads the attributes of a start tag one by one: call next() until it gives false.
class HtmlAttributes {
public:
    explicit HtmlAttributes(std::string_view text) : m_text(text) {}
    bool next(HtmlAttribute& attribute);

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace folidex
