#include "books/XmlMarkup.h"

#include "books/HtmlEntities.h"
#include "core/ByteText.h"

#include <algorithm>

namespace folidex {

std::string_view localName(const char* name) {
    std::string_view n(name);
    const std::size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string collapsedWhiteSpace(std::string_view text) {
    return collapsedBlanks(text);
}

std::string elementText(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node n = node.first_child(); n;) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            text += n.value();
            text += ' ';
        }
        if (n.first_child() && n.type() == pugi::node_element) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling() && n != node)
            n = n.parent();
        if (!n || n == node)
            break;
        n = n.next_sibling();
        if (text.size() > 4096)
            break;
    }
    return collapsedWhiteSpace(text);
}

namespace {

// Text as the HTML pass reads it. Text of the parse holds no "<" (the XML would not be well-formed);
// CDATA may, and its "&" is no reference.
void appendText(std::string& out, std::string_view text, bool cdata) {
    if (cdata)
        appendAsHtmlText(out, text);
    else
        out += text;
}

// White space alone, over a line break: the layout of the markup between blocks, not text. It
// becomes one line break where a line does not end already.
bool isIndentation(const char* text) {
    bool lineBreak = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' || *p == '\r')
            lineBreak = true;
        else if (*p != ' ' && *p != '\t')
            return false;
    }
    return lineBreak;
}

} // namespace

void appendXmlMarkup(std::string& out, const pugi::xml_node& root, const MarkupWalk& walk) {
    const auto nameOf = [&](const pugi::xml_node& n) {
        const std::string_view local = localName(n.name());
        return walk.rename ? walk.rename(local) : local;
    };
    const auto checkLimit = [&] {
        if (walk.limit && out.size() > walk.limit && walk.tooLong)
            walk.tooLong();
    };
    pugi::xml_node node = root.first_child();
    while (node) {
        bool enter = false;
        if (node.type() == pugi::node_element && !(walk.skip && walk.skip(node))) {
            if (walk.onStart)
                walk.onStart(node, out.size());
            const std::string_view name = nameOf(node);
            enter = static_cast<bool>(node.first_child());
            if (!name.empty()) {
                // An element without content is one tag ("<br/>", "<script/>"), which the pass knows.
                out += '<';
                out += name;
                if (walk.attributes)
                    out += walk.attributes(node);
                out += enter ? ">" : "/>";
            }
        } else if (node.type() == pugi::node_pcdata && isIndentation(node.value())) {
            if (!out.empty() && out.back() != '\n')
                out += '\n';
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            appendText(out, node.value(), node.type() == pugi::node_cdata);
        }
        checkLimit();
        if (enter) {
            node = node.first_child();
            continue;
        }
        // On to the next node, closing the elements that end here.
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (node == root) {
                node = pugi::xml_node();
            } else if (const std::string_view name = nameOf(node); !name.empty()) {
                out += "</";
                out += name;
                out += '>';
            }
        }
        if (node)
            node = node.next_sibling();
    }
}

} // namespace folidex
