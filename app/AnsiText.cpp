#include "app/AnsiText.h"

#include "core/ByteText.h"
#include "platform/CodePage.h"

#include <QByteArray>
#include <QFile>

namespace folidex::app {

namespace {

QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

std::string DeviceCodePage::name() const {
    return deviceCodePage(m_chosen);
}

QString DeviceCodePage::fromAnsi(std::string_view bytes) const {
    return fromUtf8(fromCodePage(bytes, name()));
}

std::string DeviceCodePage::toAnsi(const QString& text) const {
    return toCodePage(toUtf8(text), name());
}

std::string toUtf8(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

EditorFileText editorFileText(std::string_view bytes, const DeviceCodePage& codePage) {
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")
        return {fromUtf8(convertText(bytes.substr(2), bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE", "UTF-8").text),
                true};
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return {fromUtf8(convertText(bytes, "UTF-8", "UTF-8").text), true};
    if (hasNonAscii(bytes) && isValidUtf8(bytes))
        return {fromUtf8(bytes), true};
    return {codePage.fromAnsi(bytes), false};
}

std::string editorFileBytes(const QString& text, bool unicode, const DeviceCodePage& codePage) {
    return unicode ? toUtf8(text) : codePage.toAnsi(text);
}

// A byte of a file name that is no part of a UTF-8 character stands in the window's text as the lone
// surrogate U+DC00 + byte (as Python's file-name decoding does), so that the name comes back whole.
std::string toNativePath(const QString& path) {
    std::string out;
    out.reserve(static_cast<std::size_t>(path.size()));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        char32_t c = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < path.size() && QChar::isLowSurrogate(path[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(unit, path[++i].unicode());
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00);
            continue;
        }
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    return out;
}

QString fromNativePath(std::string_view path) {
    QString out;
    out.reserve(static_cast<qsizetype>(path.size()));
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t length = utf8SequenceLength(path.substr(i));
        if (length == 0) {
            out += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(path[i])));
            ++i;
        } else {
            out += QString::fromUtf8(path.data() + i, static_cast<qsizetype>(length));
            i += length;
        }
    }
    return out;
}

} // namespace folidex::app
