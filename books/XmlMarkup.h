#pragma once
// XML books (EPUB content documents, FictionBook) as markup for the HTML pass: elements written as
// bare tags (their attributes are of no use to the text and are not written), text as the book holds
// it, its character and entity references untouched so that the pass reads them by its one rule.
#include <cstddef>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace folidex {

// The parse of an XML document whose text goes to the HTML pass: references kept as written, CDATA
// and white space kept, comments and processing instructions left out.
constexpr unsigned kXmlMarkupParse = pugi::parse_cdata | pugi::parse_eol | pugi::parse_ws_pcdata;

// The part of a name after its namespace prefix ("dc:title" -> "title").
std::string_view localName(const char* name);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

struct MarkupWalk {
    // The HTML name a (local) element name is written as: itself when rename is empty; an empty
    // name writes no tag, only what is inside.
    std::function<std::string_view(std::string_view)> rename;
    // Elements whose whole subtree is left out (a FictionBook's pictures).
    std::function<bool(const pugi::xml_node&)> skip;
    // What a start tag holds after its name (" href=\"#n1\""), with the quotes and "&" of its values
    // written as references; none when unset.
    std::function<std::string(const pugi::xml_node&)> attributes;
    // Called for each element before its start tag, with the markup's length then.
    std::function<void(const pugi::xml_node&, std::size_t)> onStart;
    // The most the markup may hold; tooLong is thrown (by the caller's function) as soon as it is
    // passed.
    std::size_t limit = 0;
    std::function<void()> tooLong;
};

// Appends the markup of everything inside root, walked without recursion (a book may nest deeply).
void appendXmlMarkup(std::string& out, const pugi::xml_node& root, const MarkupWalk& walk);

// Text with every run of white space made one space, and none at either end.
std::string collapsedWhiteSpace(std::string_view text);

// The text of an element and everything in it (references resolved by the parse), white space
// collapsed: a label of a table of contents, a FictionBook's title.
std::string elementText(const pugi::xml_node& node);

} // namespace folidex
