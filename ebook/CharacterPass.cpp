#include "ebook/CharacterPass.h"

#include <array>
#include <cstring>

namespace folidex {

namespace {

constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kCR = 0x0D;

inline unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// True when the bytes at p start with word (a lower-case ASCII word), ignoring letter case.
bool startsWithNoCase(std::string_view in, std::size_t p, std::string_view word) {
    if (in.size() - p < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(static_cast<unsigned char>(in[p + i])) != static_cast<unsigned char>(word[i]))
            return false;
    return true;
}

} // namespace

CharacterPass::CharacterPass(std::string_view input, const ConversionOptions& options, const EntityTable& entities,
                             std::string& title)
    : m_in(input), m_options(options), m_entities(entities), m_title(title) {}

void CharacterPass::run(Bytes& text) {
    m_out = &text;
    m_pos = 0;
    const std::size_t n = m_in.size();
    const auto* in = reinterpret_cast<const unsigned char*>(m_in.data());
    const int trim = m_options.trim;
    if (trim == TrimLeft || trim == TrimBoth)
        while (m_pos < n && in[m_pos] == ' ')
            ++m_pos;

    // Bytes that need more than copying; runs of all other bytes are copied in one step.
    std::array<bool, 256> special{};
    special[0x00] = true;
    special[0x09] = m_options.tabMode != TabKeep;
    special[kLF] = true;
    special[kCR] = true;
    special[' '] = m_options.removeAllSpaces;
    special['&'] = m_options.convertHtmlEntities;
    special['<'] = m_options.isHtml;

    text.reserve(text.size() + n);
    while (m_pos < n) {
        const std::size_t start = m_pos;
        while (m_pos < n && !special[in[m_pos]])
            ++m_pos;
        if (m_pos > start)
            text.append(m_in.data() + start, m_pos - start);
        if (m_pos >= n)
            break;
        const unsigned char b = in[m_pos++];
        switch (b) {
        case 0x00:
            break;
        case 0x09:
            if (m_options.tabMode == TabToLineBreaks)
                text.append(static_cast<std::size_t>(m_options.lineBreaksPerTab), static_cast<char>(kLF));
            else
                text.append(static_cast<std::size_t>(m_options.spacesPerTab), ' ');
            break;
        case kLF:
        case kCR:
            lineBreak(b);
            break;
        case ' ':
            break; // only special when all spaces are removed
        case '&':
            entity();
            break;
        case '<':
            tag();
            break;
        default:
            text.push_back(static_cast<char>(b));
            break;
        }
    }
}

void CharacterPass::lineBreak(unsigned char b) {
    // Trim, remove, translate, collapse: removal looks at the byte as read.
    if (m_options.trim != TrimNone)
        TrimAtLineBreak(m_options.trim);
    const int remove = m_options.removeLineBreaks;
    if (b == kLF && (remove == RemoveLF || remove == RemoveBoth))
        return;
    if (b == kCR && (remove == RemoveCR || remove == RemoveBoth))
        return;
    if (b == kLF && m_options.lineBreakTranslation == TranslateLFToCR)
        b = kCR;
    else if (b == kCR && m_options.lineBreakTranslation == TranslateCRToLF)
        b = kLF;
    if (m_options.ignoreSingleLineBreaks && !m_out->empty()) {
        const auto last = static_cast<unsigned char>(m_out->back());
        if (last == kCR || last == kLF)
            return;
    }
    m_out->push_back(static_cast<char>(b));
}

void CharacterPass::TrimAtLineBreak(int mode) {
    if (mode == TrimRight || mode == TrimBoth) {
        std::size_t end = m_out->size();
        while (end > 0 && (*m_out)[end - 1] == ' ')
            --end;
        m_out->resize(end);
    }
    if (mode == TrimLeft || mode == TrimBoth)
        while (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
}

std::size_t CharacterPass::skipPast(std::size_t from, std::string_view marker) const {
    // The marker is found wherever it starts; without one the rest of the input goes.
    const std::size_t n = m_in.size();
    std::size_t p = from;
    while (p < n) {
        const void* hit = std::memchr(m_in.data() + p, marker[0], n - p);
        if (!hit)
            return n;
        p = static_cast<std::size_t>(static_cast<const char*>(hit) - m_in.data());
        if (startsWithNoCase(m_in, p, marker))
            return p + marker.size();
        ++p;
    }
    return n;
}

void CharacterPass::tag() {
    const std::size_t q = m_pos; // the byte after "<"
    const std::size_t m = m_in.size() - q;

    // The document title is read from the text but left in it: the tag is handled again below.
    if (m_options.automaticTitle && m_title.empty() && m >= 16 && startsWithNoCase(m_in, q, "title>")) {
        for (std::size_t i = q + 6; i < m_in.size() && m_title.size() < kTitleTakeMax; ++i) {
            const auto c = static_cast<unsigned char>(m_in[i]);
            if (c == '<')
                break;
            if (c > 0x21)
                m_title.push_back(static_cast<char>(c));
        }
    }

    if (!m_options.removeHtmlTags) {
        m_out->push_back('<');
        return;
    }
    auto nameEnds = [&](std::size_t at) { return at < m_in.size() && (m_in[at] == ' ' || m_in[at] == '>'); };
    if (startsWithNoCase(m_in, q, "script") && nameEnds(q + 6)) {
        m_pos = skipPast(q + 6, "/script>");
    } else if (startsWithNoCase(m_in, q, "style") && nameEnds(q + 5)) {
        m_pos = skipPast(q + 5, "/style>");
    } else {
        const void* end = std::memchr(m_in.data() + q, '>', m);
        m_pos = end ? static_cast<std::size_t>(static_cast<const char*>(end) - m_in.data()) + 1 : m_in.size();
    }
}

void CharacterPass::entity() {
    // A name of at most 6 bytes closed by ";" directly after it.
    const std::size_t start = m_pos;
    std::size_t p = start;
    for (;;) {
        if (p >= m_in.size() || p - start > 6) {
            m_out->push_back('&');
            return;
        }
        if (m_in[p] == ';')
            break;
        ++p;
    }
    if (const std::string* replacement = m_entities.find(m_in.substr(start, p - start))) {
        m_out->append(*replacement);
        m_pos = p + 1;
        return;
    }
    // Not an entity: the "&" stays, and the bytes after it are read again as ordinary input.
    m_out->push_back('&');
}

Bytes FilterText(std::string_view input, const ConversionOptions& options, const EntityTable& entities,
                 std::string& title) {
    Bytes text;
    CharacterPass pass(input, options, entities, title);
    pass.run(text);
    return text;
}

} // namespace folidex
