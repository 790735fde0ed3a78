#pragma once
// The look every window of the program shares: the Fusion style, and the faces that stand in for
// Liberation Sans, the face the skinned window is laid out in. The application's font stays the
// desktop's: the dialogs follow it, and the skinned window scales to it (WindowScale.h). It also gives
// screen readers the window's own controls (AccessibleControls.h). Called once after the application
// object exists.
#include <QPalette>

namespace folidex::app {

void applyApplicationLook();

// The skinned window's own colours: navy around, dark text on the panel's light blue, white fields,
// white on navy where something is highlighted. The window keeps them whatever the desktop's colours
// are, so a high-contrast desktop never puts its light text on the skin's light blue.
QPalette skinPalette();

} // namespace folidex::app
