#include "ebook/EbookConversion.h"

#include "core/ByteText.h"
#include "core/Error.h"
#include "ebook/CharacterPass.h"
#include "ebook/ChineseConvert.h"
#include "ebook/EntityTable.h"
#include "ebook/WordImport.h"
#include "platform/Files.h"

#include <utility>

namespace folidex {

std::string titleFromText(std::string_view text) {
    std::string title;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c > 0x21)
            title.push_back(ch);
        if (c == 0x0D || c == 0x0A || title.size() == kTitleTakeMax)
            break;
    }
    return title;
}

std::string titleFromFileName(std::string_view path) {
    std::string name = fileNamePart(path);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::size_t doubleByteSafeLength(std::string_view text, std::size_t limit) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t step = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

std::string finalTitle(std::string_view title, TitleList& titles) {
    // Trimmed first, so that a title of blanks (a file named "  .txt") also becomes "Untitled".
    std::string t(trimBlankBytes(title));
    if (t.empty())
        t = "Untitled";
    if (t.size() > 29)
        t.resize(28);
    if (titles.contains(t)) {
        for (unsigned long k = 1;; ++k) {
            const std::string number = (k < 10 ? "0" : "") + std::to_string(k);
            std::string candidate = t.substr(0, doubleByteSafeLength(t, kTitleMax - number.size())) + number;
            if (!titles.contains(candidate)) {
                t = std::move(candidate);
                break;
            }
        }
    }
    titles.add(t);
    return t;
}

Bytes loadSource(const std::string& path) {
    return isWordDocument(path) ? importWordDocument(path) : readFile(path);
}

namespace {

// The book into one buffer, or into sink when one is given.
Bytes convertSource(EbookSource source, const ConversionOptions& options, TitleList& titles, std::int32_t runDate,
                    const RecordProgress& progress, DocDatabaseSink* sink) {
    Bytes& text = source.text;
    std::string title;
    if (options.runsCharacterPass()) {
        try {
            filterTextInPlace(text, options, standardEntityTable(), title); // an HTML title fills title
        } catch (const Error& e) {
            throw Error("Cannot convert \"" + source.path + "\": " + e.what());
        }
    }

    if (title.empty() && options.titleFromText)
        title = titleFromText(text);
    if (title.empty())
        title = titleFromFileName(source.path);
    if (source.title)
        title = trimBlankBytes(*source.title);
    // The list keeps the title as it was before any code conversion.
    title = finalTitle(title, titles);

    if (options.chinese != ChineseConversion::None) {
        convertChinese(text, options.chinese);
        convertChinese(title, options.chinese);
        title.resize(doubleByteSafeLength(title, kTitleMax));
    }

    DocBookOptions layout;
    layout.compress = options.compress;
    layout.backup = options.backup;
    layout.runDate = runDate;
    try {
        if (!sink)
            return BuildDocDatabase(text, title, layout, progress);
        checkDocTextLength(text.size());
    } catch (const Error& e) {
        throw Error("Cannot convert \"" + source.path + "\": " + e.what());
    }
    // What the sink throws names its output and passes as it is.
    WriteDocDatabase(text, title, layout, *sink, progress);
    return {};
}

} // namespace

Bytes makeEbookDatabase(EbookSource source, const ConversionOptions& options, TitleList& titles, std::int32_t runDate,
                        const RecordProgress& progress) {
    return convertSource(std::move(source), options, titles, runDate, progress, nullptr);
}

void writeEbookDatabase(EbookSource source, const ConversionOptions& options, TitleList& titles, std::int32_t runDate,
                        DocDatabaseSink& sink, const RecordProgress& progress) {
    convertSource(std::move(source), options, titles, runDate, progress, &sink);
}

} // namespace folidex
