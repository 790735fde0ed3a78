#pragma once
// The checks of a task's pages before a run, shared by the tasks: a folder field is a folder that
// exists (an empty one is never the program's working folder), and an install choice names a Palm
// Desktop user. Each refuses with one box that says what to do.
#include <QString>

class QComboBox;
class QLineEdit;

namespace folidex::app {

class Prompter;

bool folderReady(Prompter& prompter, const QLineEdit* edit, const QString& what);
bool palmUserReady(Prompter& prompter, const QComboBox* users);

} // namespace folidex::app
