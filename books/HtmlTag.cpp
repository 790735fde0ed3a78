#include "books/HtmlTag.h"

#include <cstring>

namespace folidex {
namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Where a tag's name ends: white space, "/" or ">".
bool isTagNameEnd(char c) {
    return isHtmlSpace(c) || c == '/' || c == '>';
}

// True when the bytes at p start with word (a lower-case ASCII word), ignoring letter case.
bool startsWithNoCase(std::string_view in, std::size_t p, std::string_view word) {
    if (p > in.size() || in.size() - p < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(in[p + i]) != word[i])
            return false;
    return true;
}

std::size_t pastNext(std::string_view in, std::size_t from, char c) {
    const void* hit = from < in.size() ? std::memchr(in.data() + from, c, in.size() - from) : nullptr;
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - in.data()) + 1 : in.size();
}

// Past the next marker (lower case, found ignoring case) wherever it starts; the input's end without one.
std::size_t skipPast(std::string_view in, std::size_t from, std::string_view marker) {
    const std::size_t n = in.size();
    std::size_t p = from;
    while (p < n) {
        const void* hit = std::memchr(in.data() + p, marker[0], n - p);
        if (!hit)
            return n;
        p = static_cast<std::size_t>(static_cast<const char*>(hit) - in.data());
        if (startsWithNoCase(in, p, marker))
            return p + marker.size();
        ++p;
    }
    return n;
}

// After the name: attributes, whose quoted values may hold ">", up to the ">" that ends the tag.
std::size_t tagEnd(std::string_view in, std::size_t p) {
    const std::size_t n = in.size();
    auto skipSpace = [&] {
        while (p < n && isHtmlSpace(in[p]))
            ++p;
    };
    while (p < n) {
        skipSpace();
        if (p >= n)
            break;
        if (in[p] == '>')
            return p + 1;
        if (in[p] == '/') {
            ++p;
            continue;
        }
        ++p; // the name's first byte, whatever it is
        while (p < n && !isHtmlSpace(in[p]) && in[p] != '=' && in[p] != '>' && in[p] != '/')
            ++p;
        skipSpace();
        if (p >= n || in[p] != '=')
            continue;
        ++p;
        skipSpace();
        if (p < n && (in[p] == '"' || in[p] == '\'')) {
            const void* close = std::memchr(in.data() + p + 1, in[p], n - p - 1);
            if (!close)
                return n;
            p = static_cast<std::size_t>(static_cast<const char*>(close) - in.data()) + 1;
        } else {
            while (p < n && !isHtmlSpace(in[p]) && in[p] != '>')
                ++p;
        }
    }
    return n;
}

} // namespace

HtmlTag readHtmlTag(std::string_view in, std::size_t q) {
    const std::size_t n = in.size();
    HtmlTag tag;
    tag.end = q;
    if (q >= n)
        return tag; // a "<" at the end opens nothing
    const char first = in[q];
    if (first == '!' || first == '?') {
        tag.kind = HtmlTag::Kind::Skipped;
        tag.end = first == '!' && startsWithNoCase(in, q + 1, "--") ? skipPast(in, q + 3, "-->") : pastNext(in, q, '>');
        return tag;
    }
    const bool end = first == '/';
    const std::size_t nameStart = end ? q + 1 : q;
    if (nameStart >= n || !isAsciiLetter(in[nameStart])) {
        if (end) {
            tag.kind = HtmlTag::Kind::Skipped; // "</ x>" is a comment to a browser
            tag.end = pastNext(in, q, '>');
        }
        return tag; // "a < b": no tag
    }
    std::size_t nameEnd = nameStart;
    while (nameEnd < n && !isTagNameEnd(in[nameEnd]))
        ++nameEnd;
    tag.kind = end ? HtmlTag::Kind::End : HtmlTag::Kind::Start;
    tag.name = in.substr(nameStart, nameEnd - nameStart);
    tag.end = tagEnd(in, nameEnd);
    tag.selfClosing = tag.end >= 2 && in[tag.end - 1] == '>' && in[tag.end - 2] == '/';
    std::size_t attributesEnd = tag.end;
    if (attributesEnd > nameEnd && in[attributesEnd - 1] == '>')
        --attributesEnd;
    tag.attributes = in.substr(nameEnd, attributesEnd - nameEnd);
    return tag;
}

std::size_t rawTextEnd(std::string_view in, std::size_t from, std::string_view name) {
    std::string marker = "</";
    marker += name;
    for (std::size_t p = from;;) {
        p = skipPast(in, p, marker);
        if (p >= in.size())
            return in.size();
        if (isTagNameEnd(in[p]))
            return pastNext(in, p, '>');
    }
}

std::string lowerTagName(std::string_view name, std::size_t limit) {
    if (name.size() > limit)
        return {};
    std::string lowered(name);
    for (char& c : lowered)
        c = lower(c);
    return lowered;
}

bool HtmlAttributes::next(HtmlAttribute& attribute) {
    const std::string_view in = m_text;
    const std::size_t n = in.size();
    std::size_t& p = m_pos;
    const auto skipSpace = [&] {
        while (p < n && (isHtmlSpace(in[p]) || in[p] == '/'))
            ++p;
    };
    skipSpace();
    if (p >= n)
        return false;
    const std::size_t nameStart = p++;
    while (p < n && !isHtmlSpace(in[p]) && in[p] != '=' && in[p] != '>' && in[p] != '/')
        ++p;
    attribute.name = lowerTagName(in.substr(nameStart, p - nameStart), n);
    attribute.value = {};
    std::size_t q = p;
    while (q < n && isHtmlSpace(in[q]))
        ++q;
    if (q >= n || in[q] != '=')
        return true;
    p = q + 1;
    while (p < n && isHtmlSpace(in[p]))
        ++p;
    if (p < n && (in[p] == '"' || in[p] == '\'')) {
        const char quote = in[p++];
        const std::size_t start = p;
        const void* close = std::memchr(in.data() + p, quote, n - p);
        p = close ? static_cast<std::size_t>(static_cast<const char*>(close) - in.data()) : n;
        attribute.value = in.substr(start, p - start);
        if (p < n)
            ++p;
    } else {
        const std::size_t start = p;
        while (p < n && !isHtmlSpace(in[p]) && in[p] != '>')
            ++p;
        attribute.value = in.substr(start, p - start);
    }
    return true;
}

} // namespace folidex
