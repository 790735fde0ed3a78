#pragma once
// Text crossing between the window (Unicode) and the engine (bytes). Editor text and clipboard
// text are bytes of the system's ANSI code page; file paths are bytes of the file-name encoding.
// Every conversion of the window goes through here, so the code page is decided in one place.
#include <QString>
#include <string>
#include <string_view>

namespace folidex::app {

QString fromAnsi(std::string_view bytes);
std::string toAnsi(const QString& text);

std::string toNativePath(const QString& path);
QString fromNativePath(std::string_view path);

} // namespace folidex::app
