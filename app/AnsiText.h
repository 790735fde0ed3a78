#pragma once
// Text crossing between the window (Unicode) and the engine (bytes). Titles, codes and user names
// inside databases are bytes of the device code page the window works in (a setting, else the
// environment's); titles and names the window hands to the engine are UTF-8, which the engine turns
// into the device code page itself. File paths are bytes of the file-name encoding. Every conversion
// of the window goes through here, so the code page is decided in one place.
#include <QString>
#include <string>
#include <string_view>
#include <utility>

namespace folidex::app {

// The device code page the window works in: a code page's name chosen on the e-book task's pages,
// or empty for the environment's (FOLIDEX_CODEPAGE, else the locale's). The window holds one and
// hands it to every task and page that shows or takes bytes of a database, and each run's setup
// carries it, so a choice is in force everywhere at once.
class DeviceCodePage {
public:
    const std::string& chosen() const { return m_chosen; }
    void choose(std::string name) { m_chosen = std::move(name); }
    // The code page in force.
    std::string name() const;

    // Bytes of the code page, and back.
    QString fromAnsi(std::string_view bytes) const;
    std::string toAnsi(const QString& text) const;

private:
    std::string m_chosen;
};

// Desktop text for the engine.
std::string toUtf8(const QString& text);

// A text file as the editor opens it: as Unicode when it carries a byte-order mark or is valid UTF-8
// with a byte above 0x7F (then it is saved as UTF-8 again), else in the device code page.
struct EditorFileText {
    QString text;
    bool unicode = false;
};
EditorFileText editorFileText(std::string_view bytes, const DeviceCodePage& codePage);
// The editor's text as a file: UTF-8 when it came so, else the device code page.
std::string editorFileBytes(const QString& text, bool unicode, const DeviceCodePage& codePage);

// File names: bytes as they are. A byte that is no part of a UTF-8 character is kept in the QString
// as the lone surrogate U+DC00 + byte, so a name that is not valid UTF-8 comes back whole.
std::string toNativePath(const QString& path);
QString fromNativePath(std::string_view path);

} // namespace folidex::app
