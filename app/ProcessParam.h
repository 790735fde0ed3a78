#pragma once
// The one routine that acts on a command-line argument, whether it came with the first start or was
// handed over by a later one, and the running copy's side of the hand-over.
//
//   "Q"      the e-book pages open at the quick-convert editor, which holds the clipboard's text;
//   "S"      the first-run setup runs (MainWindow::setupFirst), "Setup for first run complete." is
//            shown, "regsvr32.exe" and "reg.bat" are removed from the program folder, and the
//            application quits once its event loop runs;
//   other    the path of a list file (compared exactly: "q" is a list file named q). Its lines go to
//            the source list in file order; a name starting with "0" opens the e-book pages at
//            "Save files to", any other the storage pages at page 0, except a hand-over list whose
//            name starts with "2" (the desktop's "Open with"): its items open by their kind, EPUB
//            books and documents (by name) on the e-book pages, DOC e-books on the retrieval pages,
//            stored files on the file-retrieval pages, a mix or any other database on the header
//            page with the first database shown. The file is deleted afterwards
//            when its name has the form of a hand-over list, <digit>Folidex<number>.temp. A file
//            that cannot be read (also a directory, a pipe or a file over kMaxListFileBytes) gives
//            the error box "Cannot open file <path>" and changes nothing.
//
// A hand-over never starts a task; it may arrive while one runs, and then fills the list and changes
// the pages at once while the task goes on with the entries it took at its start.
#include "shellext/HandOverList.h"

#include <QString>

namespace folidex::app {

class MainWindow;
class SingleInstance;

inline constexpr qint64 kMaxListFileBytes = qint64{shellext::kMaxHandOverListBytes};

void ProcessParam(MainWindow& window, const QString& argument);

// The restore request: a minimized window is restored, any other comes to the front.
void RestoreRequest(MainWindow& window);

// True when the file's name has the form of the context menu's hand-over lists.
bool isHandOverListFile(const QString& path);

// The program folder, with its separator at the end: where the setup leftovers lie.
QString programFolder();

// Connects the running copy's socket to the window: every argument handed over goes to ProcessParam,
// every restore request to RestoreRequest.
void serveHandOvers(SingleInstance& instance, MainWindow& window);

} // namespace folidex::app
