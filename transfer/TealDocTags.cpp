#include "transfer/TealDocTags.h"

#include "core/ByteText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace folidex {

namespace {

constexpr std::size_t kTagMax = 1024; // a tag is one line of a handheld's screen or a few

struct Tag {
    TealDocTag tag;
    std::size_t length = 0; // from "<" to ">" inclusive
};

bool isNameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The tag at text[0] == '<', when it is one of TealDoc's.
std::optional<Tag> parseTag(std::string_view text) {
    using Kind = TealDocTag::Kind;
    static constexpr std::array<std::pair<std::string_view, Kind>, 6> kNames{{
        {"header", Kind::Header},
        {"link", Kind::Link},
        {"bookmark", Kind::Bookmark},
        {"label", Kind::Label},
        {"hrule", Kind::Rule},
        {"tealpaint", Kind::Picture},
    }};
    std::size_t at = 1;
    while (at < text.size() && isNameByte(text[at]))
        ++at;
    const std::string element = asciiLower(text.substr(1, at - 1));
    const auto known = std::find_if(kNames.begin(), kNames.end(), [&](const auto& n) { return n.first == element; });
    if (known == kNames.end() || at >= text.size() || (text[at] != '>' && text[at] != ' ' && text[at] != '\t'))
        return std::nullopt;
    Tag tag;
    tag.tag.kind = known->second;
    const std::size_t limit = std::min(text.size(), kTagMax);
    while (at < limit) {
        const char c = text[at];
        if (c == '>') {
            tag.length = at + 1;
            return tag;
        }
        if (c == '\r' || c == '\n')
            return std::nullopt;
        if (!isNameByte(c)) {
            ++at;
            continue;
        }
        const std::size_t nameStart = at;
        while (at < limit && isNameByte(text[at]))
            ++at;
        const std::string attribute = asciiLower(text.substr(nameStart, at - nameStart));
        while (at < limit && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (at >= limit || text[at] != '=')
            continue;
        ++at;
        while (at < limit && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        std::string value;
        if (at < limit && text[at] == '"') {
            const std::size_t close = text.find('"', at + 1);
            if (close == std::string_view::npos || close >= limit)
                return std::nullopt;
            value = std::string(text.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            const std::size_t start = at;
            while (at < limit && text[at] != ' ' && text[at] != '\t' && text[at] != '>' && text[at] != '\r' &&
                   text[at] != '\n')
                ++at;
            value = std::string(text.substr(start, at - start));
        }
        if (value.find_first_of("\r\n") != std::string::npos)
            return std::nullopt;
        if (attribute == "text")
            tag.tag.text = std::move(value);
        else if (attribute == "name")
            tag.tag.name = std::move(value);
        else if (attribute == "tag")
            tag.tag.target = std::move(value);
        else if (attribute == "file")
            tag.tag.file = std::move(value);
        else if (attribute == "align")
            tag.tag.align = std::move(value);
    }
    return std::nullopt;
}

} // namespace

std::vector<TealDocTag> takeTealDocTags(Book& book) {
    std::vector<TealDocTag> tags;
    std::vector<Bookmark> added;
    carryBookMarks(book, [&](std::vector<Bookmark>& marks) {
        const std::string_view text = book.text;
        Bytes out;
        out.reserve(text.size());
        OffsetCursor cursor(&marks);
        std::size_t from = 0;
        while (from < text.size()) {
            const void* found = std::memchr(text.data() + from, '<', text.size() - from);
            const std::size_t lt =
                found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
            // The text up to the "<", the marks inside it at their places.
            for (std::size_t p = cursor.next(); p < lt; p = cursor.next())
                cursor.reach(p, out.size() + (p - from));
            out.append(text.substr(from, lt - from));
            if (lt == text.size()) {
                from = lt;
                break;
            }
            cursor.reach(lt, out.size());
            std::optional<Tag> tag = parseTag(text.substr(lt));
            if (!tag) {
                out.push_back('<');
                from = lt + 1;
                continue;
            }
            tag->tag.offset = out.size();
            const TealDocTag::Kind kind = tag->tag.kind;
            if (kind == TealDocTag::Kind::Header || kind == TealDocTag::Kind::Link)
                out += tag->tag.text;
            else if (kind == TealDocTag::Kind::Bookmark && !tag->tag.name.empty())
                added.push_back({tag->tag.name, out.size()});
            from = lt + tag->length;
            tags.push_back(std::move(tag->tag));
            cursor.reach(from - 1, out.size());
        }
        cursor.finish(out.size());
        book.text = std::move(out);
    });
    if (!added.empty()) {
        book.bookmarks.insert(book.bookmarks.end(), added.begin(), added.end());
        std::stable_sort(book.bookmarks.begin(), book.bookmarks.end(),
                         [](const Bookmark& a, const Bookmark& b) { return a.offset < b.offset; });
    }
    return tags;
}

void stripTealDocTags(Book& book) {
    takeTealDocTags(book);
}

} // namespace folidex
