#pragma once
// The options of e-book making and of the file tasks, kept between runs in the registry key
// HKEY_CURRENT_USER "\Software\Orvanta\Folidex". While the program runs they live in the window's
// pages, which every task reads; LoadINI puts the stored values into the pages' options once at
// start, SaveINI stores the pages' options when the window closes. Both walk the tasks' stored values
// (WindowTask::storedValues), so each value's name and the option it holds are written once, in its
// task.
//
// Values: Doc_O1, Doc_O2, Doc_O3, Doc_O31, Doc_O32, Doc_O4, Doc_O5 (numbers), Doc_CO1..Doc_CO8 (yes/no
// as 1/0), Doc_L (number), Doc_LF (text), File_T5, File_T7, File_T9 (texts), File_T10 (yes/no),
// File_L1 (number), File_C1, File_C2, File_C3 (yes/no); beside them the source text and code page
// (Doc_O6, Doc_O6N, Doc_CP), the text encoding (File_C4, File_C4N), the retrieval's format and TealDoc
// tags (File_C5, File_C6), the compression (Doc_O7), the bookmarks and their pattern (Doc_O8,
// Doc_O8N), reflowing (Doc_CO9), the epoch of the dates written by the e-book, storage and merge
// tasks (Doc_O9, File_D3, File_D5), the folder each task's dialogs last used (Doc_Dir, File_Dir2 ...),
// and the window's size chosen by hand (Window_Size, per cent; 0 follows the desktop's font). Numbers
// and yes/no are REG_DWORD, texts REG_SZ.
//
// LoadINI: each value is read on its own. One of another type than expected leaves its control as it
// is; a missing one is passed over, except where a default stands in (Doc_O3 0, Doc_L 1, File_L1 1;
// a missing text empties its edit). A stored option number outside its group's choices selects the
// group's "None" button and makes the option 0. A key that cannot be opened or created loads nothing,
// silently: the controls keep their initial states.
//
// SaveINI: writes every value in a fixed order (Doc_O3, Doc_L and File_L1 only when a button of their
// group is selected). A value that cannot be written ends the saving with one error box naming it; the
// values before it stay stored. It never throws, so the window still closes.
namespace folidex::app {

class MainWindow;

void LoadINI(MainWindow& window);
void SaveINI(MainWindow& window);

} // namespace folidex::app
