#include "ebook/CharacterPass.h"

#include "books/HtmlTag.h"
#include "core/ByteText.h"
#include "core/DocLayout.h"
#include "core/Error.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>

namespace folidex {

namespace {

constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kCR = 0x0D;

inline unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The elements whose start and end end a line of text.
bool isBlockElement(std::string_view name) {
    static constexpr std::string_view kBlocks[] = {
        "address", "article",  "aside",      "blockquote", "center",  "dd",     "details", "div",  "dl",
        "dt",      "fieldset", "figcaption", "figure",     "footer",  "form",   "h1",      "h2",   "h3",
        "h4",      "h5",       "h6",         "header",     "hr",      "legend", "li",      "main", "nav",
        "ol",      "p",        "pre",        "section",    "summary", "table",  "tr",      "ul",   "caption",
    };
    return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

// True when the bytes at p start with word (a lower-case ASCII word), ignoring letter case.
bool startsWithNoCase(std::string_view in, std::size_t p, std::string_view word) {
    if (p > in.size() || in.size() - p < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(static_cast<unsigned char>(in[p + i])) != static_cast<unsigned char>(word[i]))
            return false;
    return true;
}

} // namespace

CharacterPass::CharacterPass(std::string_view input, const ConversionOptions& options, const EntityTable& entities,
                             std::string& title, PassStructure* structure)
    : m_in(input), m_options(options), m_entities(entities), m_title(title), m_structure(structure) {}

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
        CharacterPass separate(copy, m_options, m_entities, m_title, m_structure);
        separate.run(text);
        m_pos = separate.m_pos;
        return;
    }
    m_inPlace = inPlace;
    m_inBase = inPlace ? static_cast<std::size_t>(m_in.data() - text.data()) : 0;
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

