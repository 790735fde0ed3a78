#include "transfer/HtmlWriter.h"

#include "platform/ScratchFile.h"
#include "transfer/RichMarkup.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace folidex {

namespace {

constexpr std::string_view kStyle = "body { max-width: 40em; margin: 0 auto; padding: 0 1em; line-height: 1.5; }\n"
                                    "section p { margin: 0; text-indent: 1.5em; }\n"
                                    ".centre { text-align: center; text-indent: 0; }\n"
                                    ".end { text-align: right; text-indent: 0; }\n"
                                    ".justify { text-align: justify; }\n"
                                    ".sc { font-variant: small-caps; }\n"
                                    ".large { font-size: 1.2em; }\n"
                                    ".picture { margin: 0.5em 0; text-align: center; text-indent: 0; }\n"
                                    "img { max-width: 100%; }\n"
                                    "table { border-collapse: collapse; margin: 0.5em 0; }\n"
                                    "td, th { border: 1px solid #888; padding: 0.1em 0.4em; }\n"
                                    "pre { white-space: pre-wrap; }\n"
                                    "aside { font-size: 0.9em; margin-top: 1em; }\n";

void appendBase64(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 : 0u);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
}

bool showable(std::string_view mediaType) {
    return mediaType == "image/png" || mediaType == "image/jpeg" || mediaType == "image/gif" ||
           mediaType == "image/svg+xml" || mediaType == "image/webp";
}

class HtmlWriter final : public RichBookSink, public MarkupNames {
public:
    explicit HtmlWriter(std::function<void(std::string_view)> write) : m_write(std::move(write)) {
        m_ids.insert("contents");
        m_ids.insert("notes");
    }

    void describe(const BookDescription& d) override {
        if (m_described)
            return;
        m_described = true;
        m_description = d;
        m_description.language = languageTag(d.language);
        if (m_description.title.empty())
            m_description.title = "Untitled";
    }

    void chapter(RichChapter c) override {
        describe({});
        // A chapter in the contents needs an id to be linked to; one that goes on another needs none.
        std::string id = c.id.empty() ? std::string() : idFor(c.id);
        if (id.empty() && !c.title.empty())
            id = uniqueId("section-" + std::to_string(m_chapterIds.size() + 1));
        if (!id.empty()) {
            m_shown.insert(id);
            m_chapterIds.push_back(id);
        }
        if (!c.title.empty())
            m_contents.push_back({c.title, "#" + id, c.level});
        m_part = id.empty() ? std::string("<section>\n") : "<section id=\"" + id + "\">\n";
        numberNoteReferences(c.blocks, m_noteMarks);
        appendBlocks(m_part, c.blocks, *this, MarkupFlavour::Page);
        m_part += "</section>\n";
        const std::uint64_t at = m_body.append(m_part);
        for (auto& [offset, picture] : m_partHoles)
            m_holes.emplace_back(at + offset, std::move(picture));
        m_partHoles.clear();
    }

    void picture(RichPicture p) override {
        describe({});
        if (p.id.empty() || p.data.empty() || !showable(p.mediaType) || m_pictures.count(p.id))
            return;
        std::string uri = "data:" + p.mediaType + ";base64,";
        appendBase64(uri, p.data);
        const std::uint64_t at = m_pictureData.append(uri);
        m_pictures.emplace(p.id, Stored{at, uri.size()});
        m_alts.emplace(p.id, p.alt);
    }

    void finish(std::vector<RichNote> notes, std::vector<NavigationEntry> navigation) override {
        describe({});
        std::string head = "<!DOCTYPE html>\n<html lang=\"" + m_description.language +
                           "\">\n<head>\n<meta charset=\"utf-8\">\n" + std::string(kHtmlMaker) + "\n<title>";
        appendXmlText(head, m_description.title);
        head += "</title>\n<style>\n" + std::string(kStyle) + "</style>\n</head>\n<body>\n<h1>";
        appendXmlText(head, m_description.title);
        head += "</h1>\n<nav id=\"contents\">\n<h2>Contents</h2>\n";
        std::vector<ContentsItem> items;
        for (const NavigationEntry& e : navigation)
            items.push_back({e.title, href(e.target), e.level});
        if (navigation.empty())
            items = m_contents;
        if (items.empty())
            items.push_back({m_description.title, "#" + (m_chapterIds.empty() ? "contents" : m_chapterIds.front()), 1});
        for (ContentsItem& i : items)
            if (i.href.empty())
                i.href = "#" + (m_chapterIds.empty() ? std::string("contents") : m_chapterIds.front());
        appendContentsList(head, items);
        head += "</nav>\n";
        m_write(head);

        // The chapters, each picture's data where its place was kept.
        std::uint64_t at = 0;
        const auto copyBody = [&](std::uint64_t to) {
            m_body.read(at, to - at, m_write);
            at = to;
        };
        for (const auto& [offset, picture] : m_holes) {
            copyBody(offset);
            if (const auto it = m_pictures.find(picture); it != m_pictures.end())
                m_pictureData.read(it->second.offset, it->second.length, m_write);
            else
                m_write("data:,");
        }
        copyBody(m_body.size());

        m_finishing = true;
        for (RichNote& n : notes)
            numberNoteReferences(n.blocks, m_noteMarks);
        std::string end;
        if (!notes.empty()) {
            end += "<aside id=\"notes\">\n<h2>Notes</h2>\n";
            for (const RichNote& n : notes) {
                const std::string id = idFor(n.id);
                if (!m_shown.insert(id).second)
                    continue;
                end += "<div id=\"" + id + "\">\n";
                if (const auto back = m_references.find(n.id); back != m_references.end())
                    end += "<p><a href=\"#" + back->second + "\">&#8617;</a></p>\n";
                appendBlocks(end, n.blocks, *this, MarkupFlavour::Page);
                end += "</div>\n";
            }
            end += "</aside>\n";
        }
        end += "</body>\n</html>\n";
        m_write(end);
    }

