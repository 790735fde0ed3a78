#include "ebook/CharacterPass.h"

#include "core/DocLayout.h"
#include "core/Error.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace folidex {

namespace {

constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kCR = 0x0D;

inline unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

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
    const std::size_t n = m_in.size();
    m_out = &text;
    m_pos = 0;
    m_len = 0;
    // Over its own input, which ends the buffer, the buffer is already as large as the output can
    // get (the input starts further in when the output may grow); a separate one starts with the
    // input's size.
    const bool inPlace = n > 0 && m_in.data() >= text.data() && m_in.data() + n == text.data() + text.size();
    if (inPlace && text.data() == m_in.data() && !canFilterInPlace(m_options, m_entities)) {
        const Bytes copy(m_in); // the output could overtake the reading
        CharacterPass separate(copy, m_options, m_entities, m_title);
        separate.run(text);
        m_pos = separate.m_pos;
        return;
    }
    if (!inPlace) {
        // Room for what a large input may come to, no more than one book's text to start with.
        text.clear();
        text.resize(std::min(n, kDocMaxTextLength));
    }
    m_buf = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(m_in.data());
    const SpaceTrim trim = m_options.trim;
    if (trim == SpaceTrim::Leading || trim == SpaceTrim::Both)
        while (m_pos < n && in[m_pos] == ' ')
            ++m_pos;

    // Bytes that need more than copying; runs of all other bytes are copied in one step.
    std::array<bool, 256> special{};
    special[0x00] = true;
    special[0x09] = m_options.tabs != TabHandling::Keep;
    special[kLF] = true;
    special[kCR] = true;
    special[' '] = m_options.removeAllSpaces;
    special['&'] = m_options.convertHtmlEntities;
    special['<'] = m_options.isHtml;

    std::size_t next = m_every > 0 ? m_every : n + 1;
    while (m_pos < n) {
        if (m_pos >= next) {
            m_reached(m_pos);
            next = m_pos + m_every;
        }
        const std::size_t start = m_pos;
        while (m_pos < n && !special[in[m_pos]])
            ++m_pos;
        if (m_pos > start)
            put(m_in.data() + start, m_pos - start);
        if (m_pos >= n)
            break;
        const unsigned char b = in[m_pos++];
        switch (b) {
        case 0x00:
            break;
        case 0x09:
            if (m_options.tabs == TabHandling::LineBreaks) {
                const auto k = static_cast<std::size_t>(std::max(m_options.lineBreaksPerTab, 0));
                ensure(k);
                std::memset(m_buf + m_len, kLF, k);
                m_len += k;
            } else {
                const auto k = static_cast<std::size_t>(std::max(m_options.spacesPerTab, 0));
                ensure(k);
                std::memset(m_buf + m_len, ' ', k);
                m_len += k;
            }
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
            put(static_cast<char>(b));
            break;
        }
    }
    text.resize(m_len);
    m_buf = nullptr;
}

void CharacterPass::grow(std::size_t n) {
    // Only a separate buffer grows: over the input the output never overtakes the reading. A text
    // that outgrows one e-book is refused now, not after it has filled the memory: only spaces that
    // a trim at the next line break would still remove are not counted.
    if (m_len + n > kDocMaxTextLength) {
        std::size_t kept = m_len;
        if (m_options.trim == SpaceTrim::Trailing || m_options.trim == SpaceTrim::Both)
            while (kept > 0 && m_buf[kept - 1] == ' ')
                --kept;
        if (kept + n > kDocMaxTextLength)
            throw Error("the text is too long for one e-book (at most " + std::to_string(kDocMaxTextLength) +
                        " bytes)");
    }
    m_out->resize(std::max(m_len + n, std::min(m_out->size() * 2, kDocMaxTextLength)));
    m_buf = m_out->data();
}

