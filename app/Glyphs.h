#pragma once
// The small pictures of the window, painted by the program: the seven icons of the source list and
// the glyphs of the flat buttons, painted anew at whatever size and screen scale they are shown.
#include <QIcon>

namespace folidex::app {

enum class Glyph {
    // Source list icons, in the order of their icon numbers 0..6.
    Directory,
    PalmDatabase,
    Text,
    Html,
    Document,
    OtherFile,
    EpubBook,
    // Buttons.
    Previous,
    Next,
    Convert,
    Browse,
    Calendar,
    Accept,
    Cancel,
    WordWrap,
    Cut,
    Copy,
    Paste,
    Undo,
    Redo,
    Open,
    PasteOver,
    Save,
    Widen,
    AddFile,
    AddDirectory,
    Delete,
    Clear,
    Sort,
};

QIcon glyphIcon(Glyph glyph, int size = 16);
// The source list icon of an icon number 0..6.
QIcon fileIcon(int iconNumber);

} // namespace folidex::app
