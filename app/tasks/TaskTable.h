#pragma once
// The table of the window's tasks: the one place that names them all.
#include <vector>

class QWidget;

namespace folidex::app {

class DeviceCodePage;
class Prompter;
class WindowTask;

// The tasks with their pages made in the panel, in the order Tab walks them. The file-transfer
// chooser comes before the two tasks it leads to. The tasks work in the window's code page.
std::vector<WindowTask*> makeTaskTable(Prompter& prompter, DeviceCodePage& codePage, QWidget* panel);

} // namespace folidex::app
