#pragma once
// The source-encoding rule: how a source's bytes become the text of an e-book, bytes of the device
// code page (platform/CodePage.h). Every way text enters an e-book goes through sourceToDevice.
#include "core/Book.h"
#include "core/Bytes.h"
#include "core/Choice.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

enum class SourceEncoding {
    // A source with a UTF-8 or UTF-16 byte-order mark, or one that is valid UTF-8 and holds non-ASCII
    // bytes, is converted to the device code page (the mark dropped); any other goes in byte for byte.
    Auto,
    Keep,  // every source goes in byte for byte
    Named, // every source is converted from the encoding named beside the choice
};

template <> struct Choice<SourceEncoding> {
    static constexpr std::array<ChoiceWord<SourceEncoding>, 3> words{{
        {SourceEncoding::Auto, "auto"},
        {SourceEncoding::Keep, "keep"},
        {SourceEncoding::Named, "named"}, // on the command line the name itself stands for it
    }};
};
static_assert(choiceWordsInOrder<SourceEncoding>());

struct DeviceText {
    Bytes text; // bytes of the device code page
    // Characters the device code page has no form for (each written as "?").
    std::size_t withoutForm = 0;
};

// How the rule takes a source: the encoding it is converted from and where its text starts (after a
// byte-order mark), or nothing when its bytes go in as they are.
struct SourceReading {
    std::string from;
    std::size_t start = 0;
};
std::optional<SourceReading> sourceReading(std::string_view source, SourceEncoding rule, std::string_view encodingName);

// The source's bytes as the e-book holds them, by the rule (encodingName names the encoding for
// Named; an unknown name is taken as windows-1252). A character the code page lacks becomes its
// closest form where one exists and "?" otherwise. Text that is converted drops its byte-order mark.
DeviceText sourceToDevice(Bytes source, SourceEncoding rule, std::string_view encodingName, std::string_view codePage);

// UTF-8 text (an editor's, a word processor's) as the e-book holds it, whatever the rule. marks, when
// given, hold offsets into utf8 (on character boundaries) and names in UTF-8: both are carried to the
// converted text.
DeviceText unicodeToDevice(std::string_view utf8, std::string_view codePage, std::vector<Bookmark>* marks = nullptr);

// A book's text as the e-book holds it, by the rule as sourceToDevice takes a file (a byte-order mark
// dropped, the places before it moved to the start): its bookmarks and annotations carried to their
// places in the text, their names and the annotations' texts converted as the text is. The book's
// text is taken (left empty).
DeviceText bookToDevice(Book& book, SourceEncoding rule, std::string_view encodingName, std::string_view codePage);

// The encoding an HTML page declares in its first 1024 bytes, by a <meta charset> or a <meta
// http-equiv="Content-Type" content="...; charset=..."> (or an XML declaration's encoding), as the
// converter names it; "" when it declares none the converter knows. Labels mean what browsers take
// them for (ISO-8859-1 and ASCII are windows-1252).
std::string declaredHtmlEncoding(std::string_view page);

// An HTML page's bytes by the rule, where the page's own declaration counts for Auto once no
// byte-order mark has spoken.
DeviceText htmlSourceToDevice(Bytes source, SourceEncoding rule, std::string_view encodingName,
                              std::string_view codePage);

// One request's rule applied to several pieces of one book (a merged directory), adding up what
// had no form.
struct SourceDecoding {
    SourceEncoding rule = SourceEncoding::Keep;
    std::string encodingName;
    std::string codePage; // empty: deviceCodePage()
    std::size_t withoutForm = 0;

    Bytes source(Bytes bytes);            // by sourceToDevice
    Bytes html(Bytes bytes);              // by htmlSourceToDevice
    Bytes unicode(std::string_view utf8); // by unicodeToDevice
};

} // namespace folidex
