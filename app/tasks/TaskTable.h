#pragma once
// The table of the window's tasks: the one place that names them all.
#include <vector>

class QWidget;

namespace folidex::app {

class Prompter;
class WindowTask;

// The tasks with their pages made in the panel, in the order Tab walks them. The file-transfer
// chooser comes before the two tasks it leads to.
std::vector<WindowTask*> makeTaskTable(Prompter& prompter, QWidget* panel);

} // namespace folidex::app