void CharacterPass::lineBreak(unsigned char b) {
    // Trim, remove, translate, collapse: removal looks at the byte as read.
    if (m_options.trim != SpaceTrim::None)
        trimAtLineBreak(m_options.trim);
    const LineBreakRemoval remove = m_options.removeLineBreaks;
    if (b == kLF && (remove == LineBreakRemoval::LineFeeds || remove == LineBreakRemoval::Both))
        return;
    if (b == kCR && (remove == LineBreakRemoval::CarriageReturns || remove == LineBreakRemoval::Both))
        return;
    if (b == kLF && m_options.translateLineBreaks == LineBreakTranslation::LineFeedToCarriageReturn)
        b = kCR;
    else if (b == kCR && m_options.translateLineBreaks == LineBreakTranslation::CarriageReturnToLineFeed)
        b = kLF;
    if (m_options.ignoreSingleLineBreaks && m_len > 0) {
        const auto last = static_cast<unsigned char>(m_buf[m_len - 1]);
        if (last == kCR || last == kLF)
            return;
    }
    put(static_cast<char>(b));
}

void CharacterPass::trimAtLineBreak(SpaceTrim mode) {
    if (mode == SpaceTrim::Trailing || mode == SpaceTrim::Both) {
        while (m_len > 0 && m_buf[m_len - 1] == ' ')
            --m_len;
    }
    if (mode == SpaceTrim::Leading || mode == SpaceTrim::Both)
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
    if (m_options.titleFromText && m_title.empty() && m >= 16 && startsWithNoCase(m_in, q, "title>")) {
        for (std::size_t i = q + 6; i < m_in.size() && m_title.size() < kTitleTakeMax; ++i) {
            const auto c = static_cast<unsigned char>(m_in[i]);
            if (c == '<')
                break;
            if (c > 0x21)
                m_title.push_back(static_cast<char>(c));
        }
    }

    if (!m_options.removeHtmlTags) {
        put('<');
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
            put('&');
            return;
        }
        if (m_in[p] == ';')
            break;
        ++p;
    }
    if (const std::string* replacement = m_entities.find(m_in.substr(start, p - start))) {
        put(replacement->data(), replacement->size());
        m_pos = p + 1;
        return;
    }
    // Not an entity: the "&" stays, and the bytes after it are read again as ordinary input.
    put('&');
}

Bytes filterText(std::string_view input, const ConversionOptions& options, const EntityTable& entities,
                 std::string& title, const std::function<void(std::size_t position)>& reached) {
    Bytes text;
    CharacterPass pass(input, options, entities, title);
    if (reached)
        pass.onProgress(reached, std::size_t{16} << 20);
    pass.run(text);
    return text;
}

bool canFilterInPlace(const ConversionOptions& options, const EntityTable& entities) {
    if (options.tabs != TabHandling::Keep)
        return false;
    if (options.convertHtmlEntities)
        for (const Entity& e : entities.entries())
            if (e.replacement.size() > e.name.size() + 2) // "&", the name and ";" are consumed
                return false;
    return true;
}

std::size_t filterGrowthBound(std::string_view input, const ConversionOptions& options, const EntityTable& entities) {
    std::size_t growth = 0;
    if (options.tabs != TabHandling::Keep) {
        const int perTab = options.tabs == TabHandling::LineBreaks ? options.lineBreaksPerTab : options.spacesPerTab;
        if (perTab > 1)
            growth += static_cast<std::size_t>(std::count(input.begin(), input.end(), '\t')) *
                      static_cast<std::size_t>(perTab - 1);
    }
    if (options.convertHtmlEntities) {
        std::size_t perEntity = 0;
        for (const Entity& e : entities.entries())
            if (e.replacement.size() > e.name.size() + 2)
                perEntity = std::max(perEntity, e.replacement.size() - e.name.size() - 2);
        if (perEntity > 0)
            growth += static_cast<std::size_t>(std::count(input.begin(), input.end(), '&')) * perEntity;
    }
    return growth;
}

void filterTextInPlace(Bytes& text, const ConversionOptions& options, const EntityTable& entities, std::string& title) {
    std::size_t room = 0;
    if (!canFilterInPlace(options, entities)) {
        // The input moves to the end of a buffer with room for all the output can grow by, so the
        // writing never overtakes the reading and no second buffer of the text's size is needed.
        // Room past the longest text of a book is not taken: such a text is made apart and refused
        // as it grows.
        room = filterGrowthBound(text, options, entities);
        const std::size_t n = text.size();
        if (n > kDocMaxTextLength || room > kDocMaxTextLength - n) {
            text = filterText(text, options, entities, title);
            return;
        }
        text.resize(n + room);
        std::memmove(text.data() + room, text.data(), n);
    }
    CharacterPass pass(std::string_view(text).substr(room), options, entities, title);
    pass.run(text);
}

} // namespace folidex
