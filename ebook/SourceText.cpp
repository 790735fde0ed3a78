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

DeviceText sourceToDevice(Bytes source, SourceEncoding rule, std::string_view encodingName, std::string_view codePage) {
    const std::string_view bytes(source);
    switch (rule) {
    case SourceEncoding::Keep:
        break;
    case SourceEncoding::Named:
        return converted(bytes, encodingName, codePage);
    case SourceEncoding::Auto:
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            return converted(bytes.substr(3), "UTF-8", codePage);
        if (bytes.substr(0, 2) == "\xFF\xFE")
            return converted(bytes.substr(2), "UTF-16LE", codePage);
        if (bytes.substr(0, 2) == "\xFE\xFF")
            return converted(bytes.substr(2), "UTF-16BE", codePage);
        if (hasNonAscii(bytes) && isValidUtf8(bytes))
            return converted(bytes, "UTF-8", codePage);
        break;
    }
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
