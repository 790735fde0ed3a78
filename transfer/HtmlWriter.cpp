#include "transfer/HtmlWriter.h"

#include <string>

namespace folidex {

namespace {

void appendEscaped(std::string& out, std::string_view text) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            continue;
        }
        out.append(text.substr(from, i - from));
        out += entity;
        from = i + 1;
    }
    out.append(text.substr(from));
}

std::string escaped(std::string_view text) {
    std::string out;
    appendEscaped(out, text);
    return out;
}

// The line [begin, end) as a paragraph (or heading), a note reference at each annotation placed in it.
void appendParagraph(std::string& out, const char* element, const ExportBook& book, std::size_t begin, std::size_t end,
                     std::size_t& note) {
    out += '<';
    out += element;
    out += '>';
    std::size_t at = begin;
    while (note < book.annotations.size() && book.annotations[note].offset <= end) {
        const std::size_t place = std::max(book.annotations[note].offset, at);
        appendEscaped(out, std::string_view(book.text).substr(at, place - at));
        at = place;
        const std::string n = std::to_string(note + 1);
        out += "<sup><a id=\"noteref-" + n + "\" href=\"#note-" + n + "\">[" + n + "]</a></sup>";
        ++note;
    }
    appendEscaped(out, std::string_view(book.text).substr(at, end - at));
    out += "</";
    out += element;
    out += ">\n";
}

} // namespace

Bytes writeHtml(const ExportBook& book) {
    std::string out;
    out.reserve(book.text.size() + book.text.size() / 8 + 4096);
    out += "<!DOCTYPE html>\n<html lang=\"" + escaped(book.language) + "\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += kHtmlMaker;
    out += "\n<title>" + escaped(book.title) + "</title>\n";
    out += "<style>\n"
           "body { max-width: 40em; margin: 0 auto; padding: 0 1em; line-height: 1.5; }\n"
           "section p { margin: 0; text-indent: 1.5em; }\n"
           "aside { font-size: 0.9em; margin-top: 1em; }\n"
           "</style>\n</head>\n<body>\n";
    out += "<h1>" + escaped(book.title) + "</h1>\n";
    out += "<nav id=\"contents\">\n<h2>Contents</h2>\n<ol>\n";
    for (std::size_t c = 0; c < book.chapters.size(); ++c)
        out +=
            "<li><a href=\"#chapter-" + std::to_string(c + 1) + "\">" + escaped(book.chapters[c].title) + "</a></li>\n";
    out += "</ol>\n</nav>\n";
    std::size_t note = 0;
    for (std::size_t c = 0; c < book.chapters.size(); ++c) {
        const ExportChapter& chapter = book.chapters[c];
        out += "<section id=\"chapter-" + std::to_string(c + 1) + "\">\n";
        const std::size_t firstNote = note;
        for (std::size_t at = chapter.begin; at < chapter.end;) {
            std::size_t lf = book.text.find('\n', at);
            if (lf == std::string::npos || lf > chapter.end)
                lf = chapter.end;
            appendParagraph(out, chapter.headed && at == chapter.begin ? "h2" : "p", book, at, lf, note);
            at = lf + 1;
        }
        if (c + 1 == book.chapters.size())
            while (note < book.annotations.size())
                appendParagraph(out, "p", book, chapter.end, chapter.end, note);
        if (note > firstNote) {
            out += "<aside>\n";
            for (std::size_t i = firstNote; i < note; ++i) {
                const Annotation& a = book.annotations[i];
                const std::string n = std::to_string(i + 1);
                out += "<p id=\"note-" + n + "\"><a href=\"#noteref-" + n + "\">" + n + ".</a>";
                if (!a.name.empty())
                    out += " <b>" + escaped(a.name) + "</b>";
                out += "</p>\n";
                for (std::size_t start = 0; start < a.text.size();) {
                    std::size_t lf = a.text.find('\n', start);
                    if (lf == std::string::npos)
                        lf = a.text.size();
                    if (lf > start)
                        out += "<p>" + escaped(std::string_view(a.text).substr(start, lf - start)) + "</p>\n";
                    start = lf + 1;
                }
            }
            out += "</aside>\n";
        }
        out += "</section>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

bool startsOurHtml(std::string_view head) {
    return head.substr(0, 512).find(kHtmlMaker) != std::string_view::npos;
}

} // namespace folidex