    // The bookmarks placed in the input are carried to the text as the reading passes them.
    OffsetCursor marks(m_structure ? m_structure->bookmarks : nullptr);
    std::size_t nextMark = marks.next();
    std::size_t nextReached = m_every > 0 ? m_every : n + 1;
    for (;;) {
        if (m_pos >= nextMark) {
            marks.reach(m_pos, m_len);
            nextMark = marks.next();
        }
        if (m_pos >= n)
            break;
        if (m_pos >= nextReached) {
            m_reached(m_pos);
            nextReached = m_pos + m_every;
        }
        in = reinterpret_cast<const unsigned char*>(m_in.data()); // the input may have moved (detach)
        const std::size_t stop = std::min(n, nextMark);
        const std::size_t start = m_pos;
        while (m_pos < stop && !special[in[m_pos]])
            ++m_pos;
        if (m_pos > start)
            put(m_in.data() + start, m_pos - start);
        if (m_pos >= stop)
            continue;
        const unsigned char b = in[m_pos++];
        switch (b) {
        case 0x00:
            break;
        case 0x09:
            if (m_pendingBreaks)
                writePendingBreaks();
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
            if (m_options.isHtml)
                htmlReference();
            else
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
    marks.finish(m_len);
    m_pendingBreaks = 0; // the text ends with its last line
    if (m_headingStart)
        endHeading();
    text.resize(m_len);
    m_buf = nullptr;
    m_detached.reset();
    if (m_structure) {
        if (m_structure->bookmarks) {
            std::vector<Bookmark>& all = *m_structure->bookmarks;
            all.insert(all.end(), m_headings.begin(), m_headings.end());
            // A place that trimmed spaces or an indentation line took back lies at the text's end.
            for (Bookmark& mark : all)
                mark.offset = std::min(mark.offset, m_len);
            std::stable_sort(all.begin(), all.end(),
                             [](const Bookmark& a, const Bookmark& b) { return a.offset < b.offset; });
        }
        if (m_characters)
            m_structure->withoutForm += m_characters->withoutForm();
    }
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

void CharacterPass::detach() {
    // The unread input moves to a buffer of its own (only the pages of the rest are touched), and
    // the output may then grow as in a separate buffer.
    const std::size_t n = m_in.size();
    m_detached.reset(new char[n]);
    std::memcpy(m_detached.get() + m_pos, m_in.data() + m_pos, n - m_pos);
    m_in = std::string_view(m_detached.get(), n);
    m_inPlace = false;
}

void CharacterPass::lineBreak(unsigned char b) {
    if (m_pendingBreaks)
        writePendingBreaks();
    // The markup's own line breaks before any text (after a doctype, around the head) are no line.
    if (m_len == 0 && m_options.isHtml && m_options.removeHtmlTags)
        return;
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

void CharacterPass::endHead() {
    // The line breaks and indentation between the head's elements are no text; text a page puts
    // there stays, as a browser shows it.
    const std::size_t start = *m_headStart;
    m_headStart.reset();
    if (start > m_len || !std::all_of(m_buf + start, m_buf + m_len,
                                      [](char c) { return c == ' ' || c == '\t' || c == kCR || c == kLF; }))
        return;
    // What was placed among them now stands where the head began.
    if (m_headingStart)
        m_headingStart = std::min(*m_headingStart, start);
    if (m_structure && m_structure->bookmarks)
        for (Bookmark& mark : *m_structure->bookmarks)
            if (mark.offset > start && mark.offset <= m_len)
                mark.offset = start;
    m_len = start;
}

void CharacterPass::markupLineBreak(bool always) {
    if (!always && m_pendingBreaks > 0)
        return; // the line ends there already
    if (m_pendingBreaks == 0)
        m_pendingAlways = always;
    // A run of "<br>" gives as many breaks; a limit keeps a hostile run from growing the count.
    if (m_pendingBreaks < 1 << 20)
        ++m_pendingBreaks;
}

void CharacterPass::writePendingBreaks() {
    const int breaks = m_pendingBreaks;
    m_pendingBreaks = 0;
    for (int i = 0; i < breaks; ++i)
        writeMarkupBreak(i > 0 || m_pendingAlways);
}

void CharacterPass::writeMarkupBreak(bool always) {
    // A line break of the markup goes through the same steps as one of the source, but its trim
    // looks only at the text written: the input has moved on.
    const auto lastByte = [this] { return m_len > 0 ? static_cast<unsigned char>(m_buf[m_len - 1]) : 0; };
    if (!always) {
        // A line of nothing but the markup's indentation is no line.
        std::size_t start = m_len;
        while (start > 0 && (m_buf[start - 1] == ' ' || m_buf[start - 1] == '\t'))
            --start;
        if (start < m_len && (start == 0 || m_buf[start - 1] == '\n' || m_buf[start - 1] == '\r'))
            m_len = start;
        if (m_len == 0 || lastByte() == kCR || lastByte() == kLF)
            return; // the line has ended already
    }
    if (m_options.trim == SpaceTrim::Trailing || m_options.trim == SpaceTrim::Both)
        while (m_len > 0 && m_buf[m_len - 1] == ' ')
            --m_len;
    unsigned char b = kLF;
    switch (m_options.removeLineBreaks) {
    case LineBreakRemoval::Both:
        // No line breaks at all: the words on either side still stay apart.
        if (m_len > 0 && lastByte() != ' ') {
            ensure(1);
            m_buf[m_len++] = ' ';
        }
        return;
    case LineBreakRemoval::LineFeeds:
        b = kCR;
        break;
    case LineBreakRemoval::None:
    case LineBreakRemoval::CarriageReturns:
        break;
    }
    if (b == kLF && m_options.translateLineBreaks == LineBreakTranslation::LineFeedToCarriageReturn)
        b = kCR;
    else if (b == kCR && m_options.translateLineBreaks == LineBreakTranslation::CarriageReturnToLineFeed)
        b = kLF;
    if (m_options.ignoreSingleLineBreaks && (lastByte() == kCR || lastByte() == kLF))
        return;
    ensure(1);
    m_buf[m_len++] = static_cast<char>(b);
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

void CharacterPass::takeTitle(std::size_t q) {
    // The title element's text, its references decoded, then every byte above 0x21: a title written
    // "My Book" becomes "MyBook".
    const std::size_t begin = q + 6;
    const void* lt = std::memchr(m_in.data() + begin, '<', m_in.size() - begin);
    const std::size_t end = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - m_in.data()) : m_in.size();
    const std::string_view raw = m_in.substr(begin, end - begin);
    std::string decoded;
    for (std::size_t i = 0; i < raw.size() && decoded.size() < 4 * kTitleTakeMax; ++i) {
        if (raw[i] == '&' && m_options.convertHtmlEntities) {
            if (const std::optional<CharacterReference> ref = matchCharacterReference(raw.substr(i + 1))) {
                appendReference(decoded, *ref);
                i += ref->length;
                continue;
            }
        }
        decoded += raw[i];
    }
    for (const char ch : decoded) {
        if (m_title.size() == kTitleTakeMax)
            break;
        if (static_cast<unsigned char>(ch) > 0x21)
            m_title.push_back(ch);
    }
}

void CharacterPass::tag() {
    const std::size_t q = m_pos; // the byte after "<"
    const std::size_t m = m_in.size() - q;

    if (m_options.titleFromText && m_title.empty() && m >= 16 && startsWithNoCase(m_in, q, "title>"))
        takeTitle(q);

    if (!m_options.removeHtmlTags) {
        put('<');
        return;
    }
    const HtmlTag markup = readHtmlTag(m_in, q);
    m_pos = markup.end;
    if (markup.kind == HtmlTag::Kind::Text)
        put('<');
    else if (markup.kind != HtmlTag::Kind::Skipped) {
        // The names the pass knows are short: lowered on the stack, a longer one is none of them.
        char name[12] = {};
        const std::size_t length = std::min(markup.name.size(), sizeof name);
        for (std::size_t i = 0; i < length; ++i)
            name[i] = static_cast<char>(lower(static_cast<unsigned char>(markup.name[i])));
        element(markup.name.size() <= sizeof name ? std::string_view(name, length) : std::string_view(),
                markup.kind == HtmlTag::Kind::End, markup.selfClosing);
    }
}

void CharacterPass::element(std::string_view name, bool end, bool selfClosing) {
    // The text of scripts, style sheets and the title is not the book's.
    if (!end && !selfClosing && (name == "script" || name == "style" || name == "title")) {
        m_pos = rawTextEnd(m_in, m_pos, name);
        return;
    }
    if (name == "br") {
        markupLineBreak(true);
        return;
    }
    if (name == "head" && !selfClosing) {
        if (!end) {
            if (m_pendingBreaks)
                writePendingBreaks(); // the line before it ends before it
            m_headStart = m_len;
        } else if (m_headStart) {
            endHead();
        }
        return;
    }
    if (name == "body" && !end && m_headStart)
        endHead(); // a head whose end tag was left out
    if (name == "td" || name == "th") {
        // A cell after another on the same line starts with a space.
        if (!end && m_pendingBreaks == 0 && m_len > 0 && !isHtmlSpace(m_buf[m_len - 1]))
            put(' ');
        return;
    }
    if (!isBlockElement(name))
        return;
    const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
    if (m_headingStart && heading)
        endHeading(); // a heading ends at its end tag, or where the next one starts
    markupLineBreak(false);
    if (heading && !end && name[1] <= '3' && m_structure && m_structure->headings)
        m_headingStart = m_len;
}

void CharacterPass::endHeading() {
    // The heading's text, its white space made single spaces, names its bookmark. Spaces or an
    // indentation line the heading began with may have been taken back since: it begins at the end.
    const std::size_t start = std::min(*m_headingStart, m_len);
    m_headingStart.reset();
    std::string name = collapsedBlanks(std::string_view(m_buf + start, m_len - start), 64);
    if (!name.empty())
        m_headings.push_back({std::move(name), start});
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
        m_pos = p + 1;
        put(replacement->data(), replacement->size());
        return;
    }
    // Not an entity: the "&" stays, and the bytes after it are read again as ordinary input.
    put('&');
}

void CharacterPass::appendReference(std::string& out, const CharacterReference& ref) {
    // The table's own names keep their replacements; every other character goes into the code page.
    if (!ref.name.empty())
        if (const std::string* replacement = m_entities.find(ref.name)) {
            out += *replacement;
            return;
        }
    if (!m_characters)
        m_characters.emplace(m_structure && !m_structure->codePage.empty() ? m_structure->codePage
                                                                           : std::string("CP1252"));
    m_characters->append(out, ref.first);
    if (ref.second)
        m_characters->append(out, ref.second);
}

void CharacterPass::htmlReference() {
    const std::optional<CharacterReference> ref = matchCharacterReference(m_in.substr(m_pos));
    if (!ref) {
        put('&'); // an "&" that starts no reference is text
        return;
    }
    m_pos += ref->length; // taken before the bytes are written, which may then use its room
    m_scratch.clear();
    appendReference(m_scratch, *ref);
    put(m_scratch.data(), m_scratch.size());
}

Bytes filterText(std::string_view input, const ConversionOptions& options, const EntityTable& entities,
                 std::string& title, PassStructure* structure,
                 const std::function<void(std::size_t position)>& reached) {
    Bytes text;
    CharacterPass pass(input, options, entities, title, structure);
    if (reached)
        pass.onProgress(reached, std::size_t{16} << 20);
    pass.run(text);
    return text;
}

bool canFilterInPlace(const ConversionOptions& options, const EntityTable& entities) {
    if (options.tabs != TabHandling::Keep)
        return false;
    if (options.convertHtmlEntities && !options.isHtml)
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

void filterTextInPlace(Bytes& text, const ConversionOptions& options, const EntityTable& entities, std::string& title,
                       PassStructure* structure) {
    std::size_t room = 0;
    if (!canFilterInPlace(options, entities)) {
        // The input moves to the end of a buffer with room for all the output can grow by, so the
        // writing never overtakes the reading and no second buffer of the text's size is needed.
        // Room past the longest text of a book is not taken: such a text is made apart and refused
        // as it grows.
        room = filterGrowthBound(text, options, entities);
        const std::size_t n = text.size();
        if (n > kDocMaxTextLength || room > kDocMaxTextLength - n) {
            text = filterText(text, options, entities, title, structure);
            return;
        }
        text.resize(n + room);
        std::memmove(text.data() + room, text.data(), n);
    }
    CharacterPass pass(std::string_view(text).substr(room), options, entities, title, structure);
    pass.run(text);
}

} // namespace folidex
