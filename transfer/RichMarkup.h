#pragma once
// A rich book's blocks as markup: the one rendering that the EPUB documents and the HTML page share.
// It is XHTML (void elements closed, attributes quoted), which HTML readers take as it is. What lies
// outside the blocks (where a link leads, which id an anchor takes, where a picture is) the writer
// answers through MarkupNames. Whatever the text holds, the markup is well-formed: characters XML
// cannot hold (control characters but tab and line feed, U+FFFE, U+FFFF, the C1 controls) are left out
// and bytes that are no UTF-8 become U+FFFD.
#include "core/RichBook.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

enum class MarkupFlavour {
    Epub, // EPUB 3 content documents: note references carry epub:type
    Page, // one HTML page
};

struct PictureMarkup {
    bool present = false; // false: the picture is not there, its alt text stands for it
    std::string alt;
    int width = 0; // pixels, 0: not known
    int height = 0;
};

struct NoteMarkup {
    std::string href; // empty: the note is not there, its mark is shown bare
    std::string id;   // the reference's own id (where the note links back to); empty: none
};

class MarkupNames {
public:
    virtual ~MarkupNames() = default;
    // The href of a link ("#id" in the book or an absolute URL); empty: the text is shown unlinked.
    virtual std::string href(std::string_view link) = 0;
    // The id attribute of the book's anchor id where it is written; empty: none (a repeat).
    virtual std::string anchorId(std::string_view id) = 0;
    virtual PictureMarkup picture(std::string_view id) = 0;
    // Appends the src of a picture that is present, as an attribute's value.
    virtual void appendPictureSource(std::string& out, std::string_view id) = 0;
    virtual NoteMarkup note(std::string_view id) = 0;
};

// Appends the blocks, consecutive list items as (nested) lists.
void appendBlocks(std::string& out, std::span<const Block> blocks, MarkupNames& names, MarkupFlavour flavour);
// Appends the inlines alone, as a block's content.
void appendInlines(std::string& out, std::span<const Inline> inlines, MarkupNames& names, MarkupFlavour flavour);

// Text as XML character data (or, with quotes, an attribute value), cleaned as above.
void appendXmlText(std::string& out, std::string_view text, bool quotes = false);
std::string xmlText(std::string_view text);

// The text a block shows, for measuring documents: its characters' bytes, roughly.
std::size_t blockTextSize(const Block& block);

// What the blocks refer to outside themselves, each reference once per call (in order, repeats given
// again): links "#id" of text, pictures and blocks (what), pictures by id (picture).
enum class Reference { Link, Picture, Note };
void forEachReference(std::span<const Block> blocks, const std::function<void(Reference, std::string_view)>& what);
// Gives each note reference without a mark of its own the next number, "[1]", "[2]", ..., in the
// order of the text (writers number before they lay out, as a chapter may wait for what comes later).
void numberNoteReferences(std::vector<Block>& blocks, std::size_t& count);

// The href of a link that leads out of the book ("http://...", "mailto:..."): an absolute URL with
// every byte a URL cannot hold percent-encoded; empty for anything else.
std::string externalHref(std::string_view link);

// An id attribute for one of the book's ids: the characters an XML name surely takes ([A-Za-z0-9._-],
// any other byte made "_"), "i-" before them when they do not start with a letter or "_".
std::string markupId(std::string_view id);

// A language tag for the book: tag when it has the form of one (BCP 47: "en", "zh-Hant"), else "und".
std::string languageTag(std::string_view tag);

// Entries of a contents list as nested ordered lists (<ol><li><a href>title</a>...): an entry is at
// most one level deeper than the one before it; an empty title shows as untitled.
struct ContentsItem {
    std::string title;
    std::string href;
    int level = 1;
};
void appendContentsList(std::string& out, const std::vector<ContentsItem>& items);

} // namespace folidex
