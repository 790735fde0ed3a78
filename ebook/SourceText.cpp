#include "ebook/SourceText.h"

#include "core/ByteText.h"
#include "platform/CodePage.h"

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

DeviceText unicodeToDevice(std::string_view utf8, std::string_view codePage) {
    return converted(utf8, "UTF-8", codePage);
}

Bytes SourceDecoding::source(Bytes bytes) {
    if (codePage.empty())
        codePage = deviceCodePage();
    DeviceText text = sourceToDevice(std::move(bytes), rule, encodingName, codePage);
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
