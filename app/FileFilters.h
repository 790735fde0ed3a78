#pragma once
// The filter lists of the open and save dialogs, in the system's "Description|patterns|..." form,
// and their translation into the dialog's own name filters. Every list offers "All supported files"
// first (storage, which takes any file: "All Files").
#include <QString>
#include <QStringList>

namespace folidex::app {

// SetOFile's filter list: "All supported files" (the patterns of the chosen groups), the chosen groups,
// then "All Files". The documents group: text and HTML, EPUB books, the handheld's books (any Palm
// database a book is read from), then the word processor's kinds.
QString SetOFile(bool documents, bool archives, bool palm);
// Storage's list: any file first, then archives.
QString storageFileFilter();
// The list offered before any page has set one.
QString initialFileFilter();
// The quick-convert editor's list: all supported, Text, RTF, MS Word, All Files.
QString editorFileFilter();

// "Desc|a;b|Desc2|c" -> {"Desc (a b)", "Desc2 (c)"}; "*.*" becomes "*" so names without a dot match,
// and each pattern also matches its name in capitals (a dialog may tell letter case apart).
QStringList qtNameFilters(const QString& filter);
// The description shown for each filter of a list, as the dialog shows it.
QStringList filterDescriptions(const QString& filter);

} // namespace folidex::app
