#include "app/AnsiText.h"

#include "platform/CodePage.h"

#include <QByteArray>
#include <QFile>

namespace folidex::app {

QString fromAnsi(std::string_view bytes) {
    const std::string utf8 = folidex::fromAnsi(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toAnsi(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return folidex::toAnsi(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::string toNativePath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromNativePath(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

} // namespace folidex::app
