#include "ebook/SourceText.h"

#include "core/ByteText.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <utility>

namespace folidex {

namespace {

DeviceText converted(std::string_view bytes, std::string_view from, std::string_view codePage) {
    ConvertedText c = convertText(bytes, from, codePage);
    return {std::move(c.text), c.withoutForm};
}

} // namespace

std::optional<SourceReading> sourceReading(std::string_view bytes, SourceEncoding rule, std::string_view encodingName) {
    switch (rule) {
    case SourceEncoding::Keep:
        break;
    case SourceEncoding::Named:
        return SourceReading{std::string(encodingName), 0};
    case SourceEncoding::Auto:
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            return SourceReading{"UTF-8", 3};
        if (bytes.substr(0, 2) == "\xFF\xFE")
            return SourceReading{"UTF-16LE", 2};
        if (bytes.substr(0, 2) == "\xFE\xFF")
            return SourceReading{"UTF-16BE", 2};
        if (hasNonAscii(bytes) && isValidUtf8(bytes))
            return SourceReading{"UTF-8", 0};
        break;
    }
    return std::nullopt;
}

DeviceText sourceToDevice(Bytes source, SourceEncoding rule, std::string_view encodingName, std::string_view codePage) {
    if (const std::optional<SourceReading> reading = sourceReading(source, rule, encodingName))
        return converted(std::string_view(source).substr(reading->start), reading->from, codePage);
    return {std::move(source), 0};
}

namespace {

// The text converted piece by piece between the marks, so that each mark knows where its place went;
// their names are left as they are.
DeviceText convertedAround(std::string_view text, std::string_view from, std::string_view codePage,
                           std::vector<Bookmark>& marks) {
    DeviceText out;
    std::size_t at = 0;
    OffsetCursor cursor(&marks);
    while (at < text.size()) {
        const std::size_t to = std::min(cursor.next(), text.size());
        if (to > at) {
            DeviceText piece = converted(text.substr(at, to - at), from, codePage);
            out.text += piece.text;
            out.withoutForm += piece.withoutForm;
            at = to;
        }
        cursor.reach(at, out.text.size());
    }
    cursor.finish(out.text.size());
    return out;
}

} // namespace

DeviceText unicodeToDevice(std::string_view utf8, std::string_view codePage, std::vector<Bookmark>* marks) {
    if (!marks || marks->empty())
        return converted(utf8, "UTF-8", codePage);
    DeviceText out = convertedAround(utf8, "UTF-8", codePage, *marks);
    for (Bookmark& m : *marks)
        m.name = converted(m.name, "UTF-8", codePage).text;
    return out;
}

DeviceText bookToDevice(Book& book, SourceEncoding rule, std::string_view encodingName, std::string_view codePage) {
    const std::optional<SourceReading> reading = sourceReading(book.text, rule, encodingName);
    if (!reading)
        return {std::move(book.text), 0};
    DeviceText out;
    carryBookMarks(book, [&](std::vector<Bookmark>& marks) {
        for (Bookmark& m : marks) // a byte-order mark goes, and with it the places before the text
            m.offset = m.offset > reading->start ? m.offset - reading->start : 0;
        out = convertedAround(std::string_view(book.text).substr(std::min(reading->start, book.text.size())),
                              reading->from, codePage, marks);
    });
    Bytes().swap(book.text);
    // Names and notes are text of the book's encoding too; one that is not (a UTF-8 book's names
    // written in another code page) is taken as the device code page's already.
    const auto name = [&](std::string& text) {
        if (!hasNonAscii(text))
            return;
        if (isUtf8CodePage(reading->from) && !isValidUtf8(text))
            return;
        text = converted(text, reading->from, codePage).text;
    };
    for (Bookmark& m : book.bookmarks)
        name(m.name);
    for (Annotation& a : book.annotations) {
        name(a.name);
        name(a.text);
    }
    return out;
}

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The value after "name=" in a tag's attribute text, quoted or not; "" when there is none.
std::string attributeValue(std::string_view tag, std::string_view name) {
    const std::string lower = asciiLower(tag);
    for (std::size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
        if (at > 0 && !isSpace(lower[at - 1]))
            continue;
        std::size_t p = at + name.size();
        while (p < lower.size() && isSpace(lower[p]))
            ++p;
        if (p >= lower.size() || lower[p] != '=')
            continue;
        ++p;
        while (p < lower.size() && isSpace(lower[p]))
            ++p;
        if (p < lower.size() && (lower[p] == '"' || lower[p] == '\'')) {
            const std::size_t end = lower.find(lower[p], p + 1);
            return std::string(tag.substr(p + 1, (end == std::string::npos ? lower.size() : end) - p - 1));
        }
        std::size_t end = p;
        while (end < lower.size() && !isSpace(lower[end]) && lower[end] != '>' && lower[end] != ';')
            ++end;
        return std::string(tag.substr(p, end - p));
    }
    return {};
}

// A label as browsers read it, then as the converter names it.
std::string knownEncoding(std::string label) {
    label = std::string(trimBlankBytes(label));
    const std::string lower = asciiLower(label);
    if (lower == "iso-8859-1" || lower == "latin1" || lower == "ascii" || lower == "us-ascii" || lower == "l1")
        return "windows-1252";
    if (lower.rfind("utf-16", 0) == 0)
        return "UTF-8"; // a page that says UTF-16 in its own bytes is not
    return !label.empty() && isKnownCodePage(label) ? label : std::string();
}

} // namespace

