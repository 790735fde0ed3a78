#include "books/RichText.h"

#include "books/BookReaders.h"
#include "core/ByteText.h"
#include "platform/CodePage.h"

namespace folidex {

std::string textInTarget(std::string_view utf8, const TextTarget& target, std::size_t* lacking) {
    const auto count = [&](ConvertedText c) {
        if (lacking)
            *lacking += c.withoutForm;
        return std::move(c.text);
    };
    if (!hasNonAscii(utf8) || (target.chinese == ChineseConversion::None && isUtf8CodePage(target.encoding)))
        return std::string(utf8);
    if (target.chinese == ChineseConversion::None) {
        const std::string& to = target.encoding.empty() ? target.deviceCodePage : target.encoding;
        return count(convertText(utf8, "UTF-8", to));
    }
    // Into the code page the conversion reads, across, then on to the file's encoding.
    const std::string from = target.chinese == ChineseConversion::Big5ToGb ? "CP950" : "CP936";
    std::string bytes = count(convertText(utf8, "UTF-8", from));
    convertChinese(bytes, target.chinese);
    const std::string after = codePageAfter(target.chinese, target.deviceCodePage);
    if (target.encoding.empty())
        return bytes;
    return count(convertText(bytes, after, target.encoding));
}

RichTextWriter::RichTextWriter(std::function<void(std::string_view)> write, TextTarget target)
    : m_write(std::move(write)), m_target(std::move(target)) {}

void RichTextWriter::describe(const BookDescription&) {}

void RichTextWriter::put(std::string_view utf8) {
    std::string bytes = textInTarget(utf8, m_target, &m_withoutForm);
    if (m_target.completeLineEnds) {
        std::string completed;
        completed.reserve(bytes.size() + bytes.size() / 16);
        for (const char c : bytes) {
            if (c == '\n' && !m_lastCr)
                completed.push_back('\r');
            completed.push_back(c);
            m_lastCr = c == '\r';
        }
        bytes = std::move(completed);
    }
    m_written += bytes.size();
    m_write(bytes);
}

void RichTextWriter::chapter(RichChapter c) {
    // The chapter's text in pieces, one where each of its places starts, so their offsets are known
    // in the bytes written.
    std::string text;
    const auto place = [&](const std::string& id) {
        if (id.empty() || m_places.count(id))
            return;
        put(text);
        text.clear();
        m_places.emplace(id, m_written);
    };
    // A chapter in the contents without an id of its own is placed under one no book id can be.
    const std::string id = c.id.empty() && !c.title.empty() ? "\n" + std::to_string(m_titles.size()) : c.id;
    place(id);
    if (!c.title.empty())
        m_titles.push_back({c.title, "#" + id, c.level});
    for (const Block& b : c.blocks) {
        forEachAnchor(std::span<const Block>(&b, 1), [&](std::string_view anchor) { place(std::string(anchor)); });
        appendPlainText(text, std::span<const Block>(&b, 1));
    }
    put(text);
}

void RichTextWriter::picture(RichPicture) {}

void RichTextWriter::finish(std::vector<RichNote> notes, std::vector<NavigationEntry> navigation) {
    std::string text;
    std::size_t number = 0;
    for (const RichNote& n : notes) {
        std::string body;
        appendPlainText(body, n.blocks);
        if (body.empty())
            continue;
        if (text.empty())
            text = "\n";
        text += "[" + std::to_string(++number) + "] " + body;
    }
    put(text);
    for (const NavigationEntry& e : navigation.empty() ? m_titles : navigation) {
        const auto it = e.target.size() > 1 ? m_places.find(e.target.substr(1)) : m_places.end();
        m_bookmarks.push_back({textInTarget(e.title, m_target), it == m_places.end() ? 0 : it->second});
    }
}

} // namespace folidex