    std::string href(std::string_view link) override {
        if (link.starts_with('#'))
            return link.size() > 1 ? "#" + idFor(link.substr(1)) : std::string();
        return externalHref(link);
    }
    std::string anchorId(std::string_view id) override {
        const std::string x = idFor(id);
        return m_shown.insert(x).second ? x : std::string();
    }
    PictureMarkup picture(std::string_view id) override {
        // A picture that has not come yet may come later: its place is kept either way.
        const auto it = m_alts.find(std::string(id));
        return {true, it == m_alts.end() ? std::string() : it->second, 0, 0};
    }
    void appendPictureSource(std::string& out, std::string_view id) override {
        if (!m_finishing) {
            m_partHoles.emplace_back(out.size(), std::string(id));
            return;
        }
        // The notes come last, when every picture is known.
        if (const auto it = m_pictures.find(std::string(id)); it != m_pictures.end())
            m_pictureData.read(it->second.offset, it->second.length, [&](std::string_view b) { out += b; });
        else
            out += "data:,";
    }
    NoteMarkup note(std::string_view id) override {
        NoteMarkup n;
        if (id.empty())
            return n;
        n.href = "#" + idFor(id);
        if (!m_references.count(std::string(id))) {
            n.id = uniqueId("ref-" + markupId(id));
            m_references.emplace(std::string(id), n.id);
        }
        return n;
    }

private:
    struct Stored {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };

    std::string uniqueId(std::string_view base) {
        std::string x(base);
        for (int n = 2; !m_ids.insert(x).second; ++n)
            x = std::string(base) + "-" + std::to_string(n);
        return x;
    }
    // The same id for the same book id, from its first mention on (a link may come before its anchor).
    std::string idFor(std::string_view id) {
        const auto it = m_idOf.find(std::string(id));
        if (it != m_idOf.end())
            return it->second;
        const std::string x = uniqueId(markupId(id));
        m_idOf.emplace(std::string(id), x);
        return x;
    }

    std::function<void(std::string_view)> m_write;
    bool m_described = false;
    BookDescription m_description;
    ScratchFile m_body;
    ScratchFile m_pictureData;
    std::unordered_map<std::string, Stored> m_pictures;
    std::unordered_map<std::string, std::string> m_alts;
    std::vector<std::pair<std::uint64_t, std::string>> m_holes;   // in the body: where a picture's data goes
    std::vector<std::pair<std::size_t, std::string>> m_partHoles; // the same in the part being laid out
    std::string m_part;
    std::vector<ContentsItem> m_contents;
    std::vector<std::string> m_chapterIds;
    std::set<std::string> m_ids;   // every id attribute given out
    std::set<std::string> m_shown; // those written
    std::unordered_map<std::string, std::string> m_idOf;
    std::map<std::string, std::string> m_references; // note: its first reference's id
    std::size_t m_noteMarks = 0;
    bool m_finishing = false;
};

} // namespace

std::unique_ptr<RichBookSink> htmlWriter(std::function<void(std::string_view)> write) {
    return std::make_unique<HtmlWriter>(std::move(write));
}

Bytes writeHtml(const RichBook& book) {
    Bytes out;
    book.sendTo(*htmlWriter([&](std::string_view bytes) { out += bytes; }));
    return out;
}

bool startsOurHtml(std::string_view head) {
    return head.substr(0, 512).find(kHtmlMaker) != std::string_view::npos;
}

} // namespace folidex