std::string declaredHtmlEncoding(std::string_view page) {
    const std::string_view head = page.substr(0, 1024);
    if (head.substr(0, 5) == "<?xml") {
        const std::string_view declaration = head.substr(0, head.find('>'));
        if (std::string found = knownEncoding(attributeValue(declaration, "encoding")); !found.empty())
            return found;
    }
    const std::string lower = asciiLower(head);
    for (std::size_t at = lower.find("<meta"); at != std::string::npos; at = lower.find("<meta", at + 5)) {
        const std::size_t end = lower.find('>', at);
        const std::string_view tag = head.substr(at + 5, (end == std::string::npos ? head.size() : end) - at - 5);
        if (std::string found = knownEncoding(attributeValue(tag, "charset")); !found.empty())
            return found;
        const std::string content = attributeValue(tag, "content");
        const std::size_t charset = asciiLower(content).find("charset=");
        if (charset != std::string::npos) {
            std::string label = content.substr(charset + 8);
            label = label.substr(0, label.find_first_of("; \"'"));
            if (std::string found = knownEncoding(label); !found.empty())
                return found;
        }
    }
    return {};
}

DeviceText htmlSourceToDevice(Bytes source, SourceEncoding rule, std::string_view encodingName,
                              std::string_view codePage) {
    const std::string_view bytes(source);
    const bool marked =
        bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
    if (rule == SourceEncoding::Auto && !marked)
        if (const std::string declared = declaredHtmlEncoding(bytes); !declared.empty())
            return converted(bytes, declared, codePage);
    return sourceToDevice(std::move(source), rule, encodingName, codePage);
}

Bytes SourceDecoding::source(Bytes bytes) {
    if (codePage.empty())
        codePage = deviceCodePage();
    DeviceText text = sourceToDevice(std::move(bytes), rule, encodingName, codePage);
    withoutForm += text.withoutForm;
    return std::move(text.text);
}

Bytes SourceDecoding::html(Bytes bytes) {
    if (codePage.empty())
        codePage = deviceCodePage();
    DeviceText text = htmlSourceToDevice(std::move(bytes), rule, encodingName, codePage);
    withoutForm += text.withoutForm;
    return std::move(text.text);
}

Bytes SourceDecoding::unicode(std::string_view utf8) {
    if (codePage.empty())
        codePage = deviceCodePage();
    DeviceText text = unicodeToDevice(utf8, codePage);
    withoutForm += text.withoutForm;
    return std::move(text.text);
}

} // namespace folidex
